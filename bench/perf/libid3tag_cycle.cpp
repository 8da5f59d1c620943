// libid3tag's cycle: id3_tag_query at the start, else on the last 128 bytes; id3_tag_parse; the
// nine fields as UTF-8, the front cover (else the first picture) and the version; id3_tag_delete.
#include <id3tag.h>

#include <cstdlib>  // free
#include <cstring>  // strlen

#include "cycle.h"

namespace id3perf {
namespace {

// libid3tag presents every tag (ID3v1 included) with ID3v2.4 frame ids: the year is TDRC.
constexpr const char* kFrameIds[9] = {"TALB", "TPE1", "TPE2", "TCOM", "TCON",
                                      "TIT2", "TDRC", "TRCK", "TPOS"};
constexpr size_t kV1Size = 128;

// APIC fields: text encoding, MIME type, picture type, description, picture data.
constexpr unsigned kApicMime = 1;
constexpr unsigned kApicType = 2;
constexpr unsigned kApicData = 4;
constexpr long kFrontCover = 3;

void ReadText(const id3_tag* tag, CycleResult* result) {
  for (const char* id : kFrameIds) {
    id3_frame* frame = id3_tag_findframe(tag, id, 0);
    if (!frame) continue;
    const id3_field* list = id3_frame_field(frame, 1);
    if (!list || id3_field_getnstrings(list) == 0) continue;
    size_t bytes = 0;
    for (unsigned i = 0; i < id3_field_getnstrings(list); ++i) {
      id3_utf8_t* utf8 = id3_ucs4_utf8duplicate(id3_field_getstrings(list, i));
      if (!utf8) continue;
      bytes += std::strlen(reinterpret_cast<const char*>(utf8));
      std::free(utf8);
    }
    ++result->fields;
    result->textBytes += bytes;
  }
}

void ReadPicture(const id3_tag* tag, CycleResult* result) {
  id3_frame* cover = nullptr;
  for (unsigned i = 0;; ++i) {
    id3_frame* frame = id3_tag_findframe(tag, "APIC", i);
    if (!frame) break;
    if (!cover) cover = frame;
    if (id3_field_getint(id3_frame_field(frame, kApicType)) == kFrontCover) {
      cover = frame;
      break;
    }
  }
  if (!cover) return;
  id3_length_t length = 0;
  const id3_byte_t* bytes = id3_field_getbinarydata(id3_frame_field(cover, kApicData), &length);
  if (!bytes) return;
  result->pictureBytes = length;
  result->pictureByte = length ? bytes[0] : 0;
  const id3_latin1_t* mime = id3_field_getlatin1(id3_frame_field(cover, kApicMime));
  result->mimeBytes = mime ? std::strlen(reinterpret_cast<const char*>(mime)) : 0;
}

}  // namespace

CycleResult Id3TagCycle(const uint8_t* data, size_t size) {
  CycleResult result;
  id3_tag* tag = Id3TagParse(data, size);
  if (!tag) return result;
  ReadText(tag, &result);
  Id3TagPictureAndVersion(tag, &result);
  id3_tag_delete(tag);
  return result;
}

id3_tag* Id3TagParse(const uint8_t* data, size_t size) {
  const id3_byte_t* start = data;
  long tagSize = id3_tag_query(data, size);
  if (tagSize <= 0 && size >= kV1Size) {
    start = data + size - kV1Size;
    tagSize = id3_tag_query(start, kV1Size);
  }
  if (tagSize <= 0) return nullptr;
  return id3_tag_parse(start, static_cast<id3_length_t>(tagSize));
}

void Id3TagPictureAndVersion(const id3_tag* tag, CycleResult* result) {
  ReadPicture(tag, result);
  // ID3v2.2-2.4 as 3-5; libid3tag does not tell ID3v1.1 from ID3v1, so every ID3v1 tag is 1.
  const unsigned major = ID3_TAG_VERSION_MAJOR(id3_tag_version(tag));
  result->version = major >= 2 ? static_cast<int>(major) + 1 : 1;
}

}  // namespace id3perf
