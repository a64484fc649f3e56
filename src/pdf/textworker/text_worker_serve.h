#pragma once
// The helper's side of the page helpers (quorvane-text-worker): it loads its
// own PDFium, opens the document held by a sealed memory file and answers
// page requests with exactly the page text the engine would extract, and
// render requests with exactly the pixels the engine would draw.

#include <cstdint>
#include <functional>

// Serves requests read from channel until it ends (or sends garbage), then
// answers the process's exit status. document_fd holds the document's bytes.
// before_page, when given, runs before each page is read (tests use it to
// make a helper fail on a chosen page).
int serve_text_worker(int channel, int document_fd, const std::function<void(uint32_t page)>& before_page = {});
