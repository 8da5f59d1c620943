// --frames: every frame of the tag view in tag order, and the ID3v1 section, in text and JSON.
#pragma once

#include <string>

#include "tag_view.h"

// Text rows under a file's block:
//     frame        TXXX (22 bytes): description: replaygain_track_gain; values: -6.5 dB
//       frame      TIT2 (8 bytes): values: Intro        (a CHAP's own frames, one step in)
//     id3v1        ID3v1.1: title: Blue Monday; artist: New Order
// Everything from the file is passed through AppendPrintable.
void AppendTextFrames(std::string* out, const tagview::TagView& view);

// JSON members after the others: ,"frames":[{"id":"COMM","size":12,"language":"eng",...}],
// "id3v1":{"version":"ID3v1.1","fields":{"title":...}} or null. A frame's fields are its decoded
// contents (a number, a string, or an array for values); "sub_frames" for CHAP and CTOC, "fault"
// when its content lies.
void AppendJsonFrames(std::string* out, const tagview::TagView& view);
