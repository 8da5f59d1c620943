// ID3v1 and ID3v1.1 tags.
#include <algorithm>

#include "tag_builder.h"

namespace id3test {
namespace {

// Cuts text longer than the field and leaves the rest of a shorter one zero; text that fills the
// field gets no terminator. The field must lie inside the tag.
void PutField(Bytes* tag, size_t offset, size_t width, const std::string& text) {
  std::copy_n(text.begin(), std::min(width, text.size()), tag->begin() + static_cast<ptrdiff_t>(offset));
}

}  // namespace

Bytes MakeV1(const std::string& title, const std::string& artist, const std::string& album,
             const std::string& year, const std::string& comment, int track, uint8_t genre) {
  Bytes tag(128, 0);
  PutField(&tag, 0, 3, "TAG");
  PutField(&tag, 3, 30, title);
  PutField(&tag, 33, 30, artist);
  PutField(&tag, 63, 30, album);
  PutField(&tag, 93, 4, year);
  // A track from 1 to 255 takes the comment's last two bytes, a zero and the number; other values
  // give plain ID3v1.
  const bool v11 = track > 0 && track <= 255;
  PutField(&tag, 97, v11 ? 28 : 30, comment);
  if (v11) {
    tag[125] = 0;
    tag[126] = static_cast<uint8_t>(track);
  }
  tag[127] = genre;
  return tag;
}

}  // namespace id3test
