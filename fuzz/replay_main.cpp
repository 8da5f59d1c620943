// Runs a fuzz target's entry point over files and folders without libFuzzer, so that seeds, the
// sample corpus and saved findings are replayed by the ordinary test builds (sanitizers included).
// Usage: <target>_replay [--may-be-empty] [--corpus DIR] PATH...   Every folder must hold at least
// one input, but those named after --may-be-empty (saved findings, of which there may be none yet).
// The sample corpus is not part of the repository: a --corpus folder that is missing is a skip (exit
// status 77, with a line saying how to get it) once everything else has replayed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kSkipped = 77;  // the exit status ctest takes as a skip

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

// Replays every regular file under folder but its README.md; returns the count, or -1 on an error.
long ReplayFolder(const std::filesystem::path& folder) {
  long count = 0;
  bool ok = true;
  std::error_code error;
  // Stepped with an error code: a folder that cannot be read is a failure, not fewer inputs.
  std::filesystem::recursive_directory_iterator it(folder, error), end;
  for (; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error) || error || it->path().filename() == "README.md") continue;
    ok = Replay(it->path()) && ok;
    ++count;
  }
  if (error) {
    std::fprintf(stderr, "replay: %s: %s\n", folder.c_str(), error.message().c_str());
    return -1;
  }
  return ok ? count : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long total = 0;
  bool ok = true;
  bool mayBeEmpty = false;
  bool corpusMissing = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--may-be-empty") == 0) {
      mayBeEmpty = true;
      continue;
    }
    if (std::strcmp(argv[i], "--corpus") == 0 && i + 1 < argc) {
      std::error_code error;
      if (!std::filesystem::is_directory(argv[++i], error)) {
        std::printf("replay: skipped: no sample corpus at %s (put it beside the checkout as ../shared/corpus, "
                    "or point ID3P_CORPUS_DIR at it)\n", argv[i]);
        corpusMissing = true;
        continue;
      }
    }
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
      ok = Replay(path) && ok;
      ++total;
      continue;
    }
    const long count = ReplayFolder(path);
    if (count < 0) {
      ok = false;
      continue;
    }
    std::printf("replayed %ld inputs from %s\n", count, path.c_str());
    if (count == 0 && !mayBeEmpty) {
      std::fprintf(stderr, "replay: no input in %s\n", path.c_str());
      ok = false;
    }
    total += count;
  }
  if (!ok) return 1;
  if (corpusMissing) return kSkipped;
  return total > 0 ? 0 : 1;
}
