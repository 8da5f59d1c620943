#include "media_framework/id3_text.h"

#include "byte_reader.h"
#include "byte_writer.h"
#include "genre.h"
#include "text_decoding.h"

namespace android {
namespace id3 {

bool DecodeFrameText(uint8_t encoding, const uint8_t* data, size_t size, std::string* out) {
  out->clear();
  if (encoding > kUtf8) return false;
  // Room for the longest decoding, so that the writer never refuses.
  out->resize(MaxDecodedSize(encoding, size));
  ByteWriter writer(out->data(), out->size());
  DecodeText(encoding, ByteReader(data, size), &writer);
  out->resize(writer.size());
  return true;
}

std::string ResolveGenreValue(std::string_view value, bool v24) { return ResolveGenre(value, v24); }

}  // namespace id3
}  // namespace android
