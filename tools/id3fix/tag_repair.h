// What id3fix changes in one file's tags: the survey of its legacy text, the new tag bytes for a
// code page, and the check of those bytes once written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "page_judge.h"
#include "tag_frames.h"

namespace id3fix {

constexpr size_t kId3v1Size = 128;
// Padding given to a tag that has to grow, so that the next edit of any tagger fits.
constexpr size_t kGrowPadding = 1024;

// One frame whose encoding-0 texts may be converted.
struct TextFrame {
  size_t frame;      // index in ParsedTag::frames, or in the ID3v1 fields' order for ID3v1
  std::string id;
  std::string data;  // encoding byte and what follows, unsynchronisation and group byte removed
  int group = -1;    // the frame's group byte, or -1
  bool legacy;       // holds a text with a byte above 0x7F that is not UTF-8
};

// A file's tags as far as id3fix is concerned.
struct Survey {
  enum Kind {
    kNoLegacy,  // nothing to convert
    kLegacyV2,  // legacy text in the ID3v2 tag
    kLegacyV1,  // no ID3v2 tag; legacy text in the ID3v1 tag
    kRefused,   // a tag that cannot be rewritten faithfully; `reason`
  } kind = kNoLegacy;
  std::string reason;
  ParsedTag tag;       // kLegacyV2
  std::vector<TextFrame> frames;  // the convertible frames of encoding 0 (kLegacyV2) / ID3v1 fields
  uint64_t headSize = 0;  // bytes of the file the new tag replaces (the old ID3v2 tag, or 0)
  bool hasV1 = false;

  // The sample for the detector: the legacy texts, then the other non-empty texts of encoding 0.
  std::vector<std::string> sample() const;
};

// Surveys a file of `fileSize` bytes from its first bytes head[0, headSize) (the whole ID3v2 tag when
// there is one) and its last 128 bytes (`tail`, empty when the file is shorter).
Survey SurveyTags(const uint8_t* head, size_t headSize, uint64_t fileSize, std::string_view tail);

struct FrameChange {
  std::string id;
  std::string before;  // as a reader that trusts the encoding byte shows it
  std::string after;
};

struct Repair {
  std::vector<uint8_t> head;  // the new ID3v2 tag
  uint64_t replaced = 0;      // bytes at the start of the old file it replaces
  bool dropV1 = false;        // the old file's last 128 bytes (its ID3v1 tag) go
  std::vector<FrameChange> changes;
  // For the check: the UTF-8 texts each converted frame must read as, in order.
  std::vector<std::vector<std::string>> texts;
};

// Builds the new tag with every legacy text read in `page`. False with a reason when a frame to
// convert cannot be rewritten faithfully (compressed, encrypted, read-only, flags not understood).
// Without `buildHead` (a dry run) repair->head stays empty: only the changes and texts are made,
// and the sizes the tag would have are checked as building it checks them.
bool BuildRepair(const Survey& survey, const char* page, bool removeV1, const PageJudge& judge, Repair* repair,
                 std::string* reason, bool buildHead = true);

// Checks the new tag as written, head[0, size): it parses, with this tool's reading and the
// library's; converted frames read as intended; every other frame, and the extended header, are
// the old bytes, in order. False with a reason.
bool CheckRepair(const Survey& survey, const Repair& repair, const uint8_t* head, size_t size, std::string* reason);

// A piece of text as shown: joined non-empty texts of a frame with " / ".
std::string JoinShown(const std::vector<std::string>& texts);

}  // namespace id3fix
