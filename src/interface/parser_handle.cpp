// Handle lifecycle, the two parse entry points and the pair queries.
#include "id3_parser.h"

#include "parse_data.h"
#include "id3_parser_context.h"
#include "media_framework/id3.h"
#include "media_library/character_encoding_detector.h"

using id3p::ID3ParserContext;
using id3p::ToContext;

// Wraps a context object in an opaque handle that the parse calls and pair queries turn back with
// ToContext. Creation comes first; deletion ends the handle and the detector and reader it owns.
int ID3ParserCreatParser(void** handle) {
  auto* context = new ID3ParserContext;
  context->detector = new android::CharacterEncodingDetector;
  *handle = context;
  return 0;
}

void ID3ParserDeleteParser(void* handle) {
  ID3ParserContext* context = ToContext(handle);
  // The reader is null until a parse sets it, and deleting null does nothing.
  delete context->id3;
  delete context->detector;
  delete context;
}

// Despite the name, ID3v2 tags are read here too; the flag only keeps ID3v1 from being ignored.
int ID3ParserParseV1(void* handle, unsigned char const* buffer, unsigned int length) {
  return id3p::ParseData(ToContext(handle), buffer, length, /*ignoreV1=*/false);
}

int ID3ParserParseV2(void* handle, unsigned char const* buffer, unsigned int length) {
  return id3p::ParseData(ToContext(handle), buffer, length, /*ignoreV1=*/true);
}

unsigned int ID3ParserGetSize(void* handle, unsigned int* count) {
  *count = static_cast<unsigned int>(ToContext(handle)->detector->size());
  return *count;
}

// The caller provides room for as many records as ID3ParserGetSize reports. Each record receives
// pointers, not copies of the text; with no pairs, nothing is written and 0 is returned.
int ID3ParserGetTag(void* handle, metadata* records) {
  const android::CharacterEncodingDetector* detector = ToContext(handle)->detector;
  const int n = static_cast<int>(detector->size());
  int status = 0;
  for (int i = 0; i < n; ++i) {
    status = detector->getTag(i, &records[i].key, &records[i].value);
  }
  return status;
}
