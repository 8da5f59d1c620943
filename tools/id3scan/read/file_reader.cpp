#include "read/file_reader.h"

int FileReader::read(const char* path, FileReport* report) {
  report->clear();
  return mScanner.scan(path, &report->tag);
}
