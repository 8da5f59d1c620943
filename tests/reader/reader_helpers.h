// Reading a tag the way the library does, for the reader tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media_framework/id3.h"
#include "vector_source.h"

namespace id3test {

// A reader over a copy of `bytes`; the source is gone when this returns, as in the library.
inline std::unique_ptr<android::ID3> Read(const std::vector<uint8_t>& bytes, bool ignoreV1 = false) {
  android::sp<android::DataSource> source(new VectorSource(bytes));
  return std::make_unique<android::ID3>(source, ignoreV1, 0);
}

// The text of the frame of `id`, or nullopt when the tag has none.
inline std::optional<std::string> Text(const android::ID3& id3, const char* id) {
  android::ID3::Iterator it(id3, id);
  if (it.done()) return std::nullopt;
  android::String8 text;
  it.getString(&text, nullptr);
  return std::string(text.string(), text.length());
}

inline std::optional<std::string> Text(const std::vector<uint8_t>& bytes, const char* id) {
  return Text(*Read(bytes), id);
}

// What getAlbumArt gave, the bytes copied out (so the reader may go).
struct Art {
  const void* data;
  unsigned int size;
  std::string mime;
  std::vector<uint8_t> copy;
  const std::vector<uint8_t>& bytes() const { return copy; }
};

inline Art AlbumArt(const android::ID3& id3) {
  unsigned int size = 12345;
  android::String8 mime("unset");
  const void* data = id3.getAlbumArt(&size, &mime);
  const auto* bytes = static_cast<const uint8_t*>(data);
  return Art{data, size, std::string(mime.string(), mime.length()),
             bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{}};
}

}  // namespace id3test
