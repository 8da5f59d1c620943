#include "frame_walk.h"

#include <algorithm>

#include "reader_limits.h"
#include "unsync.h"

namespace android {
namespace id3 {
namespace {

bool IsIdChar(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The ID3v2.2 ids and the ID3v2.3 ids they stand for, sorted by the ID3v2.2 id.
struct IdPair {
  uint32_t v22;
  uint32_t v23;
};
constexpr IdPair kV22Ids[] = {
#include "v22_frame_ids.inc"
};

// The lookup below is a binary search: the table must stay strictly ascending by the ID3v2.2 id.
constexpr bool V22IdsAscending() {
  for (size_t i = 1; i < sizeof kV22Ids / sizeof kV22Ids[0]; ++i) {
    if (!(kV22Ids[i - 1].v22 < kV22Ids[i].v22)) return false;
  }
  return true;
}
static_assert(V22IdsAscending(), "v22_frame_ids.inc is not sorted by the ID3v2.2 id");

// iTunes has written ID3v2.2 ids into ID3v2.3/2.4 tags, padded with a NUL to four bytes ("TP1\0"),
// with the tag's own frame header layout. Returns the ID3v2.3 id such an id stands for, or 0 when
// the four bytes at p are not a known ID3v2.2 id and a NUL.
uint32_t NulPaddedV22Id(const uint8_t* p) {
  if (p[3] != 0 || !IsIdChar(p[0]) || !IsIdChar(p[1]) || !IsIdChar(p[2])) return 0;
  const uint32_t v22 = PackId(static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2]));
  const IdPair* end = kV22Ids + sizeof kV22Ids / sizeof kV22Ids[0];
  const IdPair* found = std::lower_bound(kV22Ids, end, v22, [](const IdPair& e, uint32_t id) { return e.v22 < id; });
  return found != end && found->v22 == v22 ? found->v23 : 0;
}

// What the first bytes of a frame header hold.
enum class IdKind {
  kFrame,    // a frame id: A-Z and 0-9 (or, in ID3v2.3/2.4, a NUL-padded ID3v2.2 id)
  kPadding,  // a zero byte, where no id may start
  kBad,      // anything else
};

// Classifies the id at the reader's position (at least the id's length remains) and writes the
// id to look the frame up by: the bytes packed, or the ID3v2.3 id a NUL-padded one stands for.
IdKind ClassifyId(const ByteReader& reader, uint8_t major, uint32_t* id) {
  const uint8_t* p = reader.current();
  if (p[0] == 0) return IdKind::kPadding;
  const size_t length = major == 2 ? 3 : 4;
  bool plain = true;
  for (size_t i = 0; i < length; ++i) plain = plain && IsIdChar(p[i]);
  if (plain) {
    *id = major == 2 ? PackId(static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2]))
                     : PackId(static_cast<char>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2]),
                              static_cast<char>(p[3]));
    return IdKind::kFrame;
  }
  if (major != 2) {
    if (const uint32_t v23 = NulPaddedV22Id(p)) {
      *id = v23;
      return IdKind::kFrame;
    }
  }
  return IdKind::kBad;
}

