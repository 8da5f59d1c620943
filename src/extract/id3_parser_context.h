// The record behind a parser handle.
#pragma once

#include <cstdint>

#include "utils/string8.h"

namespace android {
class ID3;
class CharacterEncodingDetector;
}  // namespace android

namespace id3p {

struct ID3ParserContext {
  int32_t valid = 0;                                  // 1 when the last parse found a valid tag
  android::ID3* id3 = nullptr;                        // owned: the reader of the last parse
  android::CharacterEncodingDetector* detector = nullptr;  // owned: the pairs of every parse

  // The MIME text handed out by ID3ParserGetAlbumArt for the current reader. Stored once per reader
  // and handed out again by later calls, so every pointer given out stays valid until the next parse
  // and repeated calls do not grow the handle.
  android::String8 mime;
  bool mimeStored = false;
};

// The handle as callers hold it, as the record it is.
inline ID3ParserContext* ToContext(void* handle) { return static_cast<ID3ParserContext*>(handle); }

}  // namespace id3p
