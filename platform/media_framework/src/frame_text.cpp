#include "frame_text.h"

#include <cstring>  // memchr, memcmp

#include "byte_reader.h"
#include "genre.h"
#include "media_framework/id3_text.h"  // TimestampYear
#include "text_decoding.h"
#include "utf8/utf8.h"

namespace android {
namespace id3 {
namespace {

// UTF-8 that decoding would hand back unchanged: well-formed, without a leading byte-order mark.
bool IsPlainUtf8(std::string_view text) {
  const bool mark = text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0;
  return !mark && IsWellFormedUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Joins the NUL-separated values of `decoded`, skipping empty ones.
void JoinValues(std::string_view decoded, const TextRequest& request, std::string* out) {
  size_t start = 0;
  while (start <= decoded.size()) {
    size_t end = decoded.find('\0', start);
    if (end == std::string_view::npos) end = decoded.size();
    const std::string_view value = decoded.substr(start, end - start);
    if (!value.empty()) {
      if (!out->empty()) *out += " / ";
      if (request.genre) {
        *out += ResolveGenre(value, request.keywords);
      } else {
        out->append(value);
      }
    }
    start = end + 1;
  }
}

}  // namespace

std::string_view FrameText(const Frame& frame, const TextRequest& request, TextScratch* scratch) {
  ByteReader content(frame.data, frame.size);
  uint8_t encoding = 0;
  if (!content.readU8(&encoding) || encoding > kUtf8) return {};
  std::string_view result;

  // Most frames hold one value in single-byte text: hand out its bytes as they are.
  std::string_view bytes(reinterpret_cast<const char*>(content.current()), content.remaining());
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  const bool single = (encoding == kLatin1 || (encoding == kUtf8 && IsPlainUtf8(bytes))) &&
                      !request.genre && (bytes.empty() || !std::memchr(bytes.data(), 0, bytes.size()));
  if (single) {
    result = bytes;
  } else {
    // Room for the longest decoding, so that nothing is refused; were it short, the text would
    // be cut, never written past its room.
    const size_t room = MaxDecodedSize(encoding, content.remaining());
    ByteWriter out(scratch->room(room), room);
    DecodeText(encoding, content, &out);
    std::string_view decoded(out.data(), out.size());
    while (!decoded.empty() && decoded.back() == '\0') decoded.remove_suffix(1);
    if (request.genre || decoded.find('\0') != std::string_view::npos) {
      scratch->joined.clear();
      JoinValues(decoded, request, &scratch->joined);
      decoded = scratch->joined;
    }
    result = decoded;
  }
  return request.yearOnly ? TimestampYear(result) : result;
}

}  // namespace id3
}  // namespace android
