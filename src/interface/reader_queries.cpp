// Picture and version queries on the reader of the handle's last parse.
#include "id3_parser.h"

#include <utility>  // move

#include "id3_parser_context.h"
#include "media_framework/id3.h"
#include "utils/string8.h"

using id3p::ID3ParserContext;
using id3p::ToContext;

namespace {

// Version codes by the reader's version value; each code equals its index.
constexpr int kVersionMap[6] = {0, 1, 2, 3, 4, 5};

}  // namespace

void const* ID3ParserGetAlbumArt(void* handle, unsigned int* size, char** mime) {
  ID3ParserContext* context = ToContext(handle);
  if (!context->id3) {  // never parsed: no picture
    *size = 0;
    *mime = const_cast<char*>(context->mime.string());
    return nullptr;
  }
  android::String8 type;
  const void* picture = context->id3->getAlbumArt(size, &type);
  if (!context->mimeStored) {
    context->mime = std::move(type);
    context->mimeStored = true;
  }
  // Callers receive char* but must not write through it.
  *mime = const_cast<char*>(context->mime.string());
  return picture;
}

int ID3ParserGetVersion(void* handle) {
  const ID3ParserContext* context = ToContext(handle);
  if (!context->id3) return 0;
  const int version = static_cast<int>(context->id3->version());
  if (version < 0 || version >= static_cast<int>(sizeof(kVersionMap) / sizeof(kVersionMap[0]))) return 0;
  return kVersionMap[version];
}
