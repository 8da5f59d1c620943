// Pairs are kept in order in a vector and their text in an arena of blocks that never move, so a
// pair costs no allocation of its own in the common case and handed-out text stays put. A run converts the pairs added
// since the previous run: ASCII and UTF-8 values stay as they are without touching ICU; the rest are
// judged together and converted with the one code page chosen for them.
#include "media_library/character_encoding_detector.h"

#include <cstring>  // memcpy, strlen
#include <memory>
#include <vector>

#include "encoding_choice.h"
#include "legacy_converter.h"
#include "plausibility.h"
#include "utf8.h"

namespace android {

namespace {

// Bump allocator for value text. Blocks are never freed or moved while the detector lives; the first
// is part of the arena itself, so a handle's first tag or two cost no allocation for their text.
class Arena {
 public:
  char* allocate(size_t size) {
    if (size > mLeft) {
      const size_t blockSize = size > kBlockSize / 4 ? size : kBlockSize;
      mBlocks.emplace_back(new char[blockSize]);
      if (blockSize == kBlockSize) {  // keep filling the current block when a large one was made
        mNext = mBlocks.back().get();
        mLeft = blockSize;
      } else {
        return mBlocks.back().get();
      }
    }
    char* p = mNext;
    mNext += size;
    mLeft -= size;
    return p;
  }

 private:
  static constexpr size_t kBlockSize = 2048;
  static constexpr size_t kFirstBlockSize = 1024;
  char mFirst[kFirstBlockSize];
  std::vector<std::unique_ptr<char[]>> mBlocks;
  char* mNext = mFirst;
  size_t mLeft = kFirstBlockSize;
};

struct Pair {
  const char* name;
  const char* value;  // NUL-terminated, in the arena
  size_t size;        // bytes before the NUL
};

}  // namespace

struct CharacterEncodingDetector::Store {
  Store() { pairs.reserve(16); }  // a tag gives at most nine pairs: room for one or two in one go

  std::vector<Pair> pairs;  // records may move as it grows; the text they point to never does
  Arena arena;
  size_t converted = 0;  // pairs [0, converted) have been through a run
};

CharacterEncodingDetector::CharacterEncodingDetector() : mStore(new Store) {}

CharacterEncodingDetector::~CharacterEncodingDetector() { delete mStore; }

void CharacterEncodingDetector::addTag(const char* name, const char* value) {
  if (value == nullptr) value = "";
  const size_t size = strlen(value);
  char* copy = mStore->arena.allocate(size + 1);
  memcpy(copy, value, size + 1);
  mStore->pairs.push_back(Pair{name, copy, size});
}

size_t CharacterEncodingDetector::size() const { return mStore->pairs.size(); }

void CharacterEncodingDetector::detectAndConvert() {
  std::vector<Pair>& pairs = mStore->pairs;
  const size_t first = mStore->converted;
  mStore->converted = pairs.size();

  std::vector<encoding::ByteView> legacy;
  std::vector<size_t> legacyPairs;
  for (size_t i = first; i < pairs.size(); ++i) {
    const auto* data = reinterpret_cast<const uint8_t*>(pairs[i].value);
    if (encoding::IsAscii(data, pairs[i].size) || encoding::IsValidUtf8(data, pairs[i].size)) continue;
    legacy.push_back(encoding::ByteView{data, pairs[i].size});
    legacyPairs.push_back(i);
  }
  if (legacy.empty()) return;

  const encoding::CodePage page = encoding::ChooseCodePage(legacy.data(), legacy.size());
  encoding::LegacyConverter converter(page);
  for (size_t i = 0; i < legacy.size(); ++i) {
    char* out = mStore->arena.allocate(encoding::LegacyConverter::MaxOutput(legacy[i].size) + 1);
    const size_t n = converter.convert(legacy[i].data, legacy[i].size, out);
    out[n] = '\0';
    pairs[legacyPairs[i]].value = out;
    pairs[legacyPairs[i]].size = n;
  }
}

int32_t CharacterEncodingDetector::getTag(int index, const char** name, const char** value) const {
  if (index < 0 || static_cast<size_t>(index) >= mStore->pairs.size()) return -1;
  const Pair& pair = mStore->pairs[static_cast<size_t>(index)];
  *name = pair.name;
  *value = pair.value;
  return 0;
}

}  // namespace android
