// Replays every input under regression/ (the fuzz findings, once fixed) through the nine functions,
// as the fuzz target does, on an exact-size heap copy so that a read past the end shows under ASan
// and valgrind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "id3_parser.h"

namespace {

std::vector<std::filesystem::path> RegressionInputs() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ID3P_REGRESSION_DIR)) {
    if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every pair, the picture and the version, each byte of them read: a wrong size or a stale pointer
// shows under the sanitizers.
void QueryEverything(void* handle) {
  unsigned count = 0;
  ASSERT_EQ(ID3ParserGetSize(handle, &count), count);
  std::vector<metadata> records(count + 1, metadata{nullptr, nullptr});
  ID3ParserGetTag(handle, records.data());
  size_t sum = 0;
  for (unsigned i = 0; i < count; ++i) {
    ASSERT_NE(records[i].key, nullptr);
    ASSERT_NE(records[i].value, nullptr);
    sum += std::strlen(records[i].key) + std::strlen(records[i].value);
  }
  EXPECT_EQ(records[count].key, nullptr);
  unsigned size = 0;
  char* mime = nullptr;
  const void* art = ID3ParserGetAlbumArt(handle, &size, &mime);
  ASSERT_NE(mime, nullptr);
  if (art == nullptr) {
    EXPECT_EQ(size, 0u);
  }
  const auto* bytes = static_cast<const unsigned char*>(art);
  for (unsigned i = 0; i < size; ++i) sum += bytes[i];
  sum += std::strlen(mime);
  const int version = ID3ParserGetVersion(handle);
  EXPECT_GE(version, 0);
  EXPECT_LE(version, 5);
  volatile size_t sink = sum;
  (void)sink;
}

TEST(Regression, FuzzFindingsParseSafely) {
  for (const auto& path : RegressionInputs()) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto length = static_cast<unsigned>(file.size());
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[file.size() + (file.empty() ? 1 : 0)]);
    std::copy(file.begin(), file.end(), buffer.get());

    const long long probed = ID3ParserGetV2Size(nullptr, buffer.get(), length);
    EXPECT_GE(probed, 0);
    EXPECT_LE(probed, 10 + 0x300000);
    void* reused = nullptr;
    ID3ParserCreatParser(&reused);
    for (bool v2Only : {false, true}) {
      void* handle = nullptr;
      ID3ParserCreatParser(&handle);
      const int result = v2Only ? ID3ParserParseV2(handle, buffer.get(), length)
                                : ID3ParserParseV1(handle, buffer.get(), length);
      EXPECT_TRUE(result == 0 || result == 1);
      QueryEverything(handle);
      ID3ParserDeleteParser(handle);
      (v2Only ? ID3ParserParseV2 : ID3ParserParseV1)(reused, buffer.get(), length);
      QueryEverything(reused);
    }
    ID3ParserDeleteParser(reused);
  }
}

}  // namespace
