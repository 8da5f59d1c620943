// The walk over an ID3v2 tag's frames, which builds the frame index.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_reader.h"
#include "frame.h"
#include "inflate.h"
#include "media_framework/id3.h"
#include "tag_header.h"

namespace android {
namespace id3 {

// Indexes, in tag order, every readable frame with content of the tag body body[0, size): the
// bytes after the header, with ID3v2.2/2.3 tag-level unsynchronisation already undone. Skips the
// extended header; undoes ID3v2.4 frame unsynchronisation in place (so `body` is the reader's own
// copy); inflates compressed frames through `inflater`. The walk ends at padding, at a frame cut
// off by the end of the body, at `maxFrames` frames, or at an id of characters other than A-Z
// and 0-9 whose size does not lead exactly to a frame id, padding or the end (when it does, the
// frame is stepped over). In ID3v2.3/2.4 tags a NUL-padded ID3v2.2 id is indexed as the ID3v2.3
// id it stands for. Frames that are encrypted, fail to inflate, or have no content once the fields
// their flags add are skipped are left out of the index. Counts each frame left out, and the one
// that ended the walk early, by reason in diagnostics->skipped.
void WalkFrames(const TagHeader& header, uint8_t* body, size_t size, Inflater* inflater, size_t maxFrames,
                FrameIndex* frames, ID3::Diagnostics* diagnostics);

// Some writers store ID3v2.4 frame sizes as plain big-endian integers, as ID3v2.3 does. Given the
// size field's raw value and the bytes after the frame header, returns the size to use: the
// synchsafe reading, unless it lands on no plausible next frame (a frame id, padding or the end)
// while the plain reading does.
uint32_t V24FrameSize(uint32_t raw, const ByteReader& afterHeader);

}  // namespace id3
}  // namespace android
