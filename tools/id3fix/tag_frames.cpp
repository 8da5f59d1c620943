/*
 * Reads an ID3v2.3 or ID3v2.4 tag into a body buffer plus a list of frame positions, and holds the
 * byte-level helpers for taking tags apart and writing them. ParseTag checks the header first,
 * then fills the body, then lets the extended header fix where the frame walk starts, so each step
 * relies on bounds proved by the one before. Frame offsets index into that body, not into the
 * file. FormatOf later turns a frame's raw flag bits into one version-independent answer.
 */
#include "tag_frames.h"

#include <algorithm>

namespace id3fix {
namespace {

// Largest tag the format can state: 28 bits of size.
constexpr uint32_t kMaxTagSize = (1u << 28) - 1;

bool IsSynchsafe(const uint8_t* p) { return ((p[0] | p[1] | p[2] | p[3]) & 0x80) == 0; }

// Seven bits come from each byte: 00 00 02 01 gives 2 * 128 + 1 = 257. Nothing is masked, so a
// byte of 0x80 or above would spill into its neighbour's bits; check IsSynchsafe first.
uint32_t ReadSynchsafe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
}

bool IsFrameIdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Tag-header flags each version defines: unsynchronisation, extended header, experimental, and
// in ID3v2.4 the footer.
uint8_t KnownTagFlags(uint8_t major) { return major == 3 ? 0xE0 : 0xF0; }

bool ParseExtendedHeader(ParsedTag* tag, std::string* reason) {
  const std::vector<uint8_t>& b = tag->body;
  if (b.size() < 6) {
    *reason = "extended header runs past the tag";
    return false;
  }
  if (tag->major == 3) {
    // Size (of what follows it: 6, or 10 with a CRC), flags (0x8000: CRC), padding size.
    const uint32_t size = ReadBigEndian32(b.data());
    const uint16_t flags = static_cast<uint16_t>(b[4] << 8 | b[5]);
    if (flags & 0x8000) {
      *reason = "tag CRC";
      return false;
    }
    if (flags != 0 || size != 6) {
      *reason = "extended header not understood";
      return false;
    }
    // The stated 6 leaves out the four size bytes themselves, so 4 + 6 = 10.
    tag->extendedSize = 10;
  } else {
    // Synchsafe size of the whole extended header, number of flag bytes (1), flags: 0x40 update,
    // 0x20 CRC, 0x10 restrictions, each followed by its data.
    if (!IsSynchsafe(b.data())) {
      *reason = "extended header not understood";
      return false;
    }
    const uint32_t size = ReadSynchsafe32(b.data());
    const uint8_t flags = b[5];
    if (flags & 0x20) {
      *reason = "tag CRC";
      return false;
    }
    if (flags & 0x10) {
      *reason = "tag restrictions";
      return false;
    }
    // Here the size counts itself: 4 size bytes, 1 count and 1 flag byte make 6, and the update
    // flag adds one length byte for 7.
    if (b[4] != 1 || (flags & ~0x40) != 0 || size != (flags & 0x40 ? 7u : 6u)) {
      *reason = "extended header not understood";
      return false;
    }
    tag->extendedSize = size;
  }
  // The first check proved just 6 bytes, while the size may now be 7 or 10; the frame walk starts
  // at this offset.
  if (tag->extendedSize > b.size()) {
    *reason = "extended header runs past the tag";
    return false;
  }
  return true;
}

}  // namespace

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void AppendBigEndian32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                            static_cast<uint8_t>(v)};
  out->insert(out->end(), bytes, bytes + 4);
}

void AppendSynchsafe32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t bytes[4] = {static_cast<uint8_t>((v >> 21) & 0x7F), static_cast<uint8_t>((v >> 14) & 0x7F),
                            static_cast<uint8_t>((v >> 7) & 0x7F), static_cast<uint8_t>(v & 0x7F)};
  out->insert(out->end(), bytes, bytes + 4);
}

void Resynchronise(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  out->reserve(out->size() + size);
  for (size_t i = 0; i < size; ++i) {
    out->push_back(data[i]);
    // One zero is dropped per 0xFF, so FF 00 00 becomes FF 00. A final 0xFF has no successor to
    // look at and is kept.
    if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0x00) ++i;
  }
}

void Unsynchronise(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  out->reserve(out->size() + size + size / 64);
  for (size_t i = 0; i < size; ++i) {
    out->push_back(data[i]);
    // FF E0 becomes FF 00 E0, which no longer looks like an audio sync. FF 00 must become FF 00
    // 00, or Resynchronise would swallow a zero that belongs to the data.
    if (data[i] == 0xFF && (i + 1 == size || data[i + 1] == 0x00 || data[i + 1] >= 0xE0)) out->push_back(0x00);
  }
}

// Version and flags are not vetted here, so ParseTag may still refuse a tag with a nonzero result.
uint64_t AnnouncedTagSize(const uint8_t* d, size_t size) {
  if (size < kHeaderSize || d[0] != 'I' || d[1] != 'D' || d[2] != '3' || !IsSynchsafe(d + 6)) return 0;
  const bool footer = d[3] == 4 && (d[5] & 0x10) != 0;
  return kHeaderSize + ReadSynchsafe32(d + 6) + (footer ? 10 : 0);
}

