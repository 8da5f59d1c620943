// ID3v1 and ID3v1.1: the 128-byte tag at the end of a file.
//
//   "TAG" title[30] artist[30] album[30] year[4] comment[30] genre[1]
//   ID3v1.1: comment[28] 0x00 track[1]
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame.h"

namespace android {
namespace id3 {

// Indexes the fields of the ID3v1 tag tag[0, 128) as the ID3v2.3 frames that hold them: "TIT2",
// "TPE1", "TALB", "TYER", "TRCK" (ID3v1.1 only; its decimal text goes to `trackText`, which must
// live as long as the index) and "TCON" (the genre's name). The other fields point
// into `tag`, as raw bytes up to the first NUL with trailing spaces trimmed; empty fields are left
// out. False when the bytes do not start with "TAG"; writes whether the tag is ID3v1.1.
constexpr size_t kV1TrackTextSize = 4;  // "255" and its NUL
bool ParseV1(const uint8_t* tag, char (&trackText)[kV1TrackTextSize], FrameIndex* frames, bool* v11);

}  // namespace id3
}  // namespace android
