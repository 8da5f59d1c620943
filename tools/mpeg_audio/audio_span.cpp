#include "audio_span.h"

#include <cstring>  // memcmp

namespace mpeg_audio {

namespace {

constexpr uint64_t kId3v2HeaderBytes = 10;
constexpr uint64_t kId3v1Bytes = 128;
constexpr uint64_t kApeFooterBytes = 32;
constexpr uint64_t kLyrics3FooterBytes = 15;  // 6 size digits and "LYRICS200"

uint32_t Synchsafe(const uint8_t* b) {
  return (uint32_t{b[0]} << 21) | (uint32_t{b[1]} << 14) | (uint32_t{b[2]} << 7) | b[3];
}

uint32_t LittleEndian32(const uint8_t* b) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

// The length of the trailing tag that ends at end, or 0 when none does.
uint64_t TrailingTagLength(ByteSource* source, uint64_t begin, uint64_t end, bool* readError) {
  const uint64_t room = end - begin;
  uint8_t b[kApeFooterBytes];
  // Reads the last n bytes (n <= sizeof b) into b.
  auto readBack = [&](uint64_t n) {
    if (n > room) return false;
    if (!source->readAt(end - n, b, n)) {
      *readError = true;
      return false;
    }
    return true;
  };
  // ID3v1: "TAG" and 125 bytes of fields.
  if (room >= kId3v1Bytes) {
    uint8_t magic[3];
    if (!source->readAt(end - kId3v1Bytes, magic, 3)) {
      *readError = true;
      return 0;
    }
    if (std::memcmp(magic, "TAG", 3) == 0) return kId3v1Bytes;
  }
  // APEv2 footer: "APETAGEX", version, size (items and footer), item count, flags (bit 31: a
  // header precedes the items), 8 reserved bytes; all little-endian.
  if (readBack(kApeFooterBytes) && std::memcmp(b, "APETAGEX", 8) == 0) {
    const uint64_t length = uint64_t{LittleEndian32(b + 12)} +
                            ((LittleEndian32(b + 20) & 0x80000000u) ? kApeFooterBytes : 0);
    if (length >= kApeFooterBytes && length <= room) return length;
  }
  if (readBack(kId3v2HeaderBytes)) {
    const uint64_t length = Id3v2Length(b, "3DI");
    if (length != 0 && length <= room) return length;
  }
  // Lyrics3v2: "LYRICSBEGIN", fields, then the size of all that as 6 digits and "LYRICS200".
  if (readBack(kLyrics3FooterBytes) && std::memcmp(b + 6, "LYRICS200", 9) == 0) {
    uint64_t size = 0;
    for (int i = 0; i < 6; ++i) {
      if (b[i] < '0' || b[i] > '9') return 0;
      size = size * 10 + (b[i] - '0');
    }
    const uint64_t length = size + kLyrics3FooterBytes;
    uint8_t begin11[11];
    if (length <= room && source->readAt(end - length, begin11, 11) &&
        std::memcmp(begin11, "LYRICSBEGIN", 11) == 0)
      return length;
  }
  return 0;
}

}  // namespace

uint64_t Id3v2Length(const uint8_t* b, const char* magic) {
  if (std::memcmp(b, magic, 3) != 0 || b[3] == 0xFF || b[4] == 0xFF) return 0;
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
  const bool footer = (b[5] & 0x10) != 0;
  return kId3v2HeaderBytes + Synchsafe(b + 6) + (footer ? kId3v2HeaderBytes : 0);
}

AudioSpan FindAudioSpan(ByteSource* source, uint64_t start) {
  AudioSpan span;
  const uint64_t size = source->getSize();
  span.begin = start < size ? start : size;
  span.end = size;
  for (int i = 0; i < kMaxLeadingTags; ++i) {
    uint8_t header[kId3v2HeaderBytes];
    if (size - span.begin < kId3v2HeaderBytes) break;
    if (!source->readAt(span.begin, header, sizeof header)) {
      span.readError = true;
      break;
    }
    const uint64_t length = Id3v2Length(header, "ID3");
    if (length == 0 || length > size - span.begin) break;
    span.begin += length;
  }
  for (int i = 0; i < kMaxTrailingTags; ++i) {
    const uint64_t length = TrailingTagLength(source, span.begin, span.end, &span.readError);
    if (length == 0) break;
    span.end -= length;
  }
  return span;
}

}  // namespace mpeg_audio
