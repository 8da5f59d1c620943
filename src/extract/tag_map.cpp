/*
 * Supplies the fixed table ParseData walks to find and label frames.
 */
#include "tag_map.h"

namespace id3p {

// Each row adds at most one pair: TYER is tried only without TYE.
const TagMapRow kTagMap[9] = {
    {"album", "TALB", "TAL"},
    {"artist", "TPE1", "TP1"},
    {"albumartist", "TPE2", "TP2"},
    {"composer", "TCOM", "TCM"},
    {"genre", "TCON", "TCO"},
    {"title", "TIT2", "TT2"},
    {"year", "TYE", "TYER"},
    {"tracknumber", "TRK", "TRCK"},
    {"discnumber", "TPA", "TPOS"},
};

}  // namespace id3p
