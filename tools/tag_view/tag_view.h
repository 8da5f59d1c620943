// A structured view of a whole ID3 tag, for tools that show more than the nine fields: the version,
// warnings that say why the tag was read as it was, every frame in tag order with its content
// decoded for the kinds people read, the nine common fields, and the ID3v1 tag as its own section.
//
// It is built on the platform reader (android::ID3) and its text decoding: the reader walks the
// frames; this view only decodes the fields inside each frame's content, through a bounded cursor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace android {
class ID3;
}  // namespace android

namespace tagview {

// One decoded field of a frame's content: a number, or one or more text values (UTF-8).
struct Field {
  std::string name;
  bool isNumber = false;
  uint64_t number = 0;
  std::vector<std::string> texts;
  bool list = false;  // shown as a list even with one value (the values of a text frame)
  // Per text value: true while it holds the raw bytes of ISO-8859-1 (in practice legacy) text,
  // which ViewTag converts with the tag's detected code page.
  std::vector<bool> raw;
};

struct FrameView {
  std::string id;             // as the reader gives it: three characters in ID3v2.2 tags
  uint32_t size = 0;          // content bytes as the reader decoded them
  std::vector<Field> fields;  // empty for kinds not decoded
  std::vector<FrameView> subFrames;  // CHAP and CTOC: their embedded frames
  // Why the content could not be read whole ("description has no terminator", ...); the fields
  // before the fault stand. Empty for a sound frame.
  std::string fault;
};

// Frames of an earlier view with their fields, kept with the room their lists had, for the next
// view built in the same TagView to take and write again instead of allocating its lists anew (a
// scanner builds one view per file into the same TagView). At most kMaxSpareFrames are kept.
struct ViewSpares {
  static constexpr size_t kMaxSpareFrames = 64;
  std::vector<FrameView> frames;
  std::string text;  // room to decode a text in before it is split into values
};

struct Warning {
  std::string code;  // stable: tag-rejected, tag-truncated, frames-skipped, frame-malformed,
                     // v1-ignored, legacy-text
  std::string message;
};

// One of the nine fields the library reads (album, artist, albumartist, composer, genre, title,
// year, tracknumber, discnumber), converted as the library converts it.
struct CommonField {
  const char* key;  // static text
  std::string value;
  bool fromV1 = false;  // filled from the ID3v1 tag by MergeV1
};

struct V1View {
  bool present = false;
  int version = 0;  // android::ID3::ID3_V1 or ID3_V1_1
  std::vector<CommonField> fields;  // title, artist, album, year, tracknumber, genre: those present
};

struct TagView {
  int version = 0;  // android::ID3::Version
  std::vector<Warning> warnings;
  std::vector<FrameView> frames;    // ID3v2 frames in tag order (none for an ID3v1 tag)
  std::vector<CommonField> common;  // the nine fields the tag has, in the library's order
  // For an ID3v2 tag with legacy text, the texts of `common` as read, before the whole tag's
  // conversion (for a reader of the nine fields alone, which converts them on their own); empty
  // when the texts of `common` are as read.
  std::vector<std::string> commonAsRead;
  V1View v1;                        // the ID3v1 tag read beside the ID3v2 one, or the tag itself
  // The ID3v2 tag's legacy texts (neither ASCII nor UTF-8) as they were before conversion: the
  // sample the code page was detected from, for tools that weigh the pages themselves; and the
  // keys of the common fields and ids of the frames they came from, each once, in tag order.
  std::vector<std::string> legacyTexts;
  std::vector<std::string> legacySources;
  ViewSpares spares;  // not part of the view: room kept from the view built here before
};

// Builds the view of what `id3` read. For the ID3v1 section and the v1-ignored warning, construct
// the reader with android::ID3::kReadV1Beside. Not const: chapters' sub-frames are read through
// the reader, within its decompression bounds. Every text of the result is valid UTF-8: the
// tag's ISO-8859-1 text (frames and common fields together) is converted with one code page,
// detected from all of it; the ID3v1 tag's with its own.
TagView ViewTag(android::ID3& id3);
// The same, built into *view in place of what it held, whose frames and fields are reused.
void ViewTag(android::ID3& id3, TagView* view);

// Empties *view as a new one, keeping its frames and fields in its spares.
void ClearView(TagView* view);

// Fills the common fields the ID3v2 tag lacks from its ID3v1 section, marked fromV1, keeping the
// library's order. Does nothing for a tag without both. Returns how many fields it filled.
size_t MergeV1(TagView* view);

// "ID3v2.3", "ID3v1.1", ...; "none" for no tag.
const char* VersionName(int version);

}  // namespace tagview
