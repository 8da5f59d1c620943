// The reader's parsed tag: everything its answers need, owned by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame.h"
#include "id3v1.h"
#include "inflate.h"
#include "reader_limits.h"
#include "media_framework/id3.h"
#include "picture.h"

namespace android {

struct ID3::Tag {
  Version version = ID3_UNKNOWN;
  off64_t end = 0;  // ID3v2: the source offset just past the tag as declared (its footer included)
  // The ID3v2 body after the header, copied once from the source (unsynchronised in place). Frames
  // and the picture point into it.
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  id3::Inflater inflater;  // owns the decompressed frames
  // The tag whose bounds this one's frames are read within: itself, or for embedded frames (at any
  // depth) the outermost tag, so that nesting cannot renew them. Its inflater decompresses them,
  // and every embedded read of it indexes at most kMaxFrameCount frames in all.
  Tag* root = this;
  size_t embeddedFrames = 0;  // the frames embedded reads of this tag have indexed, when it is a root
  id3::FrameIndex frames;
  id3::Picture picture;
  // An ID3v1 tag: its 128 bytes, kept here since they are few, and the ID3v1.1 track as text.
  uint8_t v1Bytes[id3::kV1TagSize];  // written by the ID3v1 read before any use
  char v1Track[id3::kV1TrackTextSize] = {};
};

}  // namespace android
