#pragma once
// Bounded decoding of stream data in the object-level reader. qpdf's own
// Flate, LZW and run-length decoders are replaced, for the whole process, by
// versions whose output stops at kMaxDecodedStreamBytes per filter, so a
// small compressed bomb (an object stream, a cross-reference stream or a
// content stream that inflates to gigabytes) cannot exhaust memory. A decode
// that reaches the limit fails like damaged data, and is counted for the
// calling thread so that the operation that asked for it can fail.
//
// install_capped_stream_decoders runs before any other use of qpdf in the
// object-level layer (load_for_rewrite, load_for_edit and new_pdf_document
// call it); it is safe to call from any thread, any number of times.

#include <cstdint>

inline constexpr uint64_t kMaxDecodedStreamBytes = uint64_t{256} << 20;

void install_capped_stream_decoders();

// Notices decodes on this thread that reached the limit while it lives.
class DecodeLimitWatch {
 public:
  DecodeLimitWatch();
  // True when a decode on this thread reached the limit since construction.
  bool exceeded() const;

 private:
  uint64_t start_;
};

// The error text of an operation that stopped at the limit.
inline constexpr const char* kDecodeLimitText = "stream data decodes to more than 268435456 bytes";
static_assert(kMaxDecodedStreamBytes == 268435456, "kDecodeLimitText names the limit");
