// Writes the differential test's generated tags into a folder: every version with every text
// encoding it defines, with and without each structural feature it has (unsynchronisation,
// compression, extended header, footer, ID3v2.4 value lists). Each tag carries the nine fields, a
// picture that is not the front cover and then the front cover, so that both the text and the
// choice of picture are compared. Then a few tags the matrix has no axis for (see Extras).
//
//   id3p_write_tag_matrix DIR      writes DIR/<version>-<encoding>[-unsync][-zlib][-ext][-footer][-list].id3
//                                  and the extra tags beside them
//
// The file names say what each tag holds, for the test's messages.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tag_builder.h"

namespace {

using id3test::Bytes;
using id3test::Encoding;
using id3test::FrameOptions;
using id3test::TagBuilder;
using id3test::Version;

struct Texts {
  std::string album, artist, artist2, albumArtist, composer, title;
};

// Latin-1 text as bytes, for encoding 0: western text only, which every reader takes as Latin-1.
const Texts kLatin1 = {"Caf\xE9 del Mar \xE0 Paris", "Mot\xF6rhead", "Bj\xF6rk Gu\xF0mundsd\xF3ttir",
                       "Sigur R\xF3s", "Fr\xE9\x64\xE9ric Chopin", "D\xE9j\xE0 vu, \xA1s\xED se\xF1or!"};
// UTF-8 text for the Unicode encodings: Cyrillic, CJK, and a character outside the BMP (a UTF-16
// surrogate pair).
const Texts kUnicode = {"\xD0\x93\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD0\xB0 \xD0\xBA\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB8",
                        "\xE6\x9D\xB1\xE4\xBA\xAC\xE4\xBA\x8B\xE5\xA4\x89",
                        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
                        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
                        "P\xC3\xA4rt \xE2\x80\x94 \xF0\x9F\x8E\xB5",
                        "\xF0\x9F\x8E\xB6 \xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"};

struct Variant {
  Version version;
  Encoding encoding;
  bool unsync, compress, extended, footer, list;
};

std::string NameOf(const Variant& v) {
  static const char* kVersions[] = {"v22", "v23", "v24"};
  static const char* kEncodings[] = {"latin1", "utf16", "utf16be", "utf8"};
  std::string name = std::string(kVersions[static_cast<int>(v.version)]) + "-" + kEncodings[v.encoding];
  if (v.unsync) name += "-unsync";
  if (v.compress) name += "-zlib";
  if (v.extended) name += "-ext";
  if (v.footer) name += "-footer";
  if (v.list) name += "-list";
  return name + ".id3";
}

Bytes Build(const Variant& v) {
  const bool v22 = v.version == Version::V22;
  const Texts& t = v.encoding == id3test::kLatin1 ? kLatin1 : kUnicode;
  FrameOptions o;
  o.compress = v.compress;
  auto id = [&](const char* four, const char* three) { return std::string(v22 ? three : four); };

  TagBuilder b(v.version);
  b.text(id("TALB", "TAL"), t.album, v.encoding, o);
  if (v.list) {
    b.textList(id("TPE1", "TP1"), {t.artist, t.artist2}, v.encoding, o);
    b.textList(id("TCON", "TCO"), {"17", "Jazz Fusion"}, v.encoding, o);
  } else {
    b.text(id("TPE1", "TP1"), t.artist, v.encoding, o);
    b.text(id("TCON", "TCO"), v.version == Version::V24 ? "(8)Jazz Fusion" : "(4)(17)", v.encoding, o);
  }
  b.text(id("TPE2", "TP2"), t.albumArtist, v.encoding, o);
  b.text(id("TCOM", "TCM"), t.composer, v.encoding, o);
  b.text(id("TIT2", "TT2"), t.title, v.encoding, o);
  if (v.version == Version::V24) {
    b.text("TDRC", "2004-05-06T07:08", v.encoding, o);
  } else {
    b.text(id("TYER", "TYE"), "1999", v.encoding, o);
  }
  b.text(id("TRCK", "TRK"), "3/12", v.encoding, o);
  b.text(id("TPOS", "TPA"), "1/2", v.encoding, o);
  // A back cover first: the front cover must still be the one chosen.
  b.picture("image/png", 4, "back", id3test::FakePng(300), v.encoding, o);
  b.picture("image/jpeg", 3, v.encoding == id3test::kLatin1 ? "front" : t.artist, id3test::FakeJpeg(700),
            v.encoding, o);
  if (v.unsync) b.unsynchronise();
  if (v.extended) b.extendedHeader();
  if (v.footer) b.footer();
  if (!v.footer) b.padding(64);  // a footer and padding are exclusive in ID3v2.4
  return b.build();
}

std::vector<Variant> Matrix() {
  std::vector<Variant> out;
  for (Version version : {Version::V22, Version::V23, Version::V24}) {
    const bool v24 = version == Version::V24;
    const bool v22 = version == Version::V22;
    std::vector<Encoding> encodings = {id3test::kLatin1, id3test::kUtf16};
    if (v24) encodings = {id3test::kLatin1, id3test::kUtf16, id3test::kUtf16BE, id3test::kUtf8};
    for (Encoding encoding : encodings) {
      for (int bits = 0; bits < 32; ++bits) {
        Variant v{version, encoding, (bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0,
                  (bits & 16) != 0};
        // Features a version lacks: ID3v2.2 has no frame flags or extended header (its compression
        // bit makes the whole tag unreadable), footers and lists are ID3v2.4's.
        if (v22 && (v.compress || v.extended)) continue;
        if (!v24 && (v.footer || v.list)) continue;
        out.push_back(v);
      }
    }
  }
  return out;
}

// A picture of `size` bytes after a JPEG start, where each byte is 0xFF with the given chance in
// 256 and otherwise any other value, from a fixed seed: unsynchronisation inserts a zero after
// each 0xFF followed by zero or by 0xE0 and up, so the density decides how much it changes.
Bytes PictureWithFF(size_t size, unsigned ffIn256) {
  Bytes data = id3test::FakeJpeg(4);
  uint32_t state = 0x12345678u + ffIn256;
  while (data.size() < size) {
    state = state * 1664525u + 1013904223u;  // a linear congruential generator: the same bytes on every run
    const unsigned roll = (state >> 24) & 0xFF;
    const auto other = static_cast<uint8_t>((state >> 8) % 255);  // 0x00-0xFE
    data.push_back(roll < ffIn256 ? 0xFF : other);
  }
  return data;
}

// Tags outside the matrix: frames some writers get wrong (odd ids before good frames, ID3v2.2 ids
// padded with a NUL into ID3v2.3/2.4 tags), timestamps that are no dates, and unsynchronised
// pictures of every density of 0xFF.
std::vector<std::pair<std::string, Bytes>> Extras() {
  std::vector<std::pair<std::string, Bytes>> out;
  const Bytes dateBody = id3test::TextBody(id3test::kLatin1, {"2009-01-1"});
  out.emplace_back("v23-badid-first.id3", TagBuilder(Version::V23)
                                              .frame("Date", dateBody)
                                              .text("TIT2", "Title")
                                              .text("TPE1", "Artist")
                                              .text("TALB", "Album")
                                              .padding(32)
                                              .build());
  out.emplace_back("v24-badid-third.id3", TagBuilder(Version::V24)
                                              .text("TIT2", "Title", id3test::kUtf8)
                                              .text("TPE1", "Artist", id3test::kUtf8)
                                              .frame("T+LB", id3test::TextBody(id3test::kUtf8, {"odd"}))
                                              .text("TALB", "Album", id3test::kUtf8)
                                              .text("TRCK", "4")
                                              .build());
  out.emplace_back("v22-badid.id3", TagBuilder(Version::V22)
                                        .text("TT2", "Title")
                                        .frame("t-1", dateBody)
                                        .text("TP1", "Artist")
                                        .padding(16)
                                        .build());
  for (Version v : {Version::V23, Version::V24}) {
    const std::string name = v == Version::V23 ? "v23" : "v24";
    out.emplace_back(name + "-nul-padded-v22-ids.id3",
                     TagBuilder(v)
                         .text("TP1", "Artist")
                         .text("TP2", "Album Artist")
                         .text("TAL", "Album", id3test::kUtf16)
                         .frame("COM", id3test::Concat({Bytes{0}, id3test::FromString("eng"), Bytes{0},
                                                        id3test::FromString("comment")}))
                         .text("TEN", "iTunes 12.1")
                         .text("TIT2", "Title")
                         .padding(64)
                         .build());
    out.emplace_back(name + "-tdrc-month.id3", TagBuilder(v).text("TDRC", "Mar 15 1998").text("TIT2", "t").build());
    out.emplace_back(name + "-tdrc-digits.id3", TagBuilder(v).text("TDRC", "1998-03-15").build());
  }
  out.emplace_back("v24-tdrc-short.id3", TagBuilder(Version::V24).text("TDRC", "98").build());
  for (unsigned ffIn256 : {1u, 77u, 256u}) {
    const std::string density = "-ff" + std::to_string(ffIn256) + "in256.id3";
    const Bytes picture = PictureWithFF(20000, ffIn256);
    FrameOptions frameUnsync;
    frameUnsync.unsync = true;
    for (Version v : {Version::V22, Version::V23, Version::V24}) {
      const bool v22 = v == Version::V22;
      TagBuilder b(v);
      b.text(v22 ? "TT2" : "TIT2", "Title").picture("image/jpeg", 3, "front", picture).padding(16).unsynchronise();
      out.emplace_back(std::string(v22 ? "v22" : v == Version::V23 ? "v23" : "v24") + "-unsync-picture" + density,
                       b.build());
    }
    out.emplace_back("v24-frame-unsync-picture" + density, TagBuilder(Version::V24)
                                                               .text("TIT2", "Title")
                                                               .picture("image/jpeg", 3, "front", picture,
                                                                        id3test::kLatin1, frameUnsync)
                                                               .padding(16)
                                                               .build());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::vector<std::pair<std::string, Bytes>> tags;
  for (const Variant& v : Matrix()) tags.emplace_back(NameOf(v), Build(v));
  for (auto& extra : Extras()) tags.push_back(std::move(extra));
  for (const auto& [name, tag] : tags) {
    const std::string path = std::string(argv[1]) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(tag.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
