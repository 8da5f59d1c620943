// The ID3v2 tag header and extended header.
//
//   +-----+-------+----------+-------+------------------------+
//   | ID3 | major | revision | flags | size: 4 bytes, 7 bits each |
//   +-----+-------+----------+-------+------------------------+
// The size counts the bytes after the header, the footer excluded.
#pragma once

#include <cstdint>

#include "byte_reader.h"

namespace android {
namespace id3 {

// Tag header flags (%abcd0000). The footer flag (ID3v2.4) needs nothing of the frame walk: the
// size excludes the footer, so the walk never reaches it; it counts only for where the tag ends.
constexpr uint8_t kTagUnsynchronised = 0x80;
constexpr uint8_t kTagExtendedHeader = 0x40;  // ID3v2.3/2.4
constexpr uint8_t kTagV22Compression = 0x40;  // ID3v2.2: a scheme never defined, so the tag is refused
constexpr uint8_t kTagFooter = 0x10;          // ID3v2.4: a 10-byte footer after the tag

struct TagHeader {
  uint8_t major = 0;  // 2, 3 or 4
  uint8_t revision = 0;
  uint8_t flags = 0;
  uint32_t bodySize = 0;

  bool unsynchronised() const { return (flags & kTagUnsynchronised) != 0; }
  bool hasExtendedHeader() const { return major >= 3 && (flags & kTagExtendedHeader) != 0; }
  bool hasFooter() const { return major == 4 && (flags & kTagFooter) != 0; }
};

// Why a tag header was refused.
enum class HeaderFault {
  kNone,
  kNotId3,          // no "ID3": no tag at all
  kShort,           // fewer than 10 bytes
  kVersion,         // a major version other than 2, 3 or 4
  kRevision,        // revision 0xFF
  kSize,            // a size byte of 0x80 or more
  kV22Compression,  // ID3v2.2 with its compression flag
};

// Reads a 10-byte tag header. False when it is not an ID3v2 tag this reader can read: no "ID3",
// a major version other than 2, 3 or 4, revision 0xFF, a size byte of 0x80 or more, or ID3v2.2
// with its compression flag (a scheme the standard never defined); then writes why to *fault
// when it is not null.
bool ParseTagHeader(ByteReader header, TagHeader* out, HeaderFault* fault = nullptr);

// Skips the extended header at the start of `body` (ID3v2.3: a size that excludes its own four
// bytes; ID3v2.4: a synchsafe size that includes them), unless ExtendedHeaderMissing. False, with
// `body` unchanged, when its size is malformed or runs past the tag's end.
bool SkipExtendedHeader(const TagHeader& header, ByteReader* body);

// Some writers set the extended-header flag without writing an extended header. Its size field
// never reads as four frame-id characters (it is at most a few hundred), so when a frame id stands
// there, the frames start right away.
bool ExtendedHeaderMissing(const ByteReader& body);

// Decodes four synchsafe bytes (7 bits each); false when a byte has its top bit set.
bool DecodeSynchsafe32(uint32_t raw, uint32_t* value);

}  // namespace id3
}  // namespace android
