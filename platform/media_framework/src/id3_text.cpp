/*
 * Offers the reader's text decoding, genre and year rules as functions over standard strings, for
 * use without a tag.
 */
#include "media_framework/id3_text.h"

#include "byte_reader.h"
#include "genre.h"
#include "text_decoding.h"
#include "utf8/byte_writer.h"

namespace android {
namespace id3 {

bool DecodeFrameText(uint8_t encoding, const uint8_t* data, size_t size, std::string* out) {
  out->clear();
  if (encoding > kUtf8) return false;
  // Room for the longest decoding, so that the writer never refuses.
  out->resize(MaxDecodedSize(encoding, size));
  ByteWriter writer(out->data(), out->size());
  DecodeText(encoding, ByteReader(data, size), &writer);
  // The buffer was sized for the worst case, so this cuts it back to the bytes written.
  out->resize(writer.size());
  return true;
}

std::string ResolveGenreValue(std::string_view value, bool v24) { return ResolveGenre(value, v24); }

// "2004-05-12" gives "2004", while "200" and "May 2004" come back whole.
std::string_view TimestampYear(std::string_view text) {
  if (text.size() < 4) return text;
  for (size_t i = 0; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return text;
  }
  return text.substr(0, 4);
}

}  // namespace id3
}  // namespace android
