// ID3v2 tag size from a file's first ten bytes.
#include "id3_parser.h"

#include <cstring>  // memcmp

namespace {

constexpr unsigned int kHeaderLength = 10;
// Largest size field taken as it stands: a caller reads at most this much (plus the header) before
// parsing; the text frames of a tag with a larger picture lie well inside it.
constexpr long long kMaxProbedSize = 0x300000;

}  // namespace

//   byte  0 1 2   3     4        5      6 7 8 9
//         I D 3   major revision flags  size: four 7-bit groups, most significant first
long long ID3ParserGetV2Size(void* /*handle*/, unsigned char const* buffer, unsigned int length) {
  if (length < kHeaderLength) return 0;
  if (std::memcmp(buffer, "ID3", 3) != 0) return 0;
  long long size = (static_cast<long long>(buffer[6] & 0x7f) << 21) |
                   (static_cast<long long>(buffer[7] & 0x7f) << 14) |
                   (static_cast<long long>(buffer[8] & 0x7f) << 7) | static_cast<long long>(buffer[9] & 0x7f);
  if (size >= kMaxProbedSize) size = kMaxProbedSize;
  return size + kHeaderLength;
}
