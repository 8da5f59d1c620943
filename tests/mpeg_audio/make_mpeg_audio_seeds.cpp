// Writes the audio fuzzer's seeds, fuzz/seeds/mpeg_audio: id3p_make_mpeg_audio_seeds <folder>.
// Short streams of each kind the reader tells apart, a few frames each.
#include <cstdio>
#include <string>

#include "mpeg_stream.h"
#include "tag_builder.h"

using namespace mpegtest;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // These values go into the LAME extension of the xing-lame seed alone; the other Xing seeds omit
  // it.
  LameFields lame;
  lame.trackGain = 0x2E34;
  lame.peakRaw = 0x00400000;
  lame.delay = 576;
  lame.padding = 1200;
  const Bytes tag = id3test::TagBuilder(id3test::Version::V24).text("TIT2", "Seed").build();
  // The byte totals count the header frame too: four audio frames after a Xing frame give 5 * 417
  // = 2085, and three after a VBRI frame give 4 * 417 = 1668. The frame counts leave it out.
  const struct {
    const char* name;
    Bytes bytes;
  } kSeeds[] = {
      {"cbr", Frames(kM1L3_128k_44k, 4)},
      {"xing-lame", Cat({XingFrame(kM1L3_128k_44k, "Xing", 4, 5 * 417, lame), Frames(kM1L3_128k_44k, 4)})},
      {"info-mpeg2", Cat({XingFrame(kM2L3_64k_22k, "Info", 4, 5 * 208), Frames(kM2L3_64k_22k, 4)})},
      {"vbri", Cat({VbriFrame(kM1L3_128k_44k, 3, 4 * 417), Frames(kM1L3_128k_44k, 3)})},
      {"mpeg25-mono", Frames(kM25L3_8k_8k_Mono, 8)},
      {"layer2", Frames(kM1L2_192k_48k, 3)},
      {"tags-around", Cat({tag, Bytes(40, 0x55), Frames(kM1L3_64k_44k_Mono, 4), ApeFooterOnly(),
                           id3test::MakeV1("t", "a", "b", "2001", "c", 2, 1)})},
      {"xing-lies", Cat({XingFrame(kM1L3_128k_44k, "Xing", 0xFFFFFFFF, 0xFFFFFFFF), Frames(kM1L3_128k_44k, 2),
                         Bytes(100, 0), Frames(kM1L3_128k_44k, 1)})},
  };
  for (const auto& seed : kSeeds) {
    const std::string path = std::string(argv[1]) + "/" + seed.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    // The conditions run in order, so nothing is written to a file that failed to open. The fclose
    // result matters as well: buffered bytes may reach the disk only then, and a failure there
    // means an incomplete seed.
    if (f == nullptr || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), f) != seed.bytes.size() ||
        std::fclose(f) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
