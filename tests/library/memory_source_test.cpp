/*
 * Checks that reads from a byte buffer wrapped as a data source stay within that buffer, whatever
 * offset and count are asked for. A table of reads runs against ten known bytes, and the output is
 * prefilled with a marker so that stray writes show. The other tests cover an empty buffer, sizes
 * above the signed 32-bit range, the inherited defaults and the buffer outliving its source.
 */
#include "memory_source.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "utils/strong_pointer.h"

namespace id3p {
namespace {

constexpr uint8_t kFill = 0xEE;

struct ReadCase {
  const char* name;
  long long offset;
  uint32_t count;
  int32_t copied;  // also the first index copied is `offset`
};

// The copied count is the smaller of `count` and the bytes left: offset 3 with count 100 leaves 10
// - 3 = 7. The 2^32 rows catch an offset cut to 32 bits, where 2^32 + 3 would become 3 and copy
// four bytes.
const ReadCase kReads[] = {
    {"inside", 3, 4, 4},
    {"up to the end", 3, 7, 7},
    {"past the end", 3, 100, 7},
    {"whole buffer", 0, 10, 10},
    {"at the end", 10, 1, 0},
    {"past the end by one", 11, 1, 0},
    {"offset 2^32", 1LL << 32, 4, 0},
    {"offset 2^32 + 3 does not wrap onto index 3", (1LL << 32) + 3, 4, 0},
    {"largest offset", INT64_MAX, 0xFFFFFFFFu, 0},
    {"negative offset", -1, 4, 0},
    {"zero bytes inside", 3, 0, 0},
    {"zero bytes past the end", 20, 0, 0},
    {"count with top bit set", 2, 0x80000000u, 8},
};

TEST(MemorySource, ReadCopiesAtMostTheBytesToTheEnd) {
  std::array<uint8_t, 10> data{};
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
  android::sp<MemorySource> source(new MemorySource(data.data(), data.size()));
  for (const ReadCase& c : kReads) {
    SCOPED_TRACE(c.name);
    // Six bytes longer than the data, and the fill differs from the values 1 to 10, so an overrun
    // shows as a changed byte.
    std::vector<uint8_t> out(16, kFill);
    // Every read here copies at most the buffer's 10 bytes, whatever the count says.
    ASSERT_EQ(source->readAt(c.offset, out.data(), c.count), c.copied);
    for (int i = 0; i < c.copied; ++i) EXPECT_EQ(out[i], data[c.offset + i]) << "index " << i;
    for (size_t i = c.copied; i < out.size(); ++i) EXPECT_EQ(out[i], kFill) << "touched " << i;
  }
}

TEST(MemorySource, LargeCountIsBoundedByTheBuffer) {
  // The count is only an upper bound: a huge one against a short buffer copies what is there.
  std::array<uint8_t, 10> data{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  android::sp<MemorySource> source(new MemorySource(data.data(), data.size()));
  std::array<uint8_t, 10> out{};
  // Read as a signed 32-bit number this count would be -1.
  EXPECT_EQ(source->readAt(0, out.data(), 0xFFFFFFFFu), 10);
  EXPECT_EQ(out, data);
}

TEST(MemorySource, EmptyBufferReadsNothing) {
  android::sp<MemorySource> source(new MemorySource(nullptr, 0));
  uint8_t out = kFill;
  EXPECT_EQ(source->initCheck(), 0);
  EXPECT_EQ(source->readAt(0, &out, 1), 0);
  EXPECT_EQ(out, kFill);
  android::off64_t size = -1;
  EXPECT_EQ(source->getSize(&size), 0);
  EXPECT_EQ(size, 0);
}

TEST(MemorySource, SizeWithTopBitSetIsPositive) {
  static const uint8_t byte = 0;
  // Only the size may be asked for: one byte really exists behind the pointer.
  android::sp<MemorySource> source(new MemorySource(&byte, 0x80000001u));
  android::off64_t size = 0;
  EXPECT_EQ(source->getSize(&size), 0);
  EXPECT_EQ(size, 0x80000001LL);
}

TEST(MemorySource, BaseDefaultsAreKept) {
  static const uint8_t byte = 0;
  android::sp<android::DataSource> source(new MemorySource(&byte, 1));
  EXPECT_EQ(source->flags(), 0u);
  EXPECT_EQ(source->reconnectAtOffset(0), -1010);
  EXPECT_FALSE(source->DrmInitialization(nullptr));
  EXPECT_EQ(source->getUri().length(), 0u);
  EXPECT_STREQ(source->getMIMEType().string(), "application/octet-stream");
}

TEST(MemorySource, ReleasingTheLastReferenceLeavesTheBufferAlone) {
  std::vector<uint8_t> data{9, 8, 7};
  {
    android::sp<MemorySource> source(new MemorySource(data.data(), data.size()));
    android::sp<android::DataSource> other(source);
    // Both pointers share one count, and both end with this scope, before the vector is compared.
    EXPECT_EQ(source->getStrongCount(), 2);
  }
  EXPECT_EQ(data, (std::vector<uint8_t>{9, 8, 7}));
}

}  // namespace
}  // namespace id3p
