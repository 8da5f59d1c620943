#include "read/file_reader.h"

int FileReader::read(const char* path, FileOrigin origin, FileReport* report) {
  report->clear();
  return mScanner.scan(path, origin, &report->tag);
}
