#include "id3v1.h"

#include <cstring>  // memcmp, strlen

#include "byte_reader.h"
#include "genre.h"
#include "reader_limits.h"
#include "utf8/byte_writer.h"

namespace android {
namespace id3 {
namespace {

// Widths of the fields after "TAG".
constexpr size_t kTextField = 30;
constexpr size_t kYearField = 4;
constexpr size_t kCommentField = 30;

// Indexes a text field as the frame `id` unless it is empty once cut at its first NUL and trailing
// spaces are trimmed. The frame points into the field.
void AddField(uint32_t id, const ByteReader& field, FrameIndex* frames) {
  const uint8_t* text = field.current();
  size_t length = 0;
  while (length < field.remaining() && text[length] != 0) ++length;
  while (length > 0 && text[length - 1] == ' ') --length;
  if (length > 0) frames->push_back(Frame{id, static_cast<uint32_t>(length), text});
}

void AddText(uint32_t id, const char* text, FrameIndex* frames) {
  frames->push_back(Frame{id, static_cast<uint32_t>(std::strlen(text)), reinterpret_cast<const uint8_t*>(text)});
}

}  // namespace

bool ParseV1(const uint8_t* tag, char (&trackText)[kV1TrackTextSize], FrameIndex* frames, bool* v11) {
  ByteReader reader(tag, kV1TagSize);
  ByteReader magic, title, artist, album, year, comment;
  uint8_t genre = 0;
  if (!reader.split(3, &magic) || std::memcmp(magic.current(), "TAG", 3) != 0 ||
      !reader.split(kTextField, &title) || !reader.split(kTextField, &artist) ||
      !reader.split(kTextField, &album) || !reader.split(kYearField, &year) ||
      !reader.split(kCommentField, &comment) || !reader.readU8(&genre)) {
    return false;
  }
  AddField(PackId('T', 'I', 'T', '2'), title, frames);
  AddField(PackId('T', 'P', 'E', '1'), artist, frames);
  AddField(PackId('T', 'A', 'L', 'B'), album, frames);
  AddField(PackId('T', 'Y', 'E', 'R'), year, frames);
  // ID3v1.1: the comment's last two bytes are a zero and a track number other than zero.
  uint8_t marker = 0, track = 0;
  *v11 = comment.skip(kCommentField - 2) && comment.readU8(&marker) && comment.readU8(&track) &&
         marker == 0 && track != 0;
  if (*v11) {
    ByteWriter digits(trackText, sizeof trackText - 1);  // the NUL after them
    if (track >= 100) digits.put(static_cast<char>('0' + track / 100));
    if (track >= 10) digits.put(static_cast<char>('0' + track / 10 % 10));
    digits.put(static_cast<char>('0' + track % 10));
    trackText[digits.size()] = '\0';
    AddText(PackId('T', 'R', 'C', 'K'), trackText, frames);
  }
  if (const char* name = GenreName(genre)) AddText(PackId('T', 'C', 'O', 'N'), name, frames);
  return true;
}

}  // namespace id3
}  // namespace android
