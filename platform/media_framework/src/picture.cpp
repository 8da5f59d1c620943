/*
 * Finds the image inside an attached-picture frame and chooses one picture for a tag.
 * ChoosePicture goes through the frames in index order and hands those with the right id to
 * ParsePicture, which moves a ByteReader past encoding, MIME text, type and description; the bytes
 * left over are the image. NormaliseMime then settles the MIME type, from the image's leading
 * bytes if none was written. No bytes are copied, so the results point into the frame or at string
 * literals.
 */
#include "picture.h"

#include <cstring>  // memchr, memcmp

#include "byte_reader.h"
#include "text_decoding.h"

namespace android {
namespace id3 {
namespace {

// Only `a` is folded, so `b` must already be lower case: "JPG" matches "jpg", but no `a` with
// letters matches an upper-case `b`.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t length) {
  return size >= length && std::memcmp(data, magic, length) == 0;
}

std::string_view SniffMime(const uint8_t* data, size_t size) {
  if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return "image/jpeg";
  if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return "image/png";
  if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return "image/gif";
  if (StartsWith(data, size, "BM", 2)) return "image/bmp";
  // Bytes 4 to 7 lie between the two marks and are not compared; the size check keeps the second
  // comparison, which ends at byte 11, inside the data.
  if (size >= 12 && StartsWith(data, size, "RIFF", 4) && std::memcmp(data + 8, "WEBP", 4) == 0) {
    return "image/webp";
  }
  return {};
}

// Text up to its NUL terminator, which is consumed; false when there is none.
bool ReadLatin1String(ByteReader* reader, std::string_view* text) {
  if (reader->empty()) return false;
  const void* nul = std::memchr(reader->current(), 0, reader->remaining());
  if (!nul) return false;
  const auto length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - reader->current());
  *text = std::string_view(reinterpret_cast<const char*>(reader->current()), length);
  return reader->skip(length + 1);
}

// Skips a description and its terminator: one zero byte, or for UTF-16 two zero bytes at an even
// offset from the description's start.
bool SkipDescription(uint8_t encoding, ByteReader* reader) {
  if (encoding == kLatin1 || encoding == kUtf8) {
    std::string_view ignored;
    return ReadLatin1String(reader, &ignored);
  }
  // Works on a copy, so the caller's reader stays put when no terminator is found. Reading whole
  // units keeps the test aligned: in 41 00 00 42 the two middle bytes belong to different units
  // and do not end the text.
  ByteReader ahead = *reader;
  uint16_t unit = 0;
  while (ahead.readU16(&unit)) {
    if (unit == 0) {
      *reader = ahead;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string_view NormaliseMime(std::string_view written, const uint8_t* data, size_t size) {
  if (written.empty()) return SniffMime(data, size);
  if (EqualsIgnoringCase(written, "jpg") || EqualsIgnoringCase(written, "jpeg")) return "image/jpeg";
  if (EqualsIgnoringCase(written, "png")) return "image/png";
  return written;
}

bool ParsePicture(const Frame& frame, bool v22, Picture* out) {
  ByteReader reader(frame.data, frame.size);
  uint8_t encoding = 0;
  Picture picture;
  std::string_view mime;
  if (!reader.readU8(&encoding) || encoding > kUtf8) return false;
  if (v22) {
    // A three-character image format; writers pad short ones with NULs.
    ByteReader format;
    if (!reader.split(3, &format)) return false;
    mime = std::string_view(reinterpret_cast<const char*>(format.current()), 3);
    // With no NUL, find gives npos and all three characters stay; a leading NUL leaves an empty
    // format, which is then sniffed.
    mime = mime.substr(0, mime.find('\0'));
  } else if (!ReadLatin1String(&reader, &mime)) {
    return false;
  }
  if (!reader.readU8(&picture.type) || !SkipDescription(encoding, &reader)) return false;
  if (reader.empty() || mime == "-->") return false;
  picture.data = reader.current();
  picture.size = static_cast<uint32_t>(reader.remaining());
  picture.mime = NormaliseMime(mime, picture.data, picture.size);
  *out = picture;
  return true;
}

Picture ChoosePicture(const FrameIndex& frames, bool v22) {
  const uint32_t id = v22 ? PackId('P', 'I', 'C') : PackId('A', 'P', 'I', 'C');
  Picture first;
  for (const Frame& frame : frames) {
    Picture picture;
    if (frame.id != id || !ParsePicture(frame, v22, &picture)) continue;
    if (picture.type == 3) return picture;
    // ParsePicture refuses a frame without image bytes, so null data here means that no picture
    // has been kept yet.
    if (!first.data) first = picture;
  }
  return first;
}

}  // namespace id3
}  // namespace android
