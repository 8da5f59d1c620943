/*
 * Validates the ten-byte tag header and steps over an optional extended header in front of the
 * frames. Both parsers work on local copies and store them only once their checks pass, so a
 * refusal leaves the caller's header or reader as it was.
 */
#include "tag_header.h"

namespace android {
namespace id3 {

bool DecodeSynchsafe32(uint32_t raw, uint32_t* value) {
  // Each byte carries seven bits, so the upper three close up by 3, 2 and 1 places: 0x00000201
  // gives 0x100 + 1 = 257.
  if (raw & 0x80808080u) return false;
  *value = ((raw >> 3) & 0x0FE00000u) | ((raw >> 2) & 0x001FC000u) | ((raw >> 1) & 0x00003F80u) |
           (raw & 0x7Fu);
  return true;
}

namespace {

bool Refuse(HeaderFault why, HeaderFault* fault) {
  if (fault) *fault = why;
  return false;
}

}  // namespace

bool ParseTagHeader(ByteReader header, TagHeader* out, HeaderFault* fault) {
  uint8_t i = 0, d = 0, three = 0;
  TagHeader h;
  uint32_t rawSize = 0;
  if (!header.readU8(&i) || !header.readU8(&d) || !header.readU8(&three)) return Refuse(HeaderFault::kNotId3, fault);
  if (i != 'I' || d != 'D' || three != '3') return Refuse(HeaderFault::kNotId3, fault);
  // "ID3" has matched by now, so running out of bytes means a cut tag, not the absence of one.
  if (!header.readU8(&h.major) || !header.readU8(&h.revision) || !header.readU8(&h.flags) ||
      !header.readU32(&rawSize)) {
    return Refuse(HeaderFault::kShort, fault);
  }
  if (h.major < 2 || h.major > 4) return Refuse(HeaderFault::kVersion, fault);
  if (h.revision == 0xFF) return Refuse(HeaderFault::kRevision, fault);
  if (!DecodeSynchsafe32(rawSize, &h.bodySize)) return Refuse(HeaderFault::kSize, fault);
  // Tested for major 2 alone, since the same bit marks an extended header in later versions.
  if (h.major == 2 && (h.flags & kTagV22Compression)) return Refuse(HeaderFault::kV22Compression, fault);
  *out = h;
  return true;
}

bool ExtendedHeaderMissing(const ByteReader& body) {
  ByteReader reader = body;
  for (int i = 0; i < 4; ++i) {
    uint8_t c = 0;
    if (!reader.readU8(&c) || !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool SkipExtendedHeader(const TagHeader& header, ByteReader* body) {
  if (ExtendedHeaderMissing(*body)) return true;
  ByteReader reader = *body;
  uint32_t raw = 0;
  if (!reader.readU32(&raw)) return false;
  if (header.major == 3) {
    // size[4] flags[2] padding[4] [crc[4]]: the size (6 or 10) excludes itself.
    if (!reader.skip(raw)) return false;
  } else {
    // size[4 synchsafe] flag-bytes[1] flags[n] data...: the size includes itself.
    uint32_t size = 0;
    // Four of the counted bytes are already read, so a size of 6 skips 2 more; the lower bound
    // also keeps the subtraction from wrapping.
    if (!DecodeSynchsafe32(raw, &size) || size < 6 || !reader.skip(size - 4)) return false;
  }
  *body = reader;
  return true;
}

}  // namespace id3
}  // namespace android
