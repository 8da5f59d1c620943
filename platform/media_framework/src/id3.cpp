// The ID3 reader: finds the tag, copies it, and answers from the copy.
#include "media_framework/id3.h"

#include <algorithm>
#include <cstring>  // memcmp, memcpy
#include <memory>
#include <string>

#include "frame_text.h"
#include "frame_walk.h"
#include "id3v1.h"
#include "reader_limits.h"
#include "source_copy.h"
#include "tag.h"
#include "tag_header.h"
#include "unsync.h"

namespace android {
namespace {

using id3::PackId;

ID3::Version VersionOf(const id3::TagHeader& header) {
  return header.major == 2 ? ID3::ID3_V2_2 : header.major == 3 ? ID3::ID3_V2_3 : ID3::ID3_V2_4;
}

struct Rejection {
  id3::HeaderFault fault;
  const char* code;
  const char* message;
};
constexpr Rejection kRejections[] = {
    {id3::HeaderFault::kShort, "short-header", "the source ends inside the ID3v2 tag header"},
    {id3::HeaderFault::kVersion, "bad-version", "the ID3v2 major version is not 2, 3 or 4"},
    {id3::HeaderFault::kRevision, "bad-revision", "the ID3v2 revision byte is 0xFF"},
    {id3::HeaderFault::kSize, "size-not-synchsafe",
     "the ID3v2 tag size is not synchsafe (a size byte of 0x80 or more)"},
    {id3::HeaderFault::kV22Compression, "v22-compression",
     "an ID3v2.2 tag with the compression flag set, a scheme never defined: the whole tag is ignored"},
};

void NoteRejection(id3::HeaderFault fault, ID3::Diagnostics* diagnostics) {
  for (const Rejection& r : kRejections) {
    if (r.fault == fault) {
      diagnostics->rejectCode = r.code;
      diagnostics->rejectMessage = r.message;
    }
  }
}

struct SkipText {
  const char* code;
  const char* message;
};
// In the order of ID3::SkipReason.
constexpr SkipText kSkipTexts[] = {
    {"bad-id", "a frame id of other characters than A-Z and 0-9"},
    {"past-tag", "a frame that runs past the tag's declared end"},
    {"cut-off", "a frame cut off by the end of the file"},
    {"encrypted", "an encrypted frame"},
    {"undecompressable", "a compressed frame that does not inflate within the bound"},
    {"empty", "a frame with no content"},
    {"cut-flag-fields", "a frame shorter than the fields its flags add"},
    {"bad-extended-header", "an extended header that runs past the tag"},
    {"too-many", "frames past the reader's frame cap"},
};
static_assert(sizeof kSkipTexts / sizeof kSkipTexts[0] == ID3::kSkipReasonCount, "one text per skip reason");

}  // namespace

// An ID3v2 tag at `offset`: null when there is none the reader can read.
ID3::Tag* ID3::ReadV2(DataSource* source, off64_t offset, off64_t size, Diagnostics* diagnostics) {
  if (offset < 0 || (size >= 0 && offset > size)) return nullptr;
  uint8_t raw[id3::kTagHeaderSize];
  id3::TagHeader header;
  id3::HeaderFault fault = id3::HeaderFault::kNone;
  // A source shorter than a header still says "ID3" when it starts a cut tag.
  const size_t got = id3::ReadFully(source, offset, raw, sizeof raw);
  if (!id3::ParseTagHeader(id3::ByteReader(raw, got), &header, &fault)) {
    if (fault != id3::HeaderFault::kNotId3) NoteRejection(fault, diagnostics);
    return nullptr;
  }
  std::unique_ptr<Tag> tag(new Tag);
  tag->version = VersionOf(header);
  tag->end = offset + off64_t{id3::kTagHeaderSize} + off64_t{header.bodySize} +
             (header.hasFooter() ? off64_t{id3::kTagHeaderSize} : 0);

  // The body as far as both the header and the source go; the footer holds nothing to read.
  const off64_t bodyStart = offset + off64_t{id3::kTagHeaderSize};
  size_t want = std::min(header.bodySize, id3::kMaxTagBodySize);  // 28 bits: the format's own bound
  // A size that ends inside the header (a source whose reads go past the size it gives) leaves none.
  if (size >= 0) want = static_cast<size_t>(std::min<off64_t>(want, std::max<off64_t>(size - bodyStart, 0)));
  size_t copied = 0;
  tag->bytes = id3::CopyRange(source, bodyStart, want, size, &copied);
  tag->size = copied;
  if (header.major < 4 && header.unsynchronised()) {
    tag->size = id3::UndoUnsynchronisation(tag->bytes.get(), tag->size);
  }
  // Fewer bytes than the header declares: the tag is cut short.
  diagnostics->declaredSize = header.bodySize;
  diagnostics->readSize = static_cast<uint32_t>(copied);
  diagnostics->truncated = copied < header.bodySize;
  id3::WalkFrames(header, tag->bytes.get(), tag->size, &tag->inflater, id3::kMaxFrameCount, &tag->frames,
                  diagnostics);
  // The frame that ran past the bytes held ran past the source, not past the tag's own end.
  uint32_t* skipped = diagnostics->skipped;
  if (diagnostics->truncated && skipped[kSkipPastTag]) {
    skipped[kSkipCutOff] += skipped[kSkipPastTag];
    skipped[kSkipPastTag] = 0;
  }
  tag->picture = id3::ChoosePicture(tag->frames, header.major == 2);
  return tag.release();
}

// An ID3v1 tag in the last 128 bytes of a source of known `size`: null when there is none.
ID3::Tag* ID3::ReadV1(DataSource* source, off64_t size) {
  if (size < off64_t{id3::kV1TagSize}) return nullptr;
  uint8_t raw[id3::kV1TagSize];
  if (id3::ReadFully(source, size - off64_t{id3::kV1TagSize}, raw, sizeof raw) != sizeof raw ||
      std::memcmp(raw, "TAG", 3) != 0) {
    return nullptr;
  }
  std::unique_ptr<Tag> tag(new Tag);
  std::memcpy(tag->v1Bytes, raw, sizeof raw);
  bool v11 = false;
  if (!id3::ParseV1(tag->v1Bytes, tag->v1Track, &tag->frames, &v11)) return nullptr;
  tag->version = v11 ? ID3_V1_1 : ID3_V1;
  return tag.release();
}

ID3::ID3() : mTag(nullptr), mV1Beside(nullptr) {}

ID3::ID3(const sp<DataSource>& source, bool ignoreV1, off64_t offset) : ID3(source, ignoreV1, offset, 0) {}

ID3::ID3(const sp<DataSource>& source, bool ignoreV1, off64_t offset, uint32_t extras)
    : mTag(nullptr), mV1Beside(nullptr) {
  if (!source.get()) return;
  off64_t size = -1;
  if (source->getSize(&size) != OK || size < 0) size = -1;
  mTag = ReadV2(source.get(), offset, size, &mDiagnostics);
  if (!mTag) {
    if (!ignoreV1) mTag = ReadV1(source.get(), size);
  } else if ((extras & kReadV1Beside) && size >= 0 && size - mTag->end >= off64_t{id3::kV1TagSize}) {
    // Only bytes after the ID3v2 tag: "TAG" inside it (a frame's text) is no ID3v1 tag.
    if (Tag* v1 = ReadV1(source.get(), size)) {
      mV1Beside = new ID3;
      mV1Beside->mTag = v1;
      mDiagnostics.v1Present = true;
    }
  }
}

ID3::~ID3() {
  delete mTag;
  delete mV1Beside;
}

bool ID3::isValid() const { return mTag != nullptr; }

ID3::Version ID3::version() const { return mTag ? mTag->version : ID3_UNKNOWN; }

const ID3::Diagnostics& ID3::diagnostics() const { return mDiagnostics; }

const char* ID3::SkipReasonCode(SkipReason reason) {
  return reason >= 0 && reason < kSkipReasonCount ? kSkipTexts[reason].code : "";
}

const char* ID3::SkipReasonMessage(SkipReason reason) {
  return reason >= 0 && reason < kSkipReasonCount ? kSkipTexts[reason].message : "";
}

const ID3* ID3::id3v1Beside() const { return mV1Beside; }

ID3* ID3::readEmbeddedFrames(const uint8_t* data, size_t size) {
  if (!mTag || mTag->version < ID3_V2_2) return nullptr;
  std::unique_ptr<ID3> embedded(new ID3);
  std::unique_ptr<Tag> tag(new Tag);
  tag->version = mTag->version;
  // The content they come from is already free of unsynchronisation (the tag's or the frame's).
  id3::TagHeader header;
  header.major = mTag->version == ID3_V2_2 ? 2 : mTag->version == ID3_V2_3 ? 3 : 4;
  header.bodySize = static_cast<uint32_t>(std::min<size_t>(size, id3::kMaxTagBodySize));
  tag->size = header.bodySize;
  if (tag->size > 0) {
    tag->bytes.reset(new uint8_t[tag->size]);
    std::memcpy(tag->bytes.get(), data, tag->size);
  }
  Tag* root = mTag->root;
  tag->root = root;
  id3::WalkFrames(header, tag->bytes.get(), tag->size, &root->inflater, id3::kMaxFrameCount - root->embeddedFrames,
                  &tag->frames, &embedded->mDiagnostics);
  root->embeddedFrames += tag->frames.size();
  embedded->mDiagnostics.declaredSize = embedded->mDiagnostics.readSize = header.bodySize;
  embedded->mTag = tag.release();
  return embedded.release();
}

const void* ID3::getAlbumArt(unsigned int* length, String8* mime) const {
  const id3::Picture* picture = mTag && mTag->picture.data ? &mTag->picture : nullptr;
  *length = picture ? picture->size : 0;
  if (picture) {
    mime->setTo(picture->mime.data(), picture->mime.size());
  } else {
    mime->clear();
  }
  return picture ? picture->data : nullptr;
}

ID3::Iterator::Iterator(const ID3& parent, const char* id)
    : mParent(parent), mFrame(nullptr), mYearOnly(false), mEveryFrame(false) {
  const Tag* tag = parent.mTag;
  uint32_t packed = 0;
  if (!tag) return;
  if (!id3::PackFrameId(id, &packed)) {
    // A null id walks every frame; looked at only here, off the path of lookups by id.
    if (!id && !tag->frames.empty()) {
      mFrame = tag->frames.begin();
      mEveryFrame = true;
    }
    return;
  }
  // Three-character ids exist only in ID3v2.2 tags, four-character ones only in the others: a
  // lookup of the other length cannot match, so it need not search.
  if ((packed < (1u << 24)) != (tag->version == ID3_V2_2)) return;
  const id3::Frame* frame = id3::FindFrame(tag->frames, packed);
  // ID3v2.4 replaced "TYER" by the timestamp "TDRC", which some writers use in ID3v2.3 too.
  const bool v23or24 = tag->version == ID3_V2_3 || tag->version == ID3_V2_4;
  if (!frame && v23or24 && packed == PackId('T', 'Y', 'E', 'R')) {
    frame = id3::FindFrame(tag->frames, PackId('T', 'D', 'R', 'C'));
    mYearOnly = frame != nullptr;
  }
  mFrame = frame;
}

ID3::Iterator::~Iterator() = default;

bool ID3::Iterator::done() const { return mFrame == nullptr; }

void ID3::Iterator::next() {
  if (!mFrame) return;
  const id3::Frame* end = mParent.mTag->frames.end();
  const id3::Frame* frame = mFrame + 1;
  while (frame != end && !mEveryFrame && frame->id != mFrame->id) ++frame;
  mFrame = frame != end ? frame : nullptr;
}

void ID3::Iterator::getID(String8* id) const {
  if (!mFrame) {
    id->clear();
    return;
  }
  // Wider than an id: GCC's overread check follows setTo into a heap-copy path for long text, which
  // four characters never take, and warns on a smaller array.
  char text[32] = {};
  size_t length = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((mFrame->id >> shift) & 0xFF);
    if (c != 0) text[length++] = c;
  }
  id->setTo(text);
}

const uint8_t* ID3::Iterator::getData(size_t* length) const {
  *length = mFrame ? mFrame->size : 0;
  return mFrame ? mFrame->data : nullptr;
}

void ID3::Iterator::getString(String8* text, String8* /*unused*/) const {
  const id3::Frame* frame = mFrame;
  if (!frame) {
    text->clear();
    return;
  }
  const Tag& tag = *mParent.mTag;
  if (tag.version == ID3_V1 || tag.version == ID3_V1_1) {
    text->setTo(reinterpret_cast<const char*>(frame->data), frame->size);  // raw bytes, as written
    return;
  }
  id3::TextRequest request;
  request.genre = frame->id == PackId('T', 'C', 'O', 'N') || frame->id == PackId('T', 'C', 'O');
  request.keywords = tag.version == ID3_V2_4;
  request.yearOnly = mYearOnly;
  id3::TextScratch scratch;
  const std::string_view value = id3::FrameText(*frame, request, &scratch);
  text->setTo(value.data(), value.size());
}

}  // namespace android
