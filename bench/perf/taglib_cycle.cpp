// TagLib's cycle: the caller's bytes as a ByteVectorStream, read as an MPEG file without audio
// properties; the nine fields as UTF-8, the front cover (else the first picture) and the version.
#include <attachedpictureframe.h>
#include <id3v1tag.h>
#include <id3v2frame.h>
#include <id3v2header.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tbytevector.h>
#include <tbytevectorstream.h>
#include <tstring.h>

#include <string>

#include "cycle.h"

namespace id3perf {
namespace {

// TagLib reads every ID3v2 tag as ID3v2.4, so the year is TDRC whatever the file holds.
constexpr const char* kFrameIds[9] = {"TALB", "TPE1", "TPE2", "TCOM", "TCON",
                                      "TIT2", "TDRC", "TRCK", "TPOS"};

void AddText(CycleResult* result, const TagLib::String& text) {
  if (text.isEmpty()) return;
  const std::string utf8 = text.to8Bit(true);
  ++result->fields;
  result->textBytes += utf8.size();
}

void ReadV2(const TagLib::ID3v2::Tag& tag, CycleResult* result) {
  for (const char* id : kFrameIds) {
    const TagLib::ID3v2::FrameList& frames = tag.frameList(id);
    if (!frames.isEmpty()) AddText(result, frames.front()->toString());
  }
  const TagLib::ID3v2::AttachedPictureFrame* cover = nullptr;
  for (const TagLib::ID3v2::Frame* frame : tag.frameList("APIC")) {
    const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    if (!picture) continue;
    if (!cover) cover = picture;
    if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover) {
      cover = picture;
      break;
    }
  }
  if (cover) {
    const TagLib::ByteVector bytes = cover->picture();  // shared with the frame, not copied
    result->pictureBytes = bytes.size();
    result->pictureByte = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
    result->mimeBytes = cover->mimeType().to8Bit(true).size();
  }
  result->version = static_cast<int>(tag.header()->majorVersion()) + 1;  // 2.2 -> 3 ... 2.4 -> 5
}

void ReadV1(const TagLib::ID3v1::Tag& tag, CycleResult* result) {
  AddText(result, tag.album());
  AddText(result, tag.artist());
  AddText(result, tag.genre());
  AddText(result, tag.title());
  if (tag.year()) AddText(result, TagLib::String::number(static_cast<int>(tag.year())));
  if (tag.track()) AddText(result, TagLib::String::number(static_cast<int>(tag.track())));
  result->version = tag.track() ? 2 : 1;
}

}  // namespace

CycleResult TagLibCycle(const uint8_t* data, size_t size) {
  CycleResult result;
  const TagLib::ByteVector bytes(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
  TagLib::ByteVectorStream stream(bytes);
  TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), /*readProperties=*/false);
  if (file.hasID3v2Tag()) {
    ReadV2(*file.ID3v2Tag(), &result);
  } else if (file.hasID3v1Tag()) {
    ReadV1(*file.ID3v1Tag(), &result);
  }
  return result;
}

}  // namespace id3perf
