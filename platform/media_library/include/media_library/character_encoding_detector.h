// The media library's encoding detector: collects (name, value) pairs of tag text and converts their
// values from whatever code page they were written in to UTF-8.
//
// What it does with a run of values (detectAndConvert):
//  - ASCII and well-formed UTF-8 values stay as they are; a run of nothing else is not judged at all.
//  - The other values are legacy text of one code page, chosen for all of them together among
//    windows-1252, -1254, -1250, ISO-8859-2, windows-1257, windows-1251, KOI8-R, KOI8-U, windows-1253,
//    ISO-8859-7, windows-1255, -1256, -874, GB18030 (GBK), EUC-KR, Big5, Shift_JIS and EUC-JP:
//    a page that cannot decode every value is out; each other page's reading is scored for how
//    plausible it is as text of that page's languages; the best wins, ties going to the page listed
//    first. One or two bytes above 0x7F are weak evidence, which a non-Latin page must overcome.
//  - Between Latin pages, letter-pair statistics of their languages decide, and windows-1252 stays
//    unless another page's reading is clearly better explained by its languages; the tag's
//    lower-case ASCII words (ASCII values too) count for the pages whose languages they fit. On
//    equal letter-pair evidence the better score above decides.
//  - A well-formed UTF-8 value beside legacy values is converted with them when it reads clearly
//    better as their page than as UTF-8 (a short GBK name whose bytes happen to form UTF-8).
//  - With no page left, windows-1252. Bytes that do not decode become U+FFFD; nothing is dropped.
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
  // Under AddressSanitizer every byte not handed out is poisoned, and each allocation is followed
  // by a poisoned guard, so that a write past a value is reported instead of landing in the next.
  class Arena {
   public:
    Arena();
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    char* allocate(size_t size);
    // Takes back the bytes past the first `kept` of the latest allocation `p` of `size` bytes; for
    // an earlier allocation they are only poisoned.
    void shrink(char* p, size_t size, size_t kept);

   private:
    static constexpr size_t kBlockSize = 2048;
    static constexpr size_t kFirstBlockSize = 448;
    alignas(8) char mFirst[kFirstBlockSize];  // allocations start on a sanitizer granule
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
