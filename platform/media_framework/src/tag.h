// The reader's parsed tag: everything its answers need, owned by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frame.h"
#include "inflate.h"
#include "media_framework/id3.h"
#include "picture.h"

namespace android {

struct ID3::Tag {
  Version version = ID3_UNKNOWN;
  // The tag's bytes, copied once from the source: the ID3v2 body after the header (unsynchronised
  // in place), or the 128 bytes of the ID3v1 tag. Frames and the picture point into it.
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  id3::Inflater inflater;  // owns the decompressed frames
  id3::FrameIndex frames;
  id3::Picture picture;
  char v1Track[4] = {};  // ID3v1.1 track number as text
};

}  // namespace android
