#include "bench_engine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

DocumentId open_bench_document(Engine& engine, const std::string& pdf) {
  auto bytes = std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()}));
  auto state = open_document(engine, std::move(bytes), std::nullopt, "bench.pdf", std::nullopt);
  if (!state) {
    std::fprintf(stderr, "the document did not open: %s\n", state.error().message.c_str());
    std::exit(1);
  }
  return (*state)["id"].get<DocumentId>();
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

