/*
 * Converts between text and shared byte buffers, copying both ways, and loads assembled objects as
 * an editable document, throwing with the loader's message on failure.
 */
#include "support/object_documents.h"

#include <stdexcept>

SharedBytes shared_bytes(const std::string& text) {
  return std::make_shared<ByteBuffer>(
      ByteBuffer::copy_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
}

std::string bytes_text(const SharedBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

ObjectDocument load_objects(const std::vector<AssembledObject>& objects) {
  auto loaded = load_for_edit(shared_bytes(assemble_pdf(objects)), std::nullopt);
  if (!loaded) throw std::runtime_error("fixture does not load: " + loaded.error().message);
  // loaded is a named result, so the document has to be moved out explicitly.
  return std::move(*loaded);
}
