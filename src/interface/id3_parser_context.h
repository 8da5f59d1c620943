// The record behind a parser handle.
#pragma once

#include <cstdint>
#include <optional>

#include "media_framework/id3.h"
#include "media_library/character_encoding_detector.h"
#include "utils/string8.h"

namespace id3p {

struct ID3ParserContext {
  int32_t valid = 0;                                  // 1 when the last parse found a valid tag
  // The reader of the last parse and the pairs of every parse, held in the record itself: a handle
  // and a parse each cost one allocation fewer than with separate objects.
  std::optional<android::ID3> id3;
  android::CharacterEncodingDetector detector;

  // The MIME text handed out by ID3ParserGetAlbumArt for the current reader. Stored once per reader
  // and handed out again by later calls, so every pointer given out stays valid until the next parse
  // and repeated calls do not grow the handle.
  android::String8 mime;
  bool mimeStored = false;
};

// The handle as callers hold it, as the record it is.
inline ID3ParserContext* ToContext(void* handle) { return static_cast<ID3ParserContext*>(handle); }

}  // namespace id3p
