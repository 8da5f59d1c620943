// Reads everything id3scan reports about one file, in one pass over the bytes it needs: the tag
// through the library, and while the file is open the tag view (warnings, frames, ID3v1 beside)
// over the same bytes and the audio properties after the tag.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media_framework/id3.h"
#include "read/cached_file.h"
#include "read/file_report.h"
#include "read/file_scanner.h"

// What to read besides the library's tag.
struct ReadChoices {
  bool view = true;           // warnings, the legacy page; needed by frames and mergeV1
  bool frames = false;        // keep every frame and the ID3v1 section (--frames)
  bool mergeV1 = false;       // fill the nine fields the ID3v2 tag lacks from its ID3v1 tag
  bool audio = true;          // the audio properties
  bool exactDuration = false;  // count every frame (reads the whole file)
};

// One per thread. The report's strings and the tag's pairs stay valid until the next read.
class FileReader final : private OpenFileVisitor {
 public:
  explicit FileReader(const ReadChoices& choices = ReadChoices()) : mChoices(choices) {}
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Reads the file at path, opened as its origin allows, into *report. Returns 0, kNotRegularFile
  // for a folder's entry that is no longer a regular file, or the errno value of the open or read
  // that failed (then *report holds nothing of the file). A pipe gives the library's tag only.
  int read(const char* path, FileOrigin origin, FileReport* report);

 private:
  void visit(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size) override;
  // With the view: the tag view and the nine fields from one platform reader (see readV2).
  bool readV2(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size, TagView* tag) override;
  // With the audio: its first frames too (the audio reader looks for the first in 16 KiB).
  size_t readAhead() const override { return mChoices.audio ? 16 * 1024 : kReadAhead; }
  // Starts mFile on the open file, once per file; false when its size cannot be had.
  bool startFile(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size);
  bool wantsView() const { return mChoices.view || mChoices.frames || mChoices.mergeV1; }
  void buildView();
  void readView();
  void fillTag(TagView* tag);
  void readAudio();
  void mergeV1();

  ReadChoices mChoices;
  FileScanner mScanner;
  CachedFile mFile;
  FileReport* mReport = nullptr;
  bool mFileStarted = false;
  // The platform reader of the file read, for the view and, for an ID3v2 tag, the nine fields and
  // the picture (whose bytes it holds until the next file; let go after the view otherwise).
  std::optional<android::ID3> mId3;
  bool mViewBuilt = false;
  bool mTagFromReader = false;  // the tag was filled from mId3
  std::vector<std::string> mValues;  // the nine fields' texts the tag's pairs point to
  std::vector<metadata> mPairs;
  android::String8 mMime;
};
