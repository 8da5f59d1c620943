// The parse pass behind both parse entry points.
#pragma once

#include <cstdint>

namespace id3p {

struct ID3ParserContext;

// Replaces the handle's reader with one built over buffer[0, length) and records its validity; for a
// valid tag adds the text of each frame of the frame table to the handle's detector and converts the
// detector's values. Returns 1 for a valid tag, else 0 (the pairs are then left as they were).
// `ignoreV1` limits the reader to an ID3v2 tag. The buffer is read during the call only.
int ParseData(ID3ParserContext* context, const uint8_t* buffer, uint32_t length, bool ignoreV1);

}  // namespace id3p
