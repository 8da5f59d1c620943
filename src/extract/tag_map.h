// The text frames the parser reports, and the keys it reports them under.
#pragma once

#include <cstddef>

namespace id3p {

struct TagMapRow {
  const char* key;     // name handed to callers
  const char* first;   // frame id tried first
  const char* second;  // frame id tried when the first is absent
};

// Nine rows, in the order pairs are added. Each names a frame by its ID3v2.3/2.4 id and its ID3v2.2
// id; the year, track and disc rows try the three-letter id first.
extern const TagMapRow kTagMap[9];

}  // namespace id3p
