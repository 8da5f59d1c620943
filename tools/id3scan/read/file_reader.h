// Reads everything id3scan reports about one file, in one pass over the bytes it needs.
#pragma once

#include "read/file_report.h"
#include "read/file_scanner.h"

// One per thread. The report's strings and the tag's pairs stay valid until the next read.
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Reads the file at path, opened as its origin allows, into *report. Returns 0, kNotRegularFile
  // for a folder's entry that is no longer a regular file, or the errno value of the open or read
  // that failed (then *report holds nothing of the file).
  int read(const char* path, FileOrigin origin, FileReport* report);

 private:
  FileScanner mScanner;
};