// True when the reader stands on padding: zero bytes up to the end, or for a frame header's length
// at least (one zero byte alone is common inside text, UTF-16 above all).
bool StartsWithPadding(const ByteReader& reader) {
  const size_t n = std::min<size_t>(reader.remaining(), 10);
  const uint8_t* p = reader.current();
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// A frame of `size` bytes starting at the reader is followed by the end, padding or a frame id of
// the version. Looks at no more than a frame header's bytes past the frame.
bool LandsOnFrame(const ByteReader& afterHeader, uint32_t size, uint8_t major) {
  ByteReader ahead = afterHeader;
  if (!ahead.skip(size)) return false;
  if (ahead.empty() || StartsWithPadding(ahead)) return true;
  uint32_t id = 0;
  return ahead.remaining() >= (major == 2 ? 3u : 4u) && ClassifyId(ahead, major, &id) == IdKind::kFrame;
}

struct FrameHeader {
  uint32_t id = 0;
  uint16_t flags = 0;
  bool steppedOver = false;  // a bad id whose size led to the next frame: no frame for lookup
};

// How reading one frame header ended.
enum class HeaderRead {
  kFrame,   // a frame: its header read and its body split off
  kEnd,     // padding, or the end of the tag
  kBadId,   // an id of other characters whose size leads nowhere
  kPastTag, // a frame, or its header, that runs past the end
};

// True when every byte left is zero: padding too short for a frame header, not a cut header.
bool OnlyZerosLeft(const ByteReader& reader) {
  const uint8_t* p = reader.current();
  for (size_t i = 0; i < reader.remaining(); ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Reads one frame header and splits off its body. Anything but kFrame ends the walk: padding, a
// short header, a body that runs past the end, or an id of other characters than A-Z and 0-9
// whose size does not lead exactly to a frame, padding or the end. Some writers put such frames
// ("Date", "T+LB") before sound ones; when their size leads on, they are stepped over.
HeaderRead ReadFrame(uint8_t major, WritableByteReader* tag, FrameHeader* header, WritableByteReader* body) {
  const size_t idLength = major == 2 ? 3 : 4;
  WritableByteReader reader = *tag;
  FrameHeader h;
  uint32_t size = 0;
  if (reader.remaining() < (major == 2 ? 6u : 10u)) {
    return OnlyZerosLeft(reader) ? HeaderRead::kEnd : HeaderRead::kPastTag;
  }
  const IdKind kind = ClassifyId(reader, major, &h.id);
  if (kind == IdKind::kPadding) return HeaderRead::kEnd;
  reader.skip(idLength);  // the header's length remains, checked above
  if (major == 2) {
    reader.readU24(&size);
  } else {
    reader.readU32(&size);
    reader.readU16(&h.flags);
    if (major == 4) size = V24FrameSize(size, reader);
  }
  if (kind == IdKind::kBad) {
    if (!LandsOnFrame(reader, size, major)) return HeaderRead::kBadId;
    h.steppedOver = true;
  }
  if (!reader.split(size, body)) return HeaderRead::kPastTag;
  *header = h;
  *tag = reader;
  return HeaderRead::kFrame;
}

// Frame header flags that change how the content is read. ID3v2.3: %abc00000 %ijk00000, i
// compression (a 4-byte decompressed size first), j encryption (a method byte), k grouping (a group
// byte). ID3v2.4: %0abc0000 %0h00kmnp, h grouping (a group byte), k compression, m encryption (a
// method byte), n unsynchronisation, p data-length indicator (4 bytes synchsafe).
constexpr uint16_t kV23Compression = 0x0080;
constexpr uint16_t kV23Encryption = 0x0040;
constexpr uint16_t kV23Grouping = 0x0020;
constexpr uint16_t kV24Grouping = 0x0040;
constexpr uint16_t kV24Compression = 0x0008;
constexpr uint16_t kV24Encryption = 0x0004;
constexpr uint16_t kV24Unsynchronised = 0x0002;
constexpr uint16_t kV24DataLength = 0x0001;

// Why a frame's content could not be had; kReadable when it could.
constexpr int kReadable = -1;

// The content of a frame once its flags are applied, or the reason (an ID3::SkipReason) it
// cannot be read.
class FrameDecoder {
 public:
  FrameDecoder(const TagHeader& tag, Inflater* inflater) : mTag(tag), mInflater(inflater) {}

  // `body` lies in the reader's own copy of the tag, which unsynchronisation is undone in.
  int decode(const FrameHeader& header, WritableByteReader body, ByteReader* content) {
    if (mTag.major == 4 && ((header.flags & kV24Unsynchronised) || mTag.unsynchronised())) {
      body = undoUnsync(body);
    }
    return mTag.major == 3 ? decodeV23(header.flags, body, content)
           : mTag.major == 4 ? decodeV24(header.flags, body, content)
                             : (*content = body, kReadable);
  }

 private:
  // The added fields precede the data in the order of their flags below.
  int decodeV23(uint16_t flags, ByteReader body, ByteReader* content) {
    uint32_t hint = 0;
    if (flags & kV23Encryption) return ID3::kSkipEncrypted;
    if ((flags & kV23Compression) && !body.readU32(&hint)) return ID3::kSkipCutFlagFields;
    if ((flags & kV23Grouping) && !body.skip(1)) return ID3::kSkipCutFlagFields;
    return finish((flags & kV23Compression) != 0, hint, body, content);
  }

  int decodeV24(uint16_t flags, ByteReader body, ByteReader* content) {
    uint32_t raw = 0, hint = 0;
    if ((flags & kV24Grouping) && !body.skip(1)) return ID3::kSkipCutFlagFields;
    if (flags & kV24Encryption) return ID3::kSkipEncrypted;
    if ((flags & kV24DataLength) && !body.readU32(&raw)) return ID3::kSkipCutFlagFields;
    if (!DecodeSynchsafe32(raw, &hint)) hint = 0;  // only a hint: a malformed one is dropped
    return finish((flags & kV24Compression) != 0, hint, body, content);
  }

  int finish(bool compressed, uint32_t hint, ByteReader body, ByteReader* content) {
    if (compressed) {
      const uint8_t* data = nullptr;
      uint32_t size = 0;
      if (body.empty()) return ID3::kSkipEmpty;
      if (!mInflater->inflate(body.current(), body.remaining(), hint, &data, &size)) {
        return ID3::kSkipUndecompressable;
      }
      body = ByteReader(data, size);
    }
    *content = body;
    return body.empty() ? ID3::kSkipEmpty : kReadable;
  }

  static WritableByteReader undoUnsync(WritableByteReader body) {
    if (body.empty()) return body;
    return WritableByteReader(body.current(), UndoUnsynchronisation(body.current(), body.remaining()));
  }

  const TagHeader& mTag;
  Inflater* mInflater;
};

}  // namespace

uint32_t V24FrameSize(uint32_t raw, const ByteReader& afterHeader) {
  uint32_t synchsafe = 0;
  const bool valid = DecodeSynchsafe32(raw, &synchsafe);
  if (valid && synchsafe == raw) return raw;  // both readings agree
  if (valid && LandsOnFrame(afterHeader, synchsafe, 4)) return synchsafe;
  if (LandsOnFrame(afterHeader, raw, 4)) return raw;
  return valid ? synchsafe : raw;
}

void WalkFrames(const TagHeader& header, uint8_t* body, size_t size, Inflater* inflater, size_t maxFrames,
                FrameIndex* frames, ID3::Diagnostics* diagnostics) {
  uint32_t* skipped = diagnostics->skipped;
  WritableByteReader tag(body, size);
  if (header.hasExtendedHeader()) {
    ByteReader afterExtended = tag;
    if (!SkipExtendedHeader(header, &afterExtended)) {
      ++skipped[ID3::kSkipBadExtendedHeader];
      return;
    }
    tag.skip(tag.remaining() - afterExtended.remaining());
  }
  FrameDecoder decoder(header, inflater);
  FrameHeader frame;
  WritableByteReader frameBody;
  ByteReader content;
  HeaderRead read;
  while ((read = ReadFrame(header.major, &tag, &frame, &frameBody)) == HeaderRead::kFrame) {
    if (frames->size() >= maxFrames) {
      ++skipped[ID3::kSkipTooMany];
      return;
    }
    if (frame.steppedOver) {
      ++skipped[ID3::kSkipBadId];
      continue;
    }
    const int why = frameBody.empty() ? ID3::kSkipEmpty : decoder.decode(frame, frameBody, &content);
    if (why != kReadable) {
      ++skipped[why];
      continue;
    }
    frames->push_back(Frame{frame.id, static_cast<uint32_t>(content.remaining()), content.current()});
  }
  if (read == HeaderRead::kBadId) ++skipped[ID3::kSkipBadId];
  if (read == HeaderRead::kPastTag) ++skipped[ID3::kSkipPastTag];
}

}  // namespace id3
}  // namespace android
