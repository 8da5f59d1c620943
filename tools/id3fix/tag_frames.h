// An ID3v2.3 or ID3v2.4 tag as its frames are stored: what a rewrite needs to change some frames and
// copy every other one byte for byte, in its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace id3fix {

constexpr size_t kHeaderSize = 10;       // "ID3", version, revision, flags, synchsafe size
constexpr size_t kFrameHeaderSize = 10;  // id, size, two flag bytes

// One frame: where its stored bytes (header included) lie in ParsedTag::body.
struct RawFrame {
  std::string id;
  uint16_t flags;  // status byte, then format byte
  size_t offset;   // of its header in body
  size_t size;     // header and data
};

struct ParsedTag {
  uint8_t major = 0;     // 3 or 4
  uint8_t revision = 0;
  uint8_t flags = 0;     // the header's flag byte
  size_t storedSize = 0;  // bytes the tag takes in the file: header, tag, footer
  // Everything after the header, as the tag size counts it, with ID3v2.3's tag-level
  // unsynchronisation undone: extended header, frames, padding.
  std::vector<uint8_t> body;
  size_t extendedSize = 0;  // the extended header: body[0, extendedSize)
  std::vector<RawFrame> frames;
  size_t framesEnd = 0;     // where the padding starts in body

  bool unsynchronised() const { return (flags & 0x80) != 0; }
  bool footer() const { return major == 4 && (flags & 0x10) != 0; }
  const uint8_t* frameBytes(const RawFrame& f) const { return body.data() + f.offset; }
};

// What a frame's flags say about its data.
struct FrameFormat {
  bool understood;    // no flag bit this tool does not know
  bool compressed;
  bool encrypted;
  bool readOnly;
  bool grouped;       // a group byte precedes the data
  bool unsynchronised;  // ID3v2.4: the data after the header is unsynchronised
  bool dataLength;    // ID3v2.4: a data-length indicator precedes the data
};
FrameFormat FormatOf(const ParsedTag& tag, const RawFrame& frame);

// The result of reading a file's head.
enum class TagRead {
  kNone,       // no ID3v2 tag at the start
  kParsed,     // *tag holds it
  kRefused,    // a tag this tool must not rewrite; *reason says why
};

// Parses the ID3v2 tag at data[0, size) (the first bytes of a file, of size `fileSize`). A tag whose
// structure is not fully understood (ID3v2.2, unknown flags, a tag CRC, a frame running past the
// tag, bytes after the padding, a frame id or size out of the format) is refused with a reason:
// a rewrite must be able to copy everything it does not change.
TagRead ParseTag(const uint8_t* data, size_t size, uint64_t fileSize, ParsedTag* tag, std::string* reason);

// The tag size a header announces (its size field plus header and footer), or 0 when data[0, 10)
// is not an ID3v2 header.
uint64_t AnnouncedTagSize(const uint8_t* data, size_t size);

// Undoes unsynchronisation (0xFF 0x00 -> 0xFF) of data[0, size), appending to *out.
void Resynchronise(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
// Unsynchronises data[0, size) (0x00 after each 0xFF that is followed by 0x00 or a byte of
// 0xE0 and above, or that ends the data), appending to *out.
void Unsynchronise(const uint8_t* data, size_t size, std::vector<uint8_t>* out);

uint32_t ReadBigEndian32(const uint8_t* p);
void AppendBigEndian32(std::vector<uint8_t>* out, uint32_t value);
void AppendSynchsafe32(std::vector<uint8_t>* out, uint32_t value);  // value < 2^28

}  // namespace id3fix
