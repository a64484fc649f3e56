#pragma once
// An Engine on the test's own thread, for checks of engine-side functions
// that the driver cannot show (the identity of cached buffers, values JSON
// cannot carry). PDFium is loaded into the test process once; only the
// thread that made the engine may use it.

#include <string>

#include "pdf/engine/engine.h"

Engine make_test_engine();

// Opens PDF bytes as a new document of the engine; fails the calling test
// (and returns 0) when they do not open.
DocumentId open_test_document(Engine& engine, const std::string& pdf);
