#pragma once
// What page helpers need of an open document. Engine thread only.

#include <optional>

#include "pdf/engine/engine.h"
#include "pdf/textworker/page_render_pool.h"

// A plan without renders for the document: its current bytes (after a
// change, one save of it kept for the revision), password and page count,
// the helper executable and the PDFium library the engine loaded, one
// helper. Nullopt when helpers cannot be used: no helper executable, no
// loaded library, no bytes.
std::optional<RenderPoolPlan> render_pool_plan(Engine& engine, OpenDocument& document);
