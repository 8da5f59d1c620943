// Placeholder detector: stores pairs, converts nothing. Replaced by the real detector.
#include "media_library/character_encoding_detector.h"

#include <deque>
#include <string>
#include <utility>

namespace android {

struct CharacterEncodingDetector::Store {
  std::deque<std::pair<const char*, std::string>> pairs;
};

CharacterEncodingDetector::CharacterEncodingDetector() : mStore(new Store) {}
CharacterEncodingDetector::~CharacterEncodingDetector() { delete mStore; }
void CharacterEncodingDetector::addTag(const char* name, const char* value) {
  mStore->pairs.emplace_back(name, value ? value : "");
}
size_t CharacterEncodingDetector::size() const { return mStore->pairs.size(); }
void CharacterEncodingDetector::detectAndConvert() {}
int32_t CharacterEncodingDetector::getTag(int index, const char** name, const char** value) const {
  if (index < 0 || static_cast<size_t>(index) >= mStore->pairs.size()) return -1;
  *name = mStore->pairs[index].first;
  *value = mStore->pairs[index].second.c_str();
  return 0;
}

}  // namespace android
