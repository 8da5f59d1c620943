// Writes the differential test's generated tags into a folder: every version with every text
// encoding it defines, with and without each structural feature it has (unsynchronisation,
// compression, extended header, footer, ID3v2.4 value lists). Each tag carries the nine fields, a
// picture that is not the front cover and then the front cover, so that both the text and the
// choice of picture are compared.
//
//   id3p_write_tag_matrix DIR      writes DIR/<version>-<encoding>[-unsync][-zlib][-ext][-footer][-list].id3
//
// The file names say what each tag holds, for the test's messages.
#include <cstdio>
#include <fstream>
#include <string>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  for (const Variant& v : Matrix()) {
    const std::string path = std::string(argv[1]) + "/" + NameOf(v);
    const Bytes tag = Build(v);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tag.data()), static_cast<std::streamsize>(tag.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
