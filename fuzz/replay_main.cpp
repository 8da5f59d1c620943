// Runs a fuzz target's entry point over files and folders without libFuzzer, so that seeds, the
// sample corpus and saved findings are replayed by the ordinary test builds (sanitizers included).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t count = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      // Stepped with an error code: a folder that cannot be read is a failure, not fewer inputs.
      std::filesystem::recursive_directory_iterator it(path, error), end;
      for (; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error) || error) continue;
        ok = Replay(it->path()) && ok;
        ++count;
      }
    } else {
      ok = Replay(path) && ok;
      ++count;
    }
    if (error) {
      std::fprintf(stderr, "replay: %s: %s\n", path.c_str(), error.message().c_str());
      ok = false;
    }
  }
  std::printf("replayed %zu inputs\n", count);
  return ok && count > 0 ? 0 : 1;
}
