// The media library's encoding detector: collects (name, value) pairs of tag text and converts their
// values from whatever code page they were written in to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace android {

class CharacterEncodingDetector {
 public:
  CharacterEncodingDetector();
  ~CharacterEncodingDetector();

  // Adds one pair. The value text is copied; the name pointer is kept as it is, so it must outlive
  // the detector (callers pass static strings). A null value is taken as empty.
  void addTag(const char* name, const char* value);

  // Number of pairs added since construction.
  size_t size() const;

  // Converts every value not converted by an earlier call to UTF-8: ASCII and valid UTF-8 stay as
  // they are; the other values of this call are taken as one sample of legacy text, one code page is
  // chosen for all of them, and each is converted with it. Afterwards every value is valid UTF-8.
  void detectAndConvert();

  // Writes the name and value of pair `index` (in the order added) and returns 0; returns a non-zero
  // status and writes nothing when the index is outside 0..size()-1. The strings stay valid for the
  // detector's lifetime, except that a value not yet converted is replaced by its conversion.
  int32_t getTag(int index, const char** name, const char** value) const;

 private:
  CharacterEncodingDetector(const CharacterEncodingDetector&) = delete;
  CharacterEncodingDetector& operator=(const CharacterEncodingDetector&) = delete;

  struct Pair {
    const char* name;
    const char* value;  // NUL-terminated, in the arena
    size_t size;        // bytes before the NUL
  };

  // Bump allocator for value text. Blocks never move or go away while the detector lives; the first
  // is part of the detector, so a handle's first tag or two cost no allocation for their text.
  class Arena {
   public:
    char* allocate(size_t size);

   private:
    static constexpr size_t kBlockSize = 2048;
    static constexpr size_t kFirstBlockSize = 448;
    char mFirst[kFirstBlockSize];
    std::vector<std::unique_ptr<char[]>> mBlocks;
    char* mNext = mFirst;
    size_t mLeft = kFirstBlockSize;
  };

  Pair& pair(size_t index);
  const Pair& pair(size_t index) const;

  // The first pairs live in the detector itself (a tag gives at most nine), later ones in mMorePairs.
  // Records there may move as it grows; the text they point to never does. Together with the
  // arena's first block this keeps the detector one small allocation for a typical tag.
  static constexpr size_t kInlinePairs = 18;
  Pair mPairs[kInlinePairs];
  std::vector<Pair> mMorePairs;
  size_t mCount = 0;
  size_t mConverted = 0;  // pairs [0, mConverted) have been through a run
  Arena mArena;
};

}  // namespace android
