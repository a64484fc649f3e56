#pragma once
// Object-level documents for tests of the rewrite layer and the object
// helpers.

#include <string>
#include <vector>

#include "lib/bytes.h"
#include "pdf/rewrite/object_document.h"
#include "support/pdf_assembler.h"

SharedBytes shared_bytes(const std::string& text);
std::string bytes_text(const SharedBytes& bytes);

// The assembled objects loaded for editing; fails the test when they do
// not load. Object 1 should be the catalog.
ObjectDocument load_objects(const std::vector<AssembledObject>& objects);
