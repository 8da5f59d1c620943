// The media library's encoding detector: collects (name, value) pairs of tag text and converts their
// values from whatever code page they were written in to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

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

  struct Store;  // the pairs, in the order added, and an arena holding their text
  Store* mStore;
};

}  // namespace android
