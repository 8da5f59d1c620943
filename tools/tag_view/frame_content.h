// Decoding the fields of one frame's content into a FrameView.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tag_view.h"

namespace android {
class ID3;
}  // namespace android

namespace tagview {

// Sub-frames of CHAP and CTOC are read this many levels deep: a chapter's own frames, and no
// chapters inside those, so that nesting cannot multiply the work.
constexpr int kMaxFrameDepth = 1;

// The list values (text frames' values, table-of-contents child ids) one view holds in all; a
// frame whose values pass it keeps those before and is marked. Values are small objects, and a
// compressed frame of "a\0a\0..." holds millions, so that, unbounded, a few kilobytes of file would
// make a view of a gigabyte.
constexpr size_t kMaxListValues = 65536;

// Fills out->fields (and out->subFrames, out->fault) from the content of a frame of `out->id` in
// the tag `tag` read (whose decompression bounds its sub-frames share), data[0, size), as the reader decoded it. Texts in ISO-8859-1 stay raw and
// are marked so. `depth` is 0 for the tag's own frames. List values are taken from *valuesLeft,
// what the view may still hold of kMaxListValues.
// Fields already in *out (a frame taken from spares) are written again, those left over dropped.
void DecodeFrameContent(android::ID3& tag, const uint8_t* data, size_t size, int depth, size_t* valuesLeft,
                        FrameView* out, ViewSpares* spares = nullptr);  // spares: for sub-frames

// Every frame `tag` holds, in tag order, decoded.
void DecodeFrames(android::ID3& tag, int depth, size_t* valuesLeft, std::vector<FrameView>* out,
                  ViewSpares* spares = nullptr);

// Empties *frames, keeping the frames (with their fields and the room of their lists) in *spares,
// up to its bound.
void SpareFrames(std::vector<FrameView>* frames, ViewSpares* spares);

}  // namespace tagview
