// Every sample file of the corpus: what each yields. The expectations were decided per file by
// reading it with an independent reader (mutagen) and by hand; the comments say where our
// behaviour differs from mutagen's. Beyond that, this reader resolves genre references to names,
// joins list values with " / ", answers TYER from TDRC's year, and hands out ISO-8859-1 bytes raw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "reader_helpers.h"
#include "tag_builder.h"

namespace id3test {
namespace {

constexpr const char* kNone = nullptr;

struct CorpusCase {
  const char* file;
  int version;
  // album, artist, albumartist, composer, genre, title, year, tracknumber, discnumber
  const char* fields[9];
  unsigned int pictureSize;
  const char* mime;
};

// Rows of the frame table: the four-character id, the three-character one.
const char* const kIds[9][2] = {{"TALB", "TAL"}, {"TPE1", "TP1"}, {"TPE2", "TP2"},
                                {"TCOM", "TCM"}, {"TCON", "TCO"}, {"TIT2", "TT2"},
                                {"TYER", "TYE"}, {"TRCK", "TRK"}, {"TPOS", "TPA"}};

const CorpusCase kCorpus[] = {
    {"mutagen/97-unknown-23-update.mp3", 4, {kNone, "aaaaaaaaaaaaaaaaaaaaaaa vvvvvvvvvvvvvvvvveeeeeerrrrrrrrrrrrrrrryyyyyyyyyyyyy loooooooooooooooooooooooooooooonnnnnnggggggggggggg artist name", kNone, kNone, kNone, "aaaaaaaaaaaaaaaaaaaaaaa vvvvvvvvvvvvvvvvveeeeeerrrrrrrrrrrrrrrryyyyyyyyyyyyy loooooooooooooooooooooooooooooonnnnnnggggggggggggg ttttttttttttttttiiiiiiiiiiiiiittttttttttllllllllllllllleeeeeeeeeeeeeeeeeee", kNone, kNone, kNone}, 0, ""},
    // mutagen merges the ID3v1 tag's year "0000" into the ID3v2 tag; nothing is merged here. TCON "35" names House.
    {"mutagen/apev2-lyricsv2.mp3", 5, {kNone, "Auth", kNone, kNone, "House", "A song   ", kNone, kNone, kNone}, 0, ""},
    {"mutagen/audacious-trailing-id32-apev2.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    // its ID3v2 tag trails the audio, so the last 128 bytes are no ID3v1 tag.
    {"mutagen/audacious-trailing-id32-id31.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/bad-POPM-frame.mp3", 5, {"emit and exude", "she", kNone, "pjat lain", "Other", "Emit and exude", "2004", "4", kNone}, 0, ""},
    // album and artist are ID3v1's, which mutagen merges in; TYER is ISO-8859-1 bytes FE FF, handed out raw.
    {"mutagen/bad-TYER-frame.mp3", 4, {kNone, kNone, kNone, kNone, kNone, "This track has an invalid TYER frame, that used to be able to break Mutagen", "\xFE\xFF", kNone, kNone}, 0, ""},
    {"mutagen/bad-xing.mp3", 4, {"Patlabor CD Box Deluxe Disc 3", "Ito Kazunori", kNone, kNone, "Anime", "09-28-2001", "1992", "12", kNone}, 0, ""},
    {"mutagen/emptyfile.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    // the album is ID3v1's alone (mutagen merges it in).
    {"mutagen/id3v1v2-combined.mp3", 5, {kNone, "Anais Mitchell", kNone, kNone, kNone, "cosmic american", "2004", "3/11", kNone}, 0, ""},
    {"mutagen/id3v22-test.mp3", 3, {"Hymns for the Exiled", "Anais Mitchell", kNone, kNone, kNone, "cosmic american", "2004", "3/11", kNone}, 0, ""},
    {"mutagen/id3v23_unsynch.id3", 4, {"100% Jazz", "Nina Simone", kNone, kNone, kNone, "My babe just cares for me", kNone, "03", kNone}, 0, ""},
    // TDRC "2023" answers TYER.
    {"mutagen/id3v24_extended_header.id3", 5, {"Mutagen Bug Reports", "Snild Dolkow", kNone, kNone, "Relaxation..? :)", "One Second of Silence", "2023", "1", kNone}, 0, ""},
    // extended-header flag set without an extended header.
    {"mutagen/issue_21.id3", 5, {"Better Living Through Chemistr", "FatBoy Slim", kNone, kNone, "Bigbeat", "Punk To Funk", "1996", "9", kNone}, 0, ""},
    {"mutagen/lame-peak.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/lame.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/lame397v9short.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/no-tags.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/silence-44-s-mpeg2.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/silence-44-s-mpeg25.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"mutagen/silence-44-s-v1.mp3", 2, {"Quod Libet Test Data", "piman", kNone, kNone, "Darkwave", "Silence", "2004", "2", kNone}, 0, ""},
    // two TPE1 frames: the first answers (mutagen merges them into "piman", "jzig").
    {"mutagen/silence-44-s.mp3", 4, {"Quod Libet Test Data", "piman", kNone, kNone, "Silence", "Silence", "2004", "02/10", kNone}, 0, ""},
    {"mutagen/too-short.mp3", 3, {"Hieroglyph", "Hieroglyph", kNone, kNone, kNone, "Track 10", kNone, "10/10", kNone}, 0, ""},
    // TCOM is an encoding byte alone: a frame with empty text (mutagen drops it). TCON "(3)Dance": the refinement.
    {"mutagen/vbri.mp3", 4, {"I Can Walk On Water I Can Fly", "Basshunter", kNone, "", "Dance", "I Can Walk On Water I Can Fly", "2007", "01", kNone}, 0, ""},
    {"mutagen/xing.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    // TCON "(80)" is Folk; the MIME type stays as written.
    {"taglib/005411.id3", 5, {"Sunshine Superman", "Donovan", kNone, kNone, "Folk", "Sunshine Superman", "1966", "1", kNone}, 36061, "image/jpg"},
    // ID3v1.0 behind an APE tag.
    {"taglib/ape-id3v1.mp3", 1, {kNone, kNone, kNone, kNone, kNone, "Title", kNone, kNone, kNone}, 0, ""},
    {"taglib/ape-id3v2.mp3", 5, {kNone, kNone, kNone, kNone, kNone, "Title", kNone, kNone, kNone}, 0, ""},
    {"taglib/ape.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/bladeenc.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/broken-tenc.id3", 5, {"1985", "A Ha", kNone, kNone, "80s", "Take On Me", "1985", "1", kNone}, 0, ""},
    // the tag claims more than the file holds (mutagen refuses it); the compressed APIC inflates.
    {"taglib/compressed_id3_frame.mp3", 5, {"<Undefined>", "Moby", kNone, kNone, "Techno-Dance", "Braveheart Theme (Techno remix", kNone, kNone, kNone}, 86414, "image/bmp"},
    // the APIC's declared decompressed size is wrong: the stream's real output counts. TYER and TRCK are an encoding byte alone (mutagen drops them).
    {"taglib/compressed_id3_frame_invalid.mp3", 4, {"<Undefined>", "Moby", kNone, kNone, "Techno-Dance", "Braveheart Theme (Techno remix", "", "", kNone}, 86414, "image/bmp"},
    {"taglib/duplicate_id3v2.mp3", 4, {"AlbumXXXX", "ArtistXXXX", kNone, kNone, kNone, "TitleXXXX", kNone, kNone, kNone}, 0, ""},
    // TALB is UTF-8 with a stray 0x9C: U+FFFD. TDRC "2005-09-05" answers TYER. The tag claims more than the file holds.
    {"taglib/excessive_alloc.mp3", 5, {"Music\xEF\xBF\xBDof the Sun", "Rihanna", kNone, kNone, "Reggae", "Bush", "2005", "10/13", kNone}, 0, ""},
    // TDRC answers TYER.
    {"taglib/extended-header.mp3", 5, {"Vo Chrieger U Drache", "Excelsis", kNone, kNone, "Folk/Power Metal", "Druids", "2013", "03", kNone}, 0, ""},
    {"taglib/garbage.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/id3v22-tda.mp3", 3, {kNone, kNone, kNone, kNone, kNone, kNone, "2010", "1", kNone}, 0, ""},
    {"taglib/invalid-frames1.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/invalid-frames2.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/invalid-frames3.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    // ID3v2.2 PIC of format "PNG".
    {"taglib/itunes10.mp3", 3, {"Album", "Artist", "Album Artist", "Composer", "Heavy Metal", "iTunes10MP3", "2011", "1/10", "1/2"}, 2315, "image/png"},
    {"taglib/lame_cbr.mp3", 4, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/lame_vbr.mp3", 4, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/mpeg2.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    // TCON "13" is Pop.
    {"taglib/rare_frames.mp3", 5, {kNone, kNone, kNone, kNone, "Pop", kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/toc_many_children.mp3", 5, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
    {"taglib/unsynch.id3", 4, {"100% Jazz", "Nina Simone", kNone, kNone, kNone, "My babe just cares for me", kNone, "03", kNone}, 0, ""},
    {"taglib/unsynch24.id3", 5, {kNone, kNone, kNone, kNone, kNone, "Hi", kNone, kNone, kNone}, 0, ""},
    // TCON "(3)" is Dance; the tag claims more than the file holds.
    {"taglib/w000.mp3", 4, {"Knowing You", "Sergio Galoyan f. Tamra Keenan", kNone, kNone, "Dance", "Knowing You", kNone, "1", kNone}, 0, ""},
    {"taglib/xing.mp3", 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}, 0, ""},
};

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string PathOf(const char* file) { return std::string(ID3P_CORPUS_DIR) + "/" + file; }

// The corpus is not part of the repository: without its folder the test is skipped, with a line
// saying how to get it. A folder that is there but lacks a file is a failure.
#define SKIP_WITHOUT_CORPUS()                                                                          \
  do {                                                                                                 \
    std::error_code error;                                                                             \
    if (!std::filesystem::is_directory(ID3P_CORPUS_DIR, error))                                        \
      GTEST_SKIP() << "no sample corpus at " ID3P_CORPUS_DIR " (put it beside the checkout as "        \
                      "../shared/corpus, or point ID3P_CORPUS_DIR at it)";                             \
  } while (false)

TEST(Corpus, EachFileYieldsWhatItHolds) {
  SKIP_WITHOUT_CORPUS();
  for (const auto& c : kCorpus) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = ReadFile(PathOf(c.file));
    ASSERT_FALSE(bytes.empty() && std::string(c.file) != "mutagen/emptyfile.mp3") << "missing " << PathOf(c.file);
    auto id3 = Read(bytes);
    EXPECT_EQ(id3->version(), c.version);
    EXPECT_EQ(id3->isValid(), c.version != 0);
    for (size_t i = 0; i < 9; ++i) {
      SCOPED_TRACE(kIds[i][0]);
      std::optional<std::string> text = Text(*id3, kIds[i][0]);
      if (!text) text = Text(*id3, kIds[i][1]);
      EXPECT_EQ(text, c.fields[i] ? std::optional<std::string>(c.fields[i]) : std::nullopt);
    }
    const Art art = AlbumArt(*id3);
    EXPECT_EQ(art.size, c.pictureSize);
    EXPECT_EQ(art.mime, c.mime);
    EXPECT_EQ(art.data != nullptr, c.pictureSize != 0);

    // ID3v2 only: the same for ID3v2 tags, nothing for ID3v1 ones.
    auto v2only = Read(bytes, true);
    EXPECT_EQ(v2only->version(), c.version >= 3 ? c.version : 0);
  }
}

// What the ID3v2 reading of some bytes yields: the version and, per row of the frame table, the text
// of the first frame of its id (or none), and the picture.
struct Reading {
  int version = 0;
  std::optional<std::string> fields[9];
  unsigned int pictureSize = 0;
  std::string mime;
};

Reading ReadV2(const Bytes& bytes) {
  Reading r;
  auto id3 = Read(bytes, true);
  r.version = id3->version();
  for (size_t i = 0; i < 9; ++i) {
    r.fields[i] = Text(*id3, kIds[i][0]);
    if (!r.fields[i]) r.fields[i] = Text(*id3, kIds[i][1]);
  }
  const Art art = AlbumArt(*id3);
  r.pictureSize = art.data ? art.size : 0;
  r.mime = art.data ? art.mime : "";
  return r;
}

// Every prefix of the first kilobytes of each file, read as ID3v2: a cut tag is no tag, or the same
// tag with fewer frames. Each prefix yields a subset of the whole tag's frames, each as the whole tag
// has it, and a longer prefix keeps every frame a shorter one had: frames come in the tag's order.
TEST(Corpus, EveryPrefixYieldsPartOfTheWholeTag) {
  SKIP_WITHOUT_CORPUS();
  size_t cutTags = 0;
  for (const auto& c : kCorpus) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = ReadFile(PathOf(c.file));
    const Reading whole = ReadV2(bytes);
    Reading previous;
    for (size_t cut = 0; cut <= std::min<size_t>(bytes.size(), 2048); cut += 3) {
      SCOPED_TRACE(cut);
      const Reading part = ReadV2(Bytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
      if (part.version == 0) {
        for (const auto& field : part.fields) EXPECT_FALSE(field.has_value());
        EXPECT_EQ(part.pictureSize, 0u);
        EXPECT_EQ(previous.version, 0) << "a longer prefix lost the tag";
        previous = part;
        continue;
      }
      ++cutTags;
      EXPECT_EQ(part.version, whole.version);
      for (size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(kIds[i][0]);
        if (part.fields[i]) {
          EXPECT_EQ(part.fields[i], whole.fields[i]);
        }
        if (previous.fields[i]) {
          EXPECT_TRUE(part.fields[i].has_value()) << "a longer prefix lost the frame";
        }
      }
      if (part.pictureSize != 0) {
        EXPECT_EQ(part.pictureSize, whole.pictureSize);
        EXPECT_EQ(part.mime, whole.mime);
      }
      if (previous.pictureSize != 0) {
        EXPECT_NE(part.pictureSize, 0u) << "a longer prefix lost the picture";
      }
      previous = part;
    }
  }
  // Cut tags that read as tags were met: the invariant was checked on frames, not only on "no tag".
  EXPECT_GT(cutTags, 0u);
}

}  // namespace
}  // namespace id3test
