// Where the audio of a file lies between its tags: ID3v2 tags at the start (a file may hold more
// than one), ID3v1, APEv2, Lyrics3v2 and footed ID3v2 tags at the end.
#pragma once

#include <cstdint>

#include "byte_source.h"

namespace mpeg_audio {

struct AudioSpan {
  uint64_t begin = 0;  // the first byte after the leading tags
  uint64_t end = 0;    // the first byte of the trailing tags; begin <= end
  bool readError = false;
};

// Steps over the ID3v2 tags that start at start (at most kMaxLeadingTags) and the trailing tags
// found from the end backwards (at most kMaxTrailingTags). A tag whose size runs past the audio
// is not a tag: it is left in the span.
AudioSpan FindAudioSpan(ByteSource* source, uint64_t start);

// The whole length of the ID3v2 tag whose 10-byte header (magic "ID3") or footer ("3DI") is at
// b, or 0 when the bytes are not one.
uint64_t Id3v2Length(const uint8_t* b, const char* magic);

constexpr int kMaxLeadingTags = 8;
constexpr int kMaxTrailingTags = 4;

}  // namespace mpeg_audio
