// Pairs are kept in order and their text in an arena of blocks that never move, so a pair costs no
// allocation of its own in the common case and handed-out text stays put. A run converts the pairs
// added since the previous run: a run of ASCII and UTF-8 values alone stays as it is without touching
// ICU; otherwise the legacy values are judged together, with any UTF-8 value that reads as legacy
// text of the same page, and converted with the one code page chosen for them.
#include "media_library/character_encoding_detector.h"

#include <algorithm>
#include <cstring>  // memcpy, strlen
#include <memory>
#include <vector>

#include "encoding_choice.h"
#include "legacy_converter.h"
#include "plausibility.h"
#include "utf8/utf8.h"

namespace android {

char* CharacterEncodingDetector::Arena::allocate(size_t size) {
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

CharacterEncodingDetector::CharacterEncodingDetector() = default;

CharacterEncodingDetector::~CharacterEncodingDetector() = default;

CharacterEncodingDetector::Pair& CharacterEncodingDetector::pair(size_t index) {
  return index < kInlinePairs ? mPairs[index] : mMorePairs[index - kInlinePairs];
}

const CharacterEncodingDetector::Pair& CharacterEncodingDetector::pair(size_t index) const {
  return index < kInlinePairs ? mPairs[index] : mMorePairs[index - kInlinePairs];
}

void CharacterEncodingDetector::addTag(const char* name, const char* value) {
  if (value == nullptr) value = "";
  const size_t size = strlen(value);
  char* copy = mArena.allocate(size + 1);
  memcpy(copy, value, size + 1);
  const Pair added{name, copy, size};
  if (mCount < kInlinePairs) {
    mPairs[mCount] = added;
  } else {
    mMorePairs.push_back(added);
  }
  ++mCount;
}

size_t CharacterEncodingDetector::size() const { return mCount; }

void CharacterEncodingDetector::detectAndConvert() {
  const size_t first = mConverted;
  mConverted = mCount;

  // The values of this run that are not ASCII, legacy ones first and well-formed UTF-8 ones after,
  // and the pair of each: on the stack for a tag's worth of pairs.
  const size_t candidates = mCount - first;
  const bool onHeap = candidates > kInlinePairs;
  encoding::ByteView viewsOnStack[kInlinePairs];
  size_t pairsOnStack[kInlinePairs];
  std::vector<encoding::ByteView> viewsOnHeap(onHeap ? candidates : 0);
  std::vector<size_t> pairsOnHeap(onHeap ? candidates : 0);
  encoding::ByteView* views = onHeap ? viewsOnHeap.data() : viewsOnStack;
  size_t* valuePairs = onHeap ? pairsOnHeap.data() : pairsOnStack;
  encoding::ByteView asciiOnStack[kInlinePairs];
  std::vector<encoding::ByteView> asciiOnHeap(onHeap ? candidates : 0);
  encoding::ByteView* ascii = onHeap ? asciiOnHeap.data() : asciiOnStack;
  size_t asciiCount = 0;
  size_t legacy = 0;
  size_t utf8 = candidates;  // UTF-8 values fill the arrays from the end
  for (size_t i = first; i < mCount; ++i) {
    const Pair& p = pair(i);
    const auto* data = reinterpret_cast<const uint8_t*>(p.value);
    if (Utf8SkipAscii(data, p.size, 0) == p.size) {  // ASCII, which is well-formed UTF-8 too
      ascii[asciiCount++] = encoding::ByteView{data, p.size};
      continue;
    }
    const bool wellFormed = IsWellFormedUtf8(data, p.size);
    const size_t slot = wellFormed ? --utf8 : legacy++;
    views[slot] = encoding::ByteView{data, p.size};
    valuePairs[slot] = i;
  }
  if (legacy == 0) return;  // ASCII and UTF-8 alone: nothing to judge

  const size_t utf8Count = candidates - utf8;
  bool joinOnStack[kInlinePairs];
  std::unique_ptr<bool[]> joinOnHeap(onHeap ? new bool[candidates] : nullptr);
  bool* join = onHeap ? joinOnHeap.get() : joinOnStack;
  // The ASCII values go between the legacy and the UTF-8 ones: their words tell the tag's language.
  std::copy(ascii, ascii + asciiCount, views + legacy);
  const encoding::CodePage page =
      encoding::ChooseCodePageForTag(views, legacy + asciiCount, views + utf8, utf8Count, join);
  encoding::LegacyConverter converter(page);
  for (size_t i = 0; i < candidates; ++i) {
    const bool isLegacy = i < legacy;
    if (!isLegacy && (i < utf8 || !join[i - utf8])) continue;
    char* out = mArena.allocate(encoding::LegacyConverter::MaxOutput(views[i].size) + 1);
    const size_t n = converter.convert(views[i].data, views[i].size, out);
    out[n] = '\0';
    Pair& converted = pair(valuePairs[i]);
    converted.value = out;
    converted.size = n;
  }
}

int32_t CharacterEncodingDetector::getTag(int index, const char** name, const char** value) const {
  if (index < 0 || static_cast<size_t>(index) >= mCount) return -1;
  const Pair& p = pair(static_cast<size_t>(index));
  *name = p.name;
  *value = p.value;
  return 0;
}

}  // namespace android
