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

#include "legacy_converter.h"
#include "page_choice.h"
#include "utf8/byte_writer.h"
#include "utf8/utf8.h"

#if defined(__SANITIZE_ADDRESS__)
#define ID3P_POISON_ARENA 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ID3P_POISON_ARENA 1
#endif
#endif
#ifdef ID3P_POISON_ARENA
#include <sanitizer/asan_interface.h>  // ASAN_POISON_MEMORY_REGION
#endif

namespace android {

namespace {

#ifdef ID3P_POISON_ARENA
constexpr size_t kGranule = 8;  // AddressSanitizer marks memory in aligned groups of this many bytes
constexpr size_t kGuard = kGranule;
void Poison(const char* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void Unpoison(const char* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
constexpr size_t kGranule = 1;
constexpr size_t kGuard = 0;
void Poison(const char*, size_t) {}
void Unpoison(const char*, size_t) {}
#endif

// The arena bytes an allocation of `size` takes: itself alone, or, under AddressSanitizer, whole
// granules and a guard granule after them, so that every allocation starts on a granule (where the
// sanitizer can mark the end of what is handed out to the byte) and none borders the next.
size_t Span(size_t size) { return (size + kGranule - 1) / kGranule * kGranule + kGuard; }

}  // namespace

CharacterEncodingDetector::Arena::Arena() { Poison(mFirst, kFirstBlockSize); }

// The first block is part of the detector, whose memory serves other objects once it is gone.
CharacterEncodingDetector::Arena::~Arena() { Unpoison(mFirst, kFirstBlockSize); }

char* CharacterEncodingDetector::Arena::allocate(size_t size) {
  const size_t span = Span(size);
  if (span > mLeft) {
    const size_t blockSize = span > kBlockSize / 4 ? span : kBlockSize;
    mBlocks.emplace_back(new char[blockSize]);
    char* block = mBlocks.back().get();
    Poison(block, blockSize);
    if (blockSize == kBlockSize) {  // keep filling the current block when a large one was made
      mNext = block;
      mLeft = blockSize;
    } else {
      Unpoison(block, size);
      return block;
    }
  }
  char* p = mNext;
  mNext += span;
  mLeft -= span;
  Unpoison(p, size);
  return p;
}

void CharacterEncodingDetector::Arena::shrink(char* p, size_t size, size_t kept) {
  Poison(p + kept, size - kept);
  if (p + Span(size) == mNext) {
    char* end = p + Span(kept);
    mLeft += static_cast<size_t>(mNext - end);
    mNext = end;
  }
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
    // A writer of MaxOutput never refuses; were that bound wrong, the value would be cut short,
    // never written past its room. What the value does not use goes back to the arena.
    const size_t capacity = encoding::LegacyConverter::MaxOutput(views[i].size);
    char* out = mArena.allocate(capacity + 1);
    ByteWriter writer(out, capacity);
    converter.convert(views[i].data, views[i].size, &writer);
    const size_t n = writer.size();
    out[n] = '\0';
    mArena.shrink(out, capacity + 1, n + 1);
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
