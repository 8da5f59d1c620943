// One caller's full cycle over a tag, through each library measured, and the floor.
//
// Every cycle starts from the caller's buffer and ends with everything it made released: for the
// parser, create, parse, get size, get tags, get album art, get version, delete; for the peers,
// the same nine text fields (as UTF-8), the front cover and the version through their own API.
#pragma once

#include <cstddef>
#include <cstdint>

namespace id3perf {

// What a cycle read, so that its work cannot be optimised away and the libraries can be compared.
struct CycleResult {
  unsigned fields = 0;      // text fields found (of the nine)
  size_t textBytes = 0;     // their UTF-8 bytes, added up
  size_t pictureBytes = 0;  // the picture's size, 0 when none
  unsigned pictureByte = 0; // its first byte, read through the pointer handed out
  size_t mimeBytes = 0;     // length of its MIME type
  int version = 0;          // as the parser numbers versions: 0 none, 1 v1, 2 v1.1, 3-5 v2.2-v2.4
};

using CycleFunction = CycleResult (*)(const uint8_t* data, size_t size);

CycleResult OursCycle(const uint8_t* data, size_t size);
CycleResult TagLibCycle(const uint8_t* data, size_t size);
CycleResult Id3TagCycle(const uint8_t* data, size_t size);
// libid3tag's parse with ICU's charset detector (ucsdet) and converter (ucnv) on its legacy text.
CycleResult Id3TagUcsdetCycle(const uint8_t* data, size_t size);
// libid3tag's parse of the ID3v2 tag at the start, else of an ID3v1 tag at the end; null when there
// is none. Shared by both libid3tag cycles, as is the picture and version part.
struct id3_tag* Id3TagParse(const uint8_t* data, size_t size);
void Id3TagPictureAndVersion(const struct id3_tag* tag, CycleResult* result);
// The floor: one copy of the buffer into fresh heap memory, released again.
CycleResult MemcpyCycle(const uint8_t* data, size_t size);

struct Library {
  const char* name;  // as in benchmark names and on the command line
  const char* label;  // as in the table
  CycleFunction cycle;
};

// ours, taglib, libid3tag, libid3tag+ucsdet, memcpy: in table order, memcpy last.
extern const Library kLibraries[5];
constexpr size_t kLibraryCount = sizeof(kLibraries) / sizeof(kLibraries[0]);

// The library of that name, or null.
const Library* FindLibrary(const char* name);

}  // namespace id3perf
