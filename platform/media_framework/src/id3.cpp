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

}  // namespace

// An ID3v2 tag at `offset`: null when there is none the reader can read.
ID3::Tag* ID3::ReadV2(DataSource* source, off64_t offset, off64_t size) {
  if (offset < 0 || (size >= 0 && (offset > size || size - offset < off64_t{id3::kTagHeaderSize}))) {
    return nullptr;
  }
  uint8_t raw[id3::kTagHeaderSize];
  id3::TagHeader header;
  if (id3::ReadFully(source, offset, raw, sizeof raw) != sizeof raw ||
      !id3::ParseTagHeader(id3::ByteReader(raw, sizeof raw), &header)) {
    return nullptr;
  }
  std::unique_ptr<Tag> tag(new Tag);
  tag->version = VersionOf(header);

  // The body as far as both the header and the source go; the footer holds nothing to read.
  const off64_t bodyStart = offset + off64_t{id3::kTagHeaderSize};
  size_t want = std::min(header.bodySize, id3::kMaxTagBodySize);  // 28 bits: the format's own bound
  if (size >= 0) want = static_cast<size_t>(std::min<off64_t>(want, size - bodyStart));
  tag->bytes = id3::CopyRange(source, bodyStart, want, size, &tag->size);
  if (header.major < 4 && header.unsynchronised()) {
    tag->size = id3::UndoUnsynchronisation(tag->bytes.get(), tag->size);
  }
  id3::WalkFrames(header, tag->bytes.get(), tag->size, &tag->inflater, &tag->frames);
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

ID3::ID3(const sp<DataSource>& source, bool ignoreV1, off64_t offset) : mTag(nullptr) {
  if (!source.get()) return;
  off64_t size = -1;
  if (source->getSize(&size) != OK || size < 0) size = -1;
  mTag = ReadV2(source.get(), offset, size);
  if (!mTag && !ignoreV1) mTag = ReadV1(source.get(), size);
}

ID3::~ID3() { delete mTag; }

bool ID3::isValid() const { return mTag != nullptr; }

ID3::Version ID3::version() const { return mTag ? mTag->version : ID3_UNKNOWN; }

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
    : mParent(parent), mFrame(nullptr), mYearOnly(false) {
  const Tag* tag = parent.mTag;
  uint32_t packed = 0;
  if (!tag || !id3::PackFrameId(id, &packed)) return;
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
