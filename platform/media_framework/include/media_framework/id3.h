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

  // What else a read may do, beside the platform's own reading: bits of the `extras` argument.
  enum ReadExtra : uint32_t {
    // With a valid ID3v2 tag and a source of known size, also read an ID3v1 tag in the last 128
    // bytes, kept apart (id3v1Beside) and never merged. Costs one more read of 128 bytes.
    kReadV1Beside = 1u << 0,
  };

  // Reads the tag at `offset` of the source (ID3v2), or, unless `ignoreV1`, an ID3v1 tag in its last
  // 128 bytes when there is no valid ID3v2 tag. Everything the answers need is read here: the reader
  // never touches the source after the constructor returns.
  ID3(const sp<DataSource>& source, bool ignoreV1 = false, off64_t offset = 0);
  // The same, with the ReadExtra bits in `extras`.
  ID3(const sp<DataSource>& source, bool ignoreV1, off64_t offset, uint32_t extras);
  ~ID3();

  bool isValid() const;
  Version version() const;

  // Why frames were stepped over: the reasons Diagnostics counts.
  enum SkipReason {
    kSkipBadId,             // an id of other characters than A-Z and 0-9
    kSkipPastTag,           // a frame, or its header, that runs past the tag's declared end
    kSkipCutOff,            // a frame cut off by the end of the source (the tag is truncated)
    kSkipEncrypted,         // encrypted: the reader has no key
    kSkipUndecompressable,  // a zlib stream that is corrupt, truncated or inflates past the bound
    kSkipEmpty,             // no content (size 0, or nothing after the fields its flags add)
    kSkipCutFlagFields,     // shorter than the fields its flags add (group byte, data length)
    kSkipBadExtendedHeader, // an extended header that runs past the tag: no frame could be read
    kSkipTooMany,           // frames past the reader's frame cap (counted as one)
    kSkipReasonCount
  };

  // What the read found besides the frames, so that a caller can say why it read what it read. It
  // holds counts and static texts only: nothing in it grows with the input.
  struct Diagnostics {
    // Why the ID3v2 tag at the offset was refused, when the source holds "ID3" there: a short stable
    // code ("bad-version", "bad-revision", "size-not-synchsafe", "v22-compression", "short-header")
    // and a sentence, both static text; both null when no tag was refused.
    const char* rejectCode = nullptr;
    const char* rejectMessage = nullptr;
    // Frames stepped over, per reason. Frames after one that ends the walk (a bad id whose size
    // leads nowhere, a frame past the tag's end) are not seen, so not counted.
    uint32_t skipped[kSkipReasonCount] = {};
    // Their total.
    uint32_t framesSkipped() const {
      uint32_t total = 0;
      for (uint32_t count : skipped) total += count;
      return total;
    }
    // The tag header declared more bytes than the source holds: the tag is cut short.
    bool truncated = false;
    uint32_t declaredSize = 0;  // the tag body's size as declared (ID3v2 only)
    uint32_t readSize = 0;      // the bytes of it the source held
    // An ID3v1 tag was found beside the ID3v2 one (only looked for with kReadV1Beside).
    bool v1Present = false;
  };

  // The diagnostics of the read this reader made; valid as long as the reader.
  const Diagnostics& diagnostics() const;

  // Short stable code ("bad-id", "past-tag", ...) and a sentence for a skip reason; static text.
  static const char* SkipReasonCode(SkipReason reason);
  static const char* SkipReasonMessage(SkipReason reason);

  // Reads frames embedded in a frame's content (CHAP and CTOC carry sub-frames after their own
  // fields), laid out as this tag's frames, into a reader of their own: its Iterator walks them as
  // a tag's frames and its diagnostics() counts what it stepped over. Null when this reader holds no
  // ID3v2 tag. The caller owns the result (delete it) and must delete it before this reader: it
  // copies `data`, but its decompressed frames are kept here, within this tag's decompression
  // bounds, so that embedded frames cannot multiply them; and every embedded read of this tag
  // indexes as many frames in all as the tag itself may hold, the rest counted as too many. Not
  // const for that reason. A reader of embedded frames reads its own embedded frames within the
  // same bounds, the outermost tag's, and must likewise be deleted before that tag's reader.
  ID3* readEmbeddedFrames(const uint8_t* data, size_t size);

  // The ID3v1 tag found beside the ID3v2 tag (read with kReadV1Beside), as a reader of its own, or
  // null. It belongs to this reader and lives as long as it.
  const ID3* id3v1Beside() const;

  // Returns the picture's first byte, or null when the tag has none; writes its size in bytes to
  // *length (0 when none) and its MIME type to *mime ("" when unknown). The bytes belong to the
  // reader and stay valid until it is destroyed.
  const void* getAlbumArt(unsigned int* length, String8* mime) const;

  // Stands on the first readable frame of the given id (three characters for ID3v2.2, four for
  // ID3v2.3/2.4 and ID3v1), if the tag holds one. With a null id it stands on the tag's first
  // readable frame, whatever its id, and next() walks every readable frame in tag order.
  class Iterator {
   public:
    Iterator(const ID3& parent, const char* id);
    ~Iterator();

    // True when the tag holds no readable frame of the id (or, with a null id, no more frames).
    bool done() const;

    // Moves to the next readable frame of the same id (any id, for an iterator made with a null
    // id); done() afterwards when there is none. Does nothing once done.
    void next();

    // Writes the id of the frame stood on (three characters in ID3v2.2 tags, four otherwise; a
    // NUL-padded ID3v2.2 id of an ID3v2.3/2.4 tag as the ID3v2.3 id it stands for); empty when done.
    void getID(String8* id) const;

    // Returns the frame's content as the reader decoded it (unsynchronisation undone, the fields
    // its flags add skipped, decompressed) and writes its size to *length; null and 0 when done.
    // For ID3v1 fields: the field's raw text (the genre and track as text). The bytes belong to the
    // reader and stay valid until it is destroyed.
    const uint8_t* getData(size_t* length) const;

    // Writes the frame's text to *text: UTF-8 for UTF-16/UTF-8 frames, the raw bytes for ISO-8859-1
    // frames and ID3v1 fields, list values joined with " / ". `unused` is ignored (may be null).
    void getString(String8* text, String8* unused = nullptr) const;

   private:
    Iterator(const Iterator&) = delete;
    Iterator& operator=(const Iterator&) = delete;

    const ID3& mParent;
    const id3::Frame* mFrame;  // the frame stood on, or null when done
    bool mYearOnly;      // "TDRC" standing in for "TYER": only its year is the text
    bool mEveryFrame;    // made with a null id: next() walks every frame, not those of one id
  };

 private:
  ID3();
  ID3(const ID3&) = delete;
  ID3& operator=(const ID3&) = delete;

  struct Tag;  // the parsed tag: owned copy of the bytes, frame index, picture
  Tag* mTag;   // null when there is no valid tag
  Diagnostics mDiagnostics;
  ID3* mV1Beside;  // with kReadV1Beside: the ID3v1 tag beside the ID3v2 one, or null

  // The tag found in the source, or null; `size` is the source's length, negative when unknown.
  // Writes what it saw to *diagnostics.
  static Tag* ReadV2(DataSource* source, off64_t offset, off64_t size, Diagnostics* diagnostics);
  static Tag* ReadV1(DataSource* source, off64_t size);
};

}  // namespace android
