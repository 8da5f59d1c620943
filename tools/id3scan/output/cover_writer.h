// Writes pictures into one folder, under names made from the audio files' names.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>

// The picture file's extension for a MIME type: "jpg", "png", "gif", "bmp", "webp", else "bin".
const char* ExtensionForMime(const char* mime);

// The picture's name for an audio file: the last component of its path without its extension,
// with control characters as '_', a leading '.' as '_' (no hidden files, never "." or ".."), cut
// to at most kMaxStem bytes on a character boundary, "cover" when nothing is left. A name holds
// no '/', so the picture lands in the folder whatever the audio file's path is.
std::string CoverStem(const std::string& audioPath);
constexpr size_t kMaxStem = 200;

class CoverWriter {
 public:
  CoverWriter() = default;
  CoverWriter(const CoverWriter&) = delete;
  CoverWriter& operator=(const CoverWriter&) = delete;
  ~CoverWriter();

  // Opens the folder, making it first when it does not exist. Returns 0 or an errno value.
  int open(const std::string& dir, bool force);

  // Writes the picture as <stem>.<ext>. The first file of the run to want a name gets it; a later
  // file whose stem and extension are the same (same base name in another folder) gets
  // <stem>-2.<ext>, then -3, and so on, so the names follow the scan order. An existing file is
  // kept unless force; a symbolic link in the folder is never followed. Returns true, or false with
  // a message in *error; *written is the path written to (or refused).
  bool write(const std::string& audioPath, const char* mime, const unsigned char* data, size_t size,
             std::string* written, std::string* error);

 private:
  int mDir = -1;
  bool mForce = false;
  std::string mDirPath;
  std::unordered_set<std::string> mTaken;  // names given out in this run
};