// The two versions put the same meanings on different bits. For ID3v2.3, unsynchronised and
// dataLength stay false, since ParseTag has already undone the tag-level scheme in the body.
FrameFormat FormatOf(const ParsedTag& tag, const RawFrame& frame) {
  FrameFormat f{};
  const uint8_t status = static_cast<uint8_t>(frame.flags >> 8);
  const uint8_t format = static_cast<uint8_t>(frame.flags);
  if (tag.major == 3) {
    f.understood = (status & 0x1F) == 0 && (format & 0x1F) == 0;
    f.readOnly = status & 0x20;
    f.compressed = format & 0x80;
    f.encrypted = format & 0x40;
    f.grouped = format & 0x20;
  } else {
    f.understood = (status & 0x8F) == 0 && (format & 0xB0) == 0;
    f.readOnly = status & 0x10;
    f.grouped = format & 0x40;
    f.compressed = format & 0x08;
    f.encrypted = format & 0x04;
    // A tag-level flag says every frame is unsynchronised, whatever its own flag.
    f.unsynchronised = (format & 0x02) || tag.unsynchronised();
    f.dataLength = format & 0x01;
  }
  return f;
}

TagRead ParseTag(const uint8_t* data, size_t size, uint64_t fileSize, ParsedTag* tag, std::string* reason) {
  *tag = ParsedTag();
  if (size < kHeaderSize || data[0] != 'I' || data[1] != 'D' || data[2] != '3') return TagRead::kNone;
  tag->major = data[3];
  tag->revision = data[4];
  tag->flags = data[5];
  if (tag->major == 2) {
    *reason = "ID3v2.2 tag";
    return TagRead::kRefused;
  }
  if (tag->major != 3 && tag->major != 4) {
    *reason = "ID3v2." + std::to_string(tag->major) + " tag not understood";
    return TagRead::kRefused;
  }
  if (!IsSynchsafe(data + 6)) {
    *reason = "tag size not understood";
    return TagRead::kRefused;
  }
  if (tag->flags & ~KnownTagFlags(tag->major)) {
    *reason = "tag flags not understood";
    return TagRead::kRefused;
  }
  const uint32_t tagSize = ReadSynchsafe32(data + 6);
  tag->storedSize = kHeaderSize + uint64_t{tagSize} + (tag->footer() ? 10 : 0);
  // Must precede every read past the header: the copy of the body and the footer comparison both
  // depend on these bytes being in data.
  if (tag->storedSize > fileSize || tag->storedSize > size) {
    *reason = "tag runs past the end of the file";
    return TagRead::kRefused;
  }
  if (tagSize > kMaxTagSize) return TagRead::kRefused;  // cannot happen: 28 bits
  const uint8_t* stored = data + kHeaderSize;
  // ID3v2.4 bodies stay as stored because their frame sizes count the inserted zeros; undoing them
  // here would shift every later frame.
  if (tag->major == 3 && tag->unsynchronised()) {
    Resynchronise(stored, tagSize, &tag->body);
  } else {
    tag->body.assign(stored, stored + tagSize);
  }
  if (tag->footer()) {
    const uint8_t* f = stored + tagSize;
    if (f[0] != '3' || f[1] != 'D' || f[2] != 'I' || !std::equal(f + 3, f + 10, data + 3)) {
      *reason = "footer does not match the header";
      return TagRead::kRefused;
    }
  }
  if ((tag->flags & 0x40) && !ParseExtendedHeader(tag, reason)) return TagRead::kRefused;

  const std::vector<uint8_t>& b = tag->body;
  size_t pos = tag->extendedSize;
  while (pos < b.size()) {
    // A frame id cannot contain a zero byte, so one at a frame's start marks the padding.
    if (b[pos] == 0) break;  // padding
    if (b.size() - pos < kFrameHeaderSize) {
      *reason = "frame runs past the tag";
      return TagRead::kRefused;
    }
    const uint8_t* h = b.data() + pos;
    if (!std::all_of(h, h + 4, IsFrameIdChar)) {
      *reason = "frame id not understood";
      return TagRead::kRefused;
    }
    if (tag->major == 4 && !IsSynchsafe(h + 4)) {
      *reason = "frame size not synchsafe";
      return TagRead::kRefused;
    }
    const uint32_t dataSize = tag->major == 4 ? ReadSynchsafe32(h + 4) : ReadBigEndian32(h + 4);
    // Subtracting from the remaining room, at least 10 here, avoids the overflow that adding a
    // hostile 32-bit size to pos could cause. With 50 bytes left, dataSize may be at most 40.
    if (dataSize > b.size() - pos - kFrameHeaderSize) {
      *reason = "frame runs past the tag";
      return TagRead::kRefused;
    }
    RawFrame frame;
    frame.id.assign(reinterpret_cast<const char*>(h), 4);
    frame.flags = static_cast<uint16_t>(h[8] << 8 | h[9]);
    frame.offset = pos;
    frame.size = kFrameHeaderSize + dataSize;
    tag->frames.push_back(frame);
    pos += frame.size;
  }
  tag->framesEnd = pos;
  if (!std::all_of(b.begin() + static_cast<std::ptrdiff_t>(pos), b.end(), [](uint8_t c) { return c == 0; })) {
    *reason = "bytes after the padding";
    return TagRead::kRefused;
  }
  if (tag->footer() && pos != b.size()) {
    *reason = "padding beside a footer";
    return TagRead::kRefused;
  }
  return TagRead::kParsed;
}

}  // namespace id3fix
