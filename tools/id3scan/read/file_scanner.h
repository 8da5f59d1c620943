// Reads the ID3 tag of one file through the parser library: only the bytes the tag needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "id3_parser.h"
#include "walk/entry_open.h"

// The tag of the last file scanned. Keys, values, picture and MIME text belong to the scanner's
// handle: valid until its next scan or its destruction.
struct TagView {
  int version = 0;                     // ID3ParserGetVersion's code; 0 when there is no tag
  const metadata* pairs = nullptr;     // the text fields, in the library's order
  size_t pairCount = 0;
  const unsigned char* picture = nullptr;  // null when the tag has none
  size_t pictureSize = 0;
  const char* mime = "";               // never null
};

// The reason for a scan's failure: strerror, or the words for kNotRegularFile.
const char* ScanErrorText(int error);

// What more a scan reads of a file while it is open (the tag view, the audio properties).
// What the first read of a file takes after its 10-byte head without a visitor: the tag of most
// files in one read.
constexpr size_t kReadAhead = 4 * 1024;

class OpenFileVisitor {
 public:
  virtual ~OpenFileVisitor() = default;
  // Called once per file that can seek, after its tag was read and before it is closed: fd is
  // the file, prefix[0, prefixSize) its first bytes as the scan read them (the head, the ID3v2 tag
  // it announced and readAhead() bytes more), to be used instead of reading them again; size is
  // the file's size when the scan read to its end (then prefixSize), else -1.
  virtual void visit(int fd, const unsigned char* prefix, size_t prefixSize, int64_t size) = 0;
  // How many bytes after the head the scan reads in its first read.
  virtual size_t readAhead() const = 0;
  // Offered the ID3v2 tag a file's head announces (one of less than the size probe's cap), read with
  // the same platform reader and text conversion the library parses it with, before the scan parses
  // it with the library: fd and prefix[0, prefixSize), with the whole tag as far as the file holds
  // it, and size as for visit(). Returns true when it filled *tag with what the library would give
  // (then the scan does not parse the tag), false when the scan is to go on as without it (the tag
  // not valid, or not read here). *tag's pointers belong to the visitor, valid until its next file.
  virtual bool readV2(int /*fd*/, const unsigned char* /*prefix*/, size_t /*prefixSize*/, int64_t /*size*/,
                      TagView* /*tag*/) {
    return false;
  }
};

// One per thread. Each scan uses a fresh parser handle, so that no pair of one file can show in
// another's result (a handle adds up the pairs of every tag parsed with it).
class FileScanner {
 public:
  FileScanner() = default;
  FileScanner(const FileScanner&) = delete;
  FileScanner& operator=(const FileScanner&) = delete;
  ~FileScanner();

  // Reads the tag of the file at path, opened as its origin allows (walk/entry_open.h): its first
  // 10 bytes (and a few KiB after them in the same read), then the rest of the ID3v2 tag they
  // announce, or failing that the last 128 bytes as ID3v1. A file
  // too short for either has no tag. Files that cannot seek (pipes named as such) are read through
  // once. Returns 0 with *tag filled, kNotRegularFile for a folder's entry that is no longer a
  // regular file (not read), or the errno value of the open or read that failed.
  // With a visitor, it is called for a file read to the end of the scan (not a pipe) before the file
  // is closed.
  int scan(const char* path, FileOrigin origin, TagView* tag, OpenFileVisitor* visitor = nullptr);

  // The files opened so far by every scanner of the process.
  static uint64_t openCount();

 private:
  int scanSeekable(int fd, TagView* tag, size_t readAhead, int64_t size, OpenFileVisitor* visitor, bool* stream);
  int scanStream(int fd, TagView* tag);
  bool parseV2(size_t size);
  bool parseV1(const unsigned char* last128);
  void fill(TagView* tag);
  void releaseHandle();

  EntryOpener mOpener;
  void* mHandle = nullptr;
  std::vector<unsigned char> mBuffer;   // the tag's bytes; keeps its capacity between files
  size_t mPrefixSize = 0;               // bytes of mBuffer that are the file's, from its start
  bool mWhole = false;                  // mPrefixSize is the whole file
  std::vector<metadata> mPairs;
};
