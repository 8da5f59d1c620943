// Writes the benchmark workloads with the test tag writer.
#include "workload.h"

#include <cstring>  // strcmp
#include <random>
#include <string>

#include "tag_builder.h"

namespace id3perf {
namespace {

using id3test::Bytes;
using id3test::Encoding;
using id3test::TagBuilder;
using id3test::Version;

struct TextField {
  const char* id;
  const char* value;
};

// The nine text frames the parser reports, in ASCII and with some non-ASCII letters (UTF-8 source
// text; the tag writer encodes it as each workload asks).
constexpr TextField kAsciiFields[] = {
    {"TALB", "Rumours (Deluxe Edition)"}, {"TPE1", "Fleetwood Mac"},
    {"TPE2", "Fleetwood Mac"},            {"TCOM", "Stevie Nicks"},
    {"TCON", "Rock"},                     {"TIT2", "Dreams"},
    {"TYER", "1977"},                     {"TRCK", "2/11"},
    {"TPOS", "1/2"},
};
constexpr TextField kUnicodeFields[] = {
    {"TALB", "Ágætis byrjun"},  {"TPE1", "Sigur Rós"},
    {"TPE2", "Sigur Rós"},      {"TCOM", "Jón Þór Birgisson"},
    {"TCON", "Post-rock"},      {"TIT2", "Svefn-g-englar"},
    {"TYER", "1999"},           {"TRCK", "2/10"},
    {"TPOS", "1/1"},
};
// GBK bytes, written as they stand in ISO-8859-1 frames, as many Chinese writers do.
constexpr TextField kGbkFields[] = {
    {"TALB", "\xC6\xDF\xC0\xEF\xCF\xE3"},          // 七里香
    {"TPE1", "\xD6\xDC\xBD\xDC\xC2\xD7"},          // 周杰伦
    {"TPE2", "\xD6\xDC\xBD\xDC\xC2\xD7"},          // 周杰伦
    {"TCOM", "\xB7\xBD\xCE\xC4\xC9\xBD"},          // 方文山
    {"TCON", "\xC1\xF7\xD0\xD0"},                  // 流行
    {"TIT2", "\xCE\xD2\xB5\xC4\xB5\xD8\xC5\xCC"},  // 我的地盘
    {"TYER", "2004"},
    {"TRCK", "1/10"},
    {"TPOS", "1/1"},
};

// ID3v2.4 has no TYER; its year frame is TDRC.
const char* IdFor(Version version, const char* id) {
  return version == Version::V24 && std::strcmp(id, "TYER") == 0 ? "TDRC" : id;
}

template <size_t N>
TagBuilder& AddFields(TagBuilder& tag, Version version, const TextField (&fields)[N], Encoding encoding) {
  for (const TextField& f : fields) tag.text(IdFor(version, f.id), f.value, encoding);
  return tag;
}

template <size_t N>
Bytes TextTag(Version version, Encoding encoding, const TextField (&fields)[N]) {
  TagBuilder tag(version);
  return AddFields(tag, version, fields, encoding).build();
}

Bytes CoverTag(size_t pictureSize) {
  TagBuilder tag(Version::V23);
  AddFields(tag, Version::V23, kAsciiFields, id3test::kLatin1);
  tag.picture("image/jpeg", 3, "Front", id3test::FakeJpeg(pictureSize));
  return tag.build();
}

// 191 frames the parser does not report, then the nine it does: every lookup has to get past the
// others.
Bytes ManyFramesTag() {
  constexpr int kOtherFrames = 191;
  TagBuilder tag(Version::V24);
  for (int i = 0; i < kOtherFrames; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        tag.textList("TXXX", {"Custom field " + n, "value " + n}, id3test::kUtf8);
        break;
      case 1:
        tag.frame("PRIV", id3test::Concat({id3test::FromString("org.example.tagger"), Bytes{0},
                                           Bytes(24, static_cast<uint8_t>(i))}));
        break;
      case 2:
        tag.frame("COMM", id3test::Concat({Bytes{id3test::kLatin1}, id3test::FromString("eng"),
                                           id3test::FromString("note " + n), Bytes{0},
                                           id3test::FromString("Comment number " + n)}));
        break;
      default:
        tag.text("TSSE", "Encoder settings " + n);
        break;
    }
  }
  AddFields(tag, Version::V24, kAsciiFields, id3test::kLatin1);
  return tag.build();
}

// Every byte of the picture is 0xFF, so tag-level unsynchronisation doubles it. Padding follows the
// frames, as taggers write it (libid3tag refuses this tag when its last byte is an unsynchronised
// 0xFF).
Bytes UnsynchronisedTag() {
  constexpr size_t kPictureSize = 100000;
  constexpr size_t kPadding = 256;
  TagBuilder tag(Version::V23);
  AddFields(tag, Version::V23, kAsciiFields, id3test::kLatin1);
  tag.picture("image/jpeg", 3, "Front", Bytes(kPictureSize, 0xFF));
  tag.padding(kPadding);
  tag.unsynchronise();
  return tag.build();
}

// A picture of `size` bytes after a JPEG start, each byte 0xFF with chance `ffShare` and otherwise
// uniform over the other 255 values (so `ffShare` 1/256 is uniform random bytes, as compressed
// image data is), from a fixed seed. Tag-level unsynchronisation, no padding.
Bytes UnsynchronisedPictureTag(size_t pictureSize, double ffShare) {
  Bytes picture = id3test::FakeJpeg(4);
  std::mt19937 random(20261224);
  std::bernoulli_distribution isFF(ffShare);
  std::uniform_int_distribution<int> other(0x00, 0xFE);
  while (picture.size() < pictureSize) picture.push_back(isFF(random) ? 0xFF : static_cast<uint8_t>(other(random)));
  TagBuilder tag(Version::V23);
  AddFields(tag, Version::V23, kAsciiFields, id3test::kLatin1);
  tag.picture("image/jpeg", 3, "Front", picture);
  tag.unsynchronise();
  return tag.build();
}

// 4 KB of audio-like bytes (an MPEG frame header, then a byte pattern), then an ID3v1.1 tag.
Bytes V1AtEnd() {
  constexpr size_t kAudioSize = 4096;
  Bytes bytes = {0xFF, 0xFB, 0x90, 0x64};
  for (size_t i = bytes.size(); i < kAudioSize; ++i) bytes.push_back(static_cast<uint8_t>((i * 131) >> 3));
  const Bytes v1 = id3test::MakeV1("Dreams", "Fleetwood Mac", "Rumours", "1977", "Remastered", 2, 17);
  bytes.insert(bytes.end(), v1.begin(), v1.end());
  return bytes;
}

std::vector<Workload> Build() {
  std::vector<Workload> w;
  w.push_back({"v23_ascii", "ID3v2.3, nine text frames, ISO-8859-1 (ASCII)", Goal::kText,
               TextTag(Version::V23, id3test::kLatin1, kAsciiFields)});
  w.push_back({"v24_utf8", "ID3v2.4, nine text frames, UTF-8", Goal::kText,
               TextTag(Version::V24, id3test::kUtf8, kUnicodeFields)});
  w.push_back({"v23_utf16", "ID3v2.3, nine text frames, UTF-16 with BOM", Goal::kText,
               TextTag(Version::V23, id3test::kUtf16, kUnicodeFields)});
  w.push_back({"cover_300k", "ID3v2.3, nine text frames + 300,000-byte front cover", Goal::kPicture,
               CoverTag(300000)});
  w.push_back({"cover_3m", "ID3v2.3, nine text frames + 3,000,000-byte front cover", Goal::kPicture,
               CoverTag(3000000)});
  w.push_back({"frames_200", "ID3v2.4, 200 frames, the nine text frames last", Goal::kHeavy,
               ManyFramesTag()});
  w.push_back({"unsync_100k", "ID3v2.3 unsynchronised, 100,000-byte picture of 0xFF", Goal::kHeavy,
               UnsynchronisedTag()});
  w.push_back({"unsync_rnd", "ID3v2.3 unsynchronised, 300,000-byte picture of random bytes", Goal::kUnsyncFloor,
               UnsynchronisedPictureTag(300000, 1.0 / 256)});
  w.push_back({"unsync_ff30", "ID3v2.3 unsynchronised, 100,000-byte picture, 30% of it 0xFF", Goal::kText,
               UnsynchronisedPictureTag(100000, 0.3)});
  w.push_back({"gbk_latin1", "ID3v2.3, nine ISO-8859-1 frames holding GBK text", Goal::kText,
               TextTag(Version::V23, id3test::kLatin1, kGbkFields)});
  w.push_back({"v1_tail", "ID3v1.1 tag after 4,096 bytes of audio", Goal::kText, V1AtEnd()});
  return w;
}

}  // namespace

const std::vector<Workload>& Workloads() {
  static const std::vector<Workload> kWorkloads = Build();
  return kWorkloads;
}

const Workload* FindWorkload(const char* name) {
  for (const Workload& w : Workloads()) {
    if (std::strcmp(w.name, name) == 0) return &w;
  }
  return nullptr;
}

}  // namespace id3perf
