// Placeholder reader: finds no tag. Replaced by the real reader.
#include "media_framework/id3.h"

namespace android {

struct ID3::Tag {};

ID3::ID3(const sp<DataSource>& /*source*/, bool /*ignoreV1*/, off64_t /*offset*/) : mTag(nullptr) {}
ID3::~ID3() = default;
bool ID3::isValid() const { return false; }
ID3::Version ID3::version() const { return ID3_UNKNOWN; }
const void* ID3::getAlbumArt(unsigned int* length, String8* mime) const {
  *length = 0;
  mime->clear();
  return nullptr;
}
ID3::Iterator::Iterator(const ID3& parent, const char* /*id*/) : mParent(parent), mFrame(nullptr) {}
ID3::Iterator::~Iterator() = default;
bool ID3::Iterator::done() const { return true; }
void ID3::Iterator::getString(String8* text, String8* /*unused*/) const { text->clear(); }

}  // namespace android
