// The media framework's ID3 reader: ID3v1, ID3v1.1, ID3v2.2, ID3v2.3 and ID3v2.4 tags.
#pragma once

#include <cstdint>

#include "media_framework/data_source.h"
#include "utils/string8.h"

namespace android {

namespace id3 {
struct Frame;  // the reader's record of one frame
}  // namespace id3

class ID3 {
 public:
  enum Version {
    ID3_UNKNOWN = 0,  // no valid tag
    ID3_V1 = 1,
    ID3_V1_1 = 2,
    ID3_V2_2 = 3,
    ID3_V2_3 = 4,
    ID3_V2_4 = 5,
  };

  // Reads the tag at `offset` of the source (ID3v2), or, unless `ignoreV1`, an ID3v1 tag in its last
  // 128 bytes when there is no valid ID3v2 tag. Everything the answers need is read here: the reader
  // never touches the source after the constructor returns.
  ID3(const sp<DataSource>& source, bool ignoreV1 = false, off64_t offset = 0);
  ~ID3();

  bool isValid() const;
  Version version() const;

  // Returns the picture's first byte, or null when the tag has none; writes its size in bytes to
  // *length (0 when none) and its MIME type to *mime ("" when unknown). The bytes belong to the
  // reader and stay valid until it is destroyed.
  const void* getAlbumArt(unsigned int* length, String8* mime) const;

  // Stands on the first readable frame of the given id (three characters for ID3v2.2, four for
  // ID3v2.3/2.4 and ID3v1), if the tag holds one.
  class Iterator {
   public:
    Iterator(const ID3& parent, const char* id);
    ~Iterator();

    // True when the tag holds no readable frame of the id.
    bool done() const;

    // Writes the frame's text to *text: UTF-8 for UTF-16/UTF-8 frames, the raw bytes for ISO-8859-1
    // frames and ID3v1 fields, list values joined with " / ". `unused` is ignored (may be null).
    void getString(String8* text, String8* unused = nullptr) const;

   private:
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    const ID3& mParent;
    const id3::Frame* mFrame;  // the frame stood on, or null when done
    bool mYearOnly;      // "TDRC" standing in for "TYER": only its year is the text
  };

 private:
  ID3(const ID3&) = delete;
  ID3& operator=(const ID3&) = delete;

  struct Tag;  // the parsed tag: owned copy of the bytes, frame index, picture
  Tag* mTag;   // null when there is no valid tag

  // The tag found in the source, or null; `size` is the source's length, negative when unknown.
  static Tag* ReadV2(DataSource* source, off64_t offset, off64_t size);
  static Tag* ReadV1(DataSource* source, off64_t size);
};

}  // namespace android
