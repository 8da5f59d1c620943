// The ID3 reader's text decoding, for callers that read the fields of a frame's content themselves
// (descriptions, comments, lists): the same decoding getString uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace android {
namespace id3 {

// Replaces *out with `size` bytes of ID3v2 text in `encoding` (0 ISO-8859-1, handed out as the
// bytes stand, since in practice it is any legacy code page; 1 UTF-16 with a byte-order mark per
// value, little-endian without one; 2 UTF-16BE; 3 UTF-8) decoded to UTF-8, every NUL kept as one
// '\0' and U+FFFD for each undecodable unit. False, with *out empty, for an unknown encoding.
bool DecodeFrameText(uint8_t encoding, const uint8_t* data, size_t size, std::string* out);

// One genre value of a "TCON"/"TCO" frame resolved as getString resolves it: "(17)" and "17" give
// "Rock", a refinement after references wins, numbers outside the list stay as written. `v24`
// also resolves the bare ID3v2.4 keywords "RX" and "CR".
std::string ResolveGenreValue(std::string_view value, bool v24);

// The text getString gives for a "TDRC" timestamp standing in for "TYER", from the timestamp's text:
// its first four characters when they are four ASCII digits, else the whole text, so that no part of
// a word ("Mar " of "Mar 15 1998") passes for a year. Points into `text`.
std::string_view TimestampYear(std::string_view text);

}  // namespace id3
}  // namespace android
