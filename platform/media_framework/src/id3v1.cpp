#include "id3v1.h"

#include <cstring>  // memcmp, strlen

#include "genre.h"

namespace android {
namespace id3 {
namespace {

void AddField(uint32_t id, const uint8_t* field, size_t width, FrameIndex* frames) {
  size_t length = 0;
  while (length < width && field[length] != 0) ++length;
  while (length > 0 && field[length - 1] == ' ') --length;
  if (length > 0) frames->push_back(Frame{id, static_cast<uint32_t>(length), field});
}

void AddText(uint32_t id, const char* text, FrameIndex* frames) {
  frames->push_back(Frame{id, static_cast<uint32_t>(std::strlen(text)), reinterpret_cast<const uint8_t*>(text)});
}

}  // namespace

bool ParseV1(const uint8_t* tag, char* trackText, FrameIndex* frames, bool* v11) {
  if (std::memcmp(tag, "TAG", 3) != 0) return false;
  AddField(PackId('T', 'I', 'T', '2'), tag + 3, 30, frames);
  AddField(PackId('T', 'P', 'E', '1'), tag + 33, 30, frames);
  AddField(PackId('T', 'A', 'L', 'B'), tag + 63, 30, frames);
  AddField(PackId('T', 'Y', 'E', 'R'), tag + 93, 4, frames);
  *v11 = tag[125] == 0 && tag[126] != 0;
  if (*v11) {
    unsigned track = tag[126];
    char* p = trackText;
    if (track >= 100) *p++ = static_cast<char>('0' + track / 100);
    if (track >= 10) *p++ = static_cast<char>('0' + track / 10 % 10);
    *p++ = static_cast<char>('0' + track % 10);
    *p = '\0';
    AddText(PackId('T', 'R', 'C', 'K'), trackText, frames);
  }
  if (const char* genre = GenreName(tag[127])) AddText(PackId('T', 'C', 'O', 'N'), genre, frames);
  return true;
}

}  // namespace id3
}  // namespace android
