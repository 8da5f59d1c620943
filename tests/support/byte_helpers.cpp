// Byte-level helpers of the tag writer: integers, unsynchronisation, zlib, fake images.
#include <zlib.h>

#include "tag_builder.h"

namespace id3test {

// Puts seven bits in each byte, so 257 becomes 00 00 02 01. Bits above the 28th are dropped.
Bytes Synchsafe(uint32_t value) {
  return {static_cast<uint8_t>((value >> 21) & 0x7F), static_cast<uint8_t>((value >> 14) & 0x7F),
          static_cast<uint8_t>((value >> 7) & 0x7F), static_cast<uint8_t>(value & 0x7F)};
}

Bytes BigEndian32(uint32_t value) {
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// Adds a zero after an FF that ends the data or precedes 00 or a byte from E0 up: FF E0 becomes FF
// 00 E0, and FF 00 becomes FF 00 00. An FF before any other byte stays as it is.
Bytes Unsynchronise(const Bytes& data) {
  Bytes out;
  out.reserve(data.size() + data.size() / 8 + 1);
  for (size_t i = 0; i < data.size(); ++i) {
    out.push_back(data[i]);
    if (data[i] != 0xFF) continue;
    const bool last = i + 1 == data.size();
    if (last || data[i + 1] == 0x00 || data[i + 1] >= 0xE0) out.push_back(0x00);
  }
  return out;
}

Bytes Compress(const Bytes& data) {
  // Goes in as the buffer's capacity and comes back as the compressed length, hence the resize
  // below. On failure the result is empty.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) !=
      Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes FromString(const std::string& text) { return Bytes(text.begin(), text.end()); }

namespace {

// Never shortens the head, so a smaller size still gives all of it. The filler depends only on the
// index, which makes images of equal size identical.
Bytes WithFiller(Bytes head, size_t size) {
  for (size_t i = head.size(); i < size; ++i) head.push_back(static_cast<uint8_t>(i * 7 + 1));
  return head;
}

}  // namespace

Bytes FakeJpeg(size_t size) { return WithFiller({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}, size); }

Bytes FakePng(size_t size) {
  return WithFiller({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R'}, size);
}

}  // namespace id3test
