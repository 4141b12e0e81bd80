// What the decoders of every format share.
#include "document/decoder.h"

// Turns a failed or fruitless refill into a DAMAGED result, leaving *result untouched on success,
// and makes each format's decoder ready for its first Decode.
bool Decoder::FillOrFail(DecodeResult* result) {
  if (!input_.Fill()) {
    *result = Fail("the compressed file could not be read");
    return false;
  }
  // The file's last piece still passes while it holds untaken bytes: AtEnd() also needs the buffer
  // used up.
  if (input_.AtEnd()) {
    *result = Fail("the compressed file ends before its content does");
    return false;
  }
  return true;
}

std::unique_ptr<Decoder> MakeDecoder(Compression format, HFILE file, AccessPoints& points) {
  std::unique_ptr<Decoder> decoder;
  switch (format) {
    case Compression::GZIP:
      decoder = MakeGzipDecoder(file, points);
      break;
    case Compression::XZ:
      decoder = MakeXzDecoder(file, points);
      break;
    case Compression::ZSTD:
      decoder = MakeZstdDecoder(file, points);
      break;
    case Compression::BZIP2:
      decoder = MakeBzip2Decoder(file, points);
      break;
    case Compression::NONE:
      return nullptr;
  }
  // Restart must succeed before the first Decode; if it fails, the caller gets null, as for NONE.
  if (decoder && !decoder->Restart(AccessPoint{})) decoder.reset();
  return decoder;
}
