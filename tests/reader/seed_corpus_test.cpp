// The reader fuzzer's seeds, replayed without libFuzzer: each is the tag its name says.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

// The seed names; a folder that cannot be opened or read fails the test with the reason.
std::vector<std::string> SeedNames() {
  std::vector<std::string> names;
  DIR* dir = opendir(ID3P_READER_SEEDS_DIR);
  if (dir == nullptr) {
    ADD_FAILURE() << "cannot open " << ID3P_READER_SEEDS_DIR << ": " << std::strerror(errno);
    return names;
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) ADD_FAILURE() << "cannot read " << ID3P_READER_SEEDS_DIR << ": " << std::strerror(errno);
      break;
    }
    const std::string name = entry->d_name;
    // The length check keeps `size() - 4` from wrapping on short names such as "." and also leaves
    // out a file named just ".id3".
    if (name.size() > 4 && name.substr(name.size() - 4) == ".id3") names.push_back(name);
  }
  closedir(dir);
  return names;
}

// A name without a known prefix counts as ID3v1, so a misnamed seed fails on its version.
int ExpectedVersion(const std::string& name) {
  if (name.rfind("v22_", 0) == 0) return android::ID3::ID3_V2_2;
  if (name.rfind("v23_", 0) == 0) return android::ID3::ID3_V2_3;
  if (name.rfind("v24_", 0) == 0) return android::ID3::ID3_V2_4;
  if (name == "v11.id3") return android::ID3::ID3_V1_1;
  return android::ID3::ID3_V1;
}

TEST(SeedCorpus, EachSeedIsTheTagItsNameSays) {
  const std::vector<std::string> names = SeedNames();
  // Without this, an empty folder would pass with nothing checked.
  ASSERT_GE(names.size(), 10u) << "no seeds in " << ID3P_READER_SEEDS_DIR;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(ID3P_READER_SEEDS_DIR) + "/" + name, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives no bytes and then fails the version check.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto id3 = Read(bytes);
    EXPECT_EQ(id3->version(), ExpectedVersion(name));
    const bool v22 = id3->version() == android::ID3::ID3_V2_2;
    // The two named seeds are excused from having a title.
    EXPECT_TRUE(Text(*id3, v22 ? "TT2" : "TIT2").has_value() || name == "v23_tdrc.id3" || name == "v23_picture.id3");
  }
}

}  // namespace
}  // namespace id3test
