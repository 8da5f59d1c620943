// Prints what the library reads from each file named on the command line, one JSON object a line,
// for the differential test. Text is printed as hex of its bytes, so that the comparison sees
// exactly what a caller gets (and can check it is UTF-8).
//
//   id3p_dump_results [--v2-only] FILE...
//   {"file": "...", "result": 1, "version": 4, "fields": {"title": "5469...", ...},
//    "picture": {"size": 1234, "mime": "696d...", "crc32": 3735928559}}
//
// A file that cannot be read prints {"file": "...", "error": "..."}; the exit status is then 1.
#include <zlib.h>  // crc32

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "id3_parser.h"

namespace {

bool gFailed = false;

std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// File names are printed as hex too: they may hold any byte.
void PrintFile(const char* path, bool v2Only) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string name = Hex(path, std::strlen(path));
  if (!in.good() && !in.eof()) {
    std::printf("{\"file\": \"%s\", \"error\": \"cannot read\"}\n", name.c_str());
    gFailed = true;
    return;
  }
  void* handle = nullptr;
  ID3ParserCreatParser(&handle);
  const auto length = static_cast<unsigned>(bytes.size());
  const unsigned char* data = bytes.empty() ? reinterpret_cast<const unsigned char*>("") : bytes.data();
  const int result = v2Only ? ID3ParserParseV2(handle, data, length) : ID3ParserParseV1(handle, data, length);

  unsigned count = 0;
  ID3ParserGetSize(handle, &count);
  std::vector<metadata> records(count);
  if (count) ID3ParserGetTag(handle, records.data());
  std::string fields;
  for (const metadata& record : records) {
    if (!fields.empty()) fields += ", ";
    fields += "\"" + std::string(record.key) + "\": \"" + Hex(record.value, std::strlen(record.value)) + "\"";
  }

  unsigned size = 0;
  char* mime = nullptr;
  const void* art = ID3ParserGetAlbumArt(handle, &size, &mime);
  const unsigned long crc = art ? crc32(0L, static_cast<const Bytef*>(art), size) : 0;
  std::printf(
      "{\"file\": \"%s\", \"result\": %d, \"version\": %d, \"fields\": {%s}, "
      "\"picture\": {\"present\": %s, \"size\": %u, \"mime\": \"%s\", \"crc32\": %lu}}\n",
      name.c_str(), result, ID3ParserGetVersion(handle), fields.c_str(), art ? "true" : "false", size,
      Hex(mime, std::strlen(mime)).c_str(), crc);
  ID3ParserDeleteParser(handle);
}

}  // namespace

int main(int argc, char** argv) {
  bool v2Only = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--v2-only") == 0) {
    v2Only = true;
    first = 2;
  }
  for (int i = first; i < argc; ++i) PrintFile(argv[i], v2Only);
  return gFailed ? 1 : 0;
}
