// Writes the reader fuzzer's seed corpus: small tags of every version and feature, written by the
// tag writer. Usage: id3p_make_reader_seeds <folder>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tag_builder.h"

using namespace id3test;

namespace {

// Builds the whole corpus in memory as pairs of name and bytes, which main then writes out one
// file per pair. The frame options at the top are shared by the entries below, each switching on
// one feature or a fixed mix. Names become file names, so they must be unique: a repeated one
// would overwrite the earlier seed.
std::vector<std::pair<std::string, Bytes>> Seeds() {
  FrameOptions compressed, encrypted, grouped, dli, unsync, plain, noDli, all24;
  compressed.compress = true;
  encrypted.encrypt = true;
  grouped.group = 7;
  dli.dataLength = true;
  unsync.unsync = true;
  plain.plainSize = true;
  // Compressed, but with the data length left out, so the reader gets no inflated size from the
  // frame.
  noDli.compress = true;
  noDli.omitDataLength = true;
  // Puts compression, a group byte and unsynchronisation on one frame, so the reader has to undo
  // them together. The group value 0xFF is also the byte that unsynchronisation watches for.
  all24.compress = true;
  all24.group = 0xFF;
  all24.unsync = true;
  const Bytes jpeg = FakeJpeg(48), png = FakePng(40);
  // Long enough for the two ways of writing a v2.4 size to differ: 200 is 0xC8 as a plain number,
  // whose top bit no synchsafe byte may have, but 0x0148 as synchsafe. A run of one letter also
  // compresses well.
  const std::string longText(200, 'L');
  // Besides well-formed tags, the list holds ones that contradict themselves: v24_missing_ext sets
  // the extended header flag without writing that header, and v24_lying_size declares 0x0FFFFFFF,
  // the largest synchsafe size, for a tiny tag.
  std::vector<std::pair<std::string, Bytes>> seeds = {
      {"v22_text", TagBuilder(Version::V22).text("TT2", "Title").text("TP1", "Artist").text("TAL", "Album")
                       .text("TYE", "1999").text("TRK", "3/9").text("TPA", "1/2").text("TCO", "(17)").padding(8).build()},
      {"v22_picture", TagBuilder(Version::V22).text("TT2", "T").picture("JPG", 3, "d", jpeg).build()},
      {"v22_unsync", TagBuilder(Version::V22).text("TT2", "\xFF\xE0").picture("PNG", 0, "", png).unsynchronise().build()},
      {"v23_text", TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist", kUtf16).text("TALB", "Album")
                       .text("TPE2", "Band").text("TCOM", "Composer").text("TYER", "2001").text("TRCK", "4")
                       .text("TPOS", "1").text("TCON", "(4)(17)Rock").build()},
      {"v23_picture", TagBuilder(Version::V23).picture("image/jpeg", 0, "back", jpeg).picture("", 3, "front", png, kUtf16).build()},
      {"v23_compressed", TagBuilder(Version::V23).text("TIT2", longText, kLatin1, compressed)
                             .picture("png", 3, "", png, kLatin1, compressed).build()},
      {"v23_flags", TagBuilder(Version::V23).text("TIT2", "secret", kLatin1, encrypted).text("TIT2", "g", kLatin1, grouped).build()},
      {"v23_unsync_ext", TagBuilder(Version::V23).extendedHeader(true).text("TIT2", "\xFF\xFF").unsynchronise().padding(4).build()},
      {"v23_tdrc", TagBuilder(Version::V23).text("TDRC", "2004-05-06").build()},
      {"v24_text", TagBuilder(Version::V24).text("TIT2", "Title", kUtf8).textList("TPE1", {"A", "B"}, kUtf16)
                       .textList("TCON", {"17", "RX"}, kLatin1).text("TDRC", "2010").text("TALB", "Al", kUtf16BE).build()},
      {"v24_flags", TagBuilder(Version::V24).text("TIT2", longText, kLatin1, all24).text("TPE1", "d", kLatin1, dli)
                        .text("TALB", longText, kLatin1, noDli).text("TCOM", "e", kLatin1, encrypted).build()},
      {"v24_unsync", TagBuilder(Version::V24).text("TIT2", "\xFF\xE0\xFF", kLatin1, unsync).picture("image/jpeg", 3, "", jpeg)
                         .unsynchronise().build()},
      {"v24_ext_footer", TagBuilder(Version::V24).extendedHeader(true).text("TIT2", "t").footer().build()},
      {"v24_plain_size", TagBuilder(Version::V24).text("TIT2", longText, kLatin1, plain).text("TPE1", "a", kLatin1, plain).build()},
      {"v24_missing_ext", TagBuilder(Version::V24).headerFlags(0x40).text("TIT2", "t").build()},
      {"v23_truncated", [&] {
         Bytes t = TagBuilder(Version::V23).text("TIT2", "Title").text("TPE1", "Artist").build();
         // Cut after building, so the header still declares the full size while the last frame,
         // TPE1, loses its final three bytes.
         t.resize(t.size() - 3);
         return t;
       }()},
      {"v24_lying_size", TagBuilder(Version::V24).text("TIT2", "t").declaredSize(0x0FFFFFFF).build()},
      {"v1", Concat({Bytes(16, 0xFF), MakeV1("Title", "Artist", "Album", "1987", "Comment", 0, 17)})},
      {"v11", MakeV1("T", "A", "B", "2000", "c", 12, 191)},
      {"v23_and_v1", Concat({TagBuilder(Version::V23).text("TIT2", "v2").build(), MakeV1("v1", "", "", "", "", 1, 0)})},
      {"v23_odd_ids", TagBuilder(Version::V23).text("Date", "2009").text("TP1", "padded").text("T+LB", "x")
                          .text("TIT2", "t").text("TDRC", "Mar 15 1998").build()},
      {"v24_odd_ids", TagBuilder(Version::V24).text("TIT2", "t").frame("T+LB", Bytes(300, 'x'), plain)
                          .text("TAL", "padded", kUtf8).build()},
  };
  return seeds;
}

}  // namespace

// Returns 2 for wrong usage, 1 at the first file that cannot be written, and 0 when all are. Seeds
// written before a failure stay in the folder, which must already exist because fopen does not
// create it.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  for (const auto& [name, bytes] : Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".id3";
    // Binary mode keeps 0x0A bytes unchanged on platforms that translate line ends, and an
    // existing file is replaced.
    FILE* f = std::fopen(path.c_str(), "wb");
    // The order matters: fwrite runs only with an open file. The result of fclose counts too,
    // since buffered bytes may reach the disk only then and a full disk can first show there.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
