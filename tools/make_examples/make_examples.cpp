// make_examples: writes sample audio files with ID3 tags from the project's tag writer.
//
//   make_examples examples DIR          the bundled examples (examples/ in the source tree)
//   make_examples fixtures DIR          files with hostile text and oversized tags, for tests
//   make_examples library DIR COUNT     COUNT tagged files, 1000 to a folder, for benchmarks
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sample_files.h"

namespace {

constexpr size_t kFilesPerFolder = 1000;

const char kUsage[] =
    "Usage: make_examples examples DIR\n"
    "       make_examples fixtures DIR\n"
    "       make_examples library DIR COUNT\n";

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make_examples: %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
  }
}

void Write(const std::string& folder, const SampleFile& file) {
  const std::string path = folder + "/" + file.name;
  FILE* out = std::fopen(path.c_str(), "wb");
  const bool ok = out != nullptr && std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
  if (out == nullptr || std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "make_examples: %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if ((mode == "examples" || mode == "fixtures") && argc == 3) {
    MakeFolder(argv[2]);
    for (const SampleFile& file : mode == "examples" ? ExampleFiles() : FixtureFiles()) Write(argv[2], file);
    return 0;
  }
  if (mode == "library" && argc == 4) {
    char* end = nullptr;
    const unsigned long long count = std::strtoull(argv[3], &end, 10);
    if (*argv[3] == '\0' || *end != '\0') {
      std::fputs(kUsage, stderr);
      return 2;
    }
    const std::string root = argv[2];
    MakeFolder(root);
    for (size_t i = 0; i < count; ++i) {
      char folder[24];
      std::snprintf(folder, sizeof(folder), "/%04zu", i / kFilesPerFolder);
      if (i % kFilesPerFolder == 0) MakeFolder(root + folder);
      Write(root + folder, LibraryFile(i));
    }
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
