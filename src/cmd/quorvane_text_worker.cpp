// quorvane-text-worker: a text helper of the program. Started by the program
// itself (never by hand) with its socket on descriptor 3 and the document's
// bytes on descriptor 4; extracts page texts on request (see
// pdf/textworker/text_frames.h for the messages).

#include <malloc.h>

#include <cstdio>
#include <exception>

#include "pdf/textworker/text_worker_serve.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::fputs("quorvane-text-worker is started by Quorvane PDF; it takes no arguments\n", stderr);
    return 2;
  }
  // Every page allocates and frees the same large blocks again: keep them in
  // the heap instead of handing them back to the kernel and faulting fresh,
  // zeroed memory in for the next page.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  try {
    return serve_text_worker(3, 4);
  } catch (const std::exception&) {
    return 3;
  }
}
