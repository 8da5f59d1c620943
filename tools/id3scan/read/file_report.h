// What id3scan reports about one file, gathered from one read of it: the library's tag, the
// warnings that say why it reads as it does, the audio properties, the legacy page, and the tag
// view (every frame, the ID3v1 section) when asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "id3_parser.h"
#include "read/file_scanner.h"
#include "tag_view.h"

struct Warning {
  std::string code;     // short and stable: "tag-rejected", "frames-skipped", ...
  std::string message;  // for a person; may quote the file's bytes (escaped by each format)
};

// The MPEG audio after the tag; present only when a valid frame was found.
struct AudioSummary {
  bool present = false;
  bool hasDuration = false;  // false: a stream whose length cannot be told (a header that lies)
  uint64_t durationMs = 0;
  unsigned bitrateKbps = 0;  // average; with the duration
  unsigned sampleRate = 0;   // Hz
  unsigned channels = 0;
  std::string mode;          // "stereo", "joint-stereo", "dual-channel", "mono"
  std::string format;        // "MPEG-1 Layer III", ...
  bool vbr = false;
  bool estimated = false;    // from the file size and the first frame, not counted
  std::string encoder;       // "" when the stream does not say
  bool hasGapless = false;   // the LAME header's encoder delay and padding
  unsigned encoderDelay = 0;
  unsigned encoderPadding = 0;
  bool hasTrackGain = false;  // the LAME header's ReplayGain, in dB
  double trackGainDb = 0;
  bool hasAlbumGain = false;
  double albumGainDb = 0;
  bool hasPeak = false;
  double peak = 0;
};

// The code page legacy text (not UTF-8, not UTF-16) was read in; present only for such a tag.
struct LegacySummary {
  bool present = false;
  std::string page;         // the page's ICU name, as the code page table names it; "" unknown
  double confidence = 0;    // 0..1
  std::string runnerUp;     // "" when there is none
  std::vector<std::string> fields;  // the keys (or frame ids) whose values were converted
};

struct FileReport {
  TagView tag;                    // the nine fields and the picture, exactly as the library gives them
  std::vector<Warning> warnings;
  AudioSummary audio;
  LegacySummary legacy;
  bool hasView = false;           // view holds the file's tag view (--frames, --merge-v1)
  tagview::TagView view;
  std::vector<std::string> fromV1;  // --merge-v1: the keys filled from the ID3v1 tag
  std::vector<metadata> mergedPairs;  // --merge-v1: the library's pairs and those keys; tag.pairs

  void clear() {
    tag = TagView();
    warnings.clear();
    audio = AudioSummary();
    legacy = LegacySummary();
    hasView = false;
    tagview::ClearView(&view);  // its frames and fields kept for the next file's view
    fromV1.clear();
    mergedPairs.clear();
  }
};
