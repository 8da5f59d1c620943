// Writes the tag view fuzzer's seeds: one small tag per frame kind it decodes, and a few whose
// fields lie. Usage: id3p_make_tag_view_seeds <folder>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tag_builder.h"

using namespace id3test;

namespace {

// The bytes of the string without a terminator; a Z() goes after it where the field needs one.
Bytes S(const std::string& text) { return FromString(text); }
Bytes Z() { return {0}; }

// Writes a v2.3 header, with a plain big-endian size and zero flags. The v2.4 seed writes its
// sub-frame by hand instead, with Synchsafe(8) for one encoding byte and the seven letters of
// "Chapter".
Bytes SubFrame(const std::string& id, const Bytes& body) {
  return Concat({S(id), BigEndian32(static_cast<uint32_t>(body.size())), {0, 0}, body});
}

// The times are fixed at 0 and 1000, and both offsets are all ones; what differs between seeds is
// the element id and the sub-frames.
Bytes Chapter(const std::string& element, const Bytes& subFrames) {
  return Concat({S(element), Z(), BigEndian32(0), BigEndian32(1000), BigEndian32(0xFFFFFFFF), BigEndian32(0xFFFFFFFF),
                 subFrames});
}

// Compressed chapters of many tiny frames each: more than a tag may index, in all.
Bytes ManyTinyFrameChapters() {
  // Eleven bytes: a 10-byte header and an encoding byte with no text after it.
  const Bytes tiny = SubFrame("TIT2", Z());
  Bytes frames;
  // One chapter's sub-frames come to 30,000 × 11 = 330,000 bytes before compression. They repeat
  // the same 11 bytes, so zlib shrinks them to a small fraction and the seed stays small.
  for (int i = 0; i < 30000; ++i) frames.insert(frames.end(), tiny.begin(), tiny.end());
  FrameOptions compressed;
  // Compression is set on the CHAP frame, so its whole body is inflated before the sub-frames can
  // be found.
  compressed.compress = true;
  TagBuilder builder(Version::V23);
  // Four chapters make 120,000 sub-frames in the tag.
  for (int i = 0; i < 4; ++i) builder.frame("CHAP", Chapter("c" + std::to_string(i), frames), compressed);
  return builder.build();
}

// Each pair is a file name without its extension and the bytes to write. Names must differ, since
// main() would overwrite the earlier file of two with the same name.
std::vector<std::pair<std::string, Bytes>> Seeds() {
  // Has a v2.3 header, so it is shared by the v2.3 seeds only.
  const Bytes title = SubFrame("TIT2", Concat({Z(), S("Chapter")}));
  return {
      {"tiny_frame_chapters", ManyTinyFrameChapters()},
      {"v23_texts", TagBuilder(Version::V23)
                        .textList("TPE1", {"a", "b"}, kUtf16)
                        .frame("TXXX", Concat({Z(), S("REPLAYGAIN_TRACK_GAIN"), Z(), S("-6 dB")}))
                        .frame("COMM", Concat({{1}, S("eng"), EncodeText("d", kUtf16, true), EncodeText("c", kUtf16)}))
                        .frame("USLT", Concat({Z(), S("eng"), Z(), S("lyrics")}))
                        .frame("WXXX", Concat({Z(), S("d"), Z(), S("http://x")}))
                        .frame("WOAR", S("http://y"))
                        .build()},
      {"v23_binary", TagBuilder(Version::V23)
                         .frame("POPM", Concat({S("a@b"), Z(), {128}, {0, 0, 1}}))
                         .frame("PCNT", BigEndian32(7))
                         .frame("UFID", Concat({S("owner"), Z(), {1, 2, 3}}))
                         .frame("PRIV", Concat({S("owner"), Z(), Bytes(8, 9)}))
                         .frame("GEOB", Concat({Z(), S("text/plain"), Z(), S("f"), Z(), S("d"), Z(), S("x")}))
                         .picture("image/png", 3, "c", FakePng(20))
                         .build()},
      {"v23_chapters", TagBuilder(Version::V23)
                           .frame("CTOC", Concat({S("toc"), Z(), {3}, {2}, S("c1"), Z(), S("c2"), Z(), title}))
                           .frame("CHAP", Chapter("c1", title))
                           .frame("CHAP", Chapter("c2", SubFrame("CHAP", Chapter("c3", title))))
                           .build()},
      {"v24_chapters", TagBuilder(Version::V24)
                           .frame("CHAP", Chapter("c1", Concat({S("TIT2"), Synchsafe(8), {0, 0}, {3}, S("Chapter")})))
                           .frame("SYLT", Concat({{3}, S("eng"), {2}, {1}, Z(), S("a"), Z(), BigEndian32(1)}))
                           .build()},
      {"v22_kinds", TagBuilder(Version::V22)
                        .frame("COM", Concat({Z(), S("eng"), Z(), S("c")}))
                        .frame("TXX", Concat({Z(), S("k"), Z(), S("v")}))
                        .frame("POP", Concat({Z(), {5}}))
                        .frame("SLT", Concat({Z(), S("eng"), {2}, {1}, Z(), S("a"), Z(), BigEndian32(1)}))
                        .picture("image/jpeg", 3, "", FakeJpeg(20))
                        .build()},
      {"lying_fields", TagBuilder(Version::V23)
                           .frame("COMM", Concat({Z(), S("eng"), S("no end")}))
                           .frame("CHAP", Chapter("c", Concat({title, S("TPE1"), BigEndian32(400), {0, 0}, Z()})))
                           .frame("CTOC", Concat({S("t"), Z(), {1}, {9}, S("a"), Z()}))
                           .frame("POPM", Concat({Z(), {1}, Bytes(12, 1)}))
                           .build()},
      {"v2_and_v1", Concat({TagBuilder(Version::V24).text("TIT2", "t").build(), MakeV1("v1", "a", "b", "1999", "", 2, 17)})},
  };
}

}  // namespace

// Exits with 2 on wrong usage, 1 at the first file that cannot be written and 0 when the whole set
// is written. The folder must exist already, because fopen creates files but not folders.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // The vector that Seeds() returns lives until the loop ends, so the references to its names and
  // bytes stay valid.
  for (const auto& [name, bytes] : Seeds()) {
    const std::string path = std::string(argv[1]) + "/" + name + ".id3";
    // Binary mode keeps bytes such as 0x0A from being translated on platforms that treat text
    // files differently.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // The order matters: nothing is written or closed when the open failed. The result of fclose
    // counts too, since buffered bytes may reach the disk only then and a full disk may show up
    // there first.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
