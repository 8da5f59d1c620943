// One file read: with the tag view, the nine fields, the version and the picture come from the view's
// reader instead of a second parse by the library; they must be what the library gives.
#include <gtest/gtest.h>

#include <stdio.h>   // fopen
#include <stdlib.h>  // mkdtemp
#include <unistd.h>  // unlink, rmdir

#include <string>

#include "read/file_reader.h"
#include "tag_builder.h"

namespace id3test {
namespace {

// What a scan reports of a file's tag, as one line a table of cases can compare.
std::string Describe(int error, const TagView& tag) {
  // The error and version come first, so two reads that find no fields still compare unequal when
  // their outcome differs.
  std::string out = "error=" + std::to_string(error) + " version=" + std::to_string(tag.version);
  // Pairs are written in the order the tag holds them, so a changed order fails the comparison
  // just as a changed value does. Key and value are appended as C strings and must not be null
  // here.
  for (size_t i = 0; i < tag.pairCount; ++i) out += std::string(" ") + tag.pairs[i].key + "=" + tag.pairs[i].value;
  if (tag.picture != nullptr) {
    // The size and the two end bytes stand for the picture, which shows a wrong start or length
    // without putting megabytes into a failure message. The last byte is read at pictureSize - 1,
    // so a non-null picture needs a size of at least 1.
    out += " picture=" + std::string(tag.mime) + "," + std::to_string(tag.pictureSize) + "," +
           std::to_string(tag.picture[0]) + "," + std::to_string(tag.picture[tag.pictureSize - 1]);
  }
  return out;
}

// Owns one private folder with a single file in it, which every case overwrites in turn. The
// destructor removes both, so the path is good only while the object lives.
class ScratchFile {
 public:
  ScratchFile() {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset and falls back to /tmp. The six X are the part mkdtemp
    // replaces in place, hence the writable data() below.
    mFolder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/file-reader-XXXXXX";
    // An emptied folder name marks the failure and keeps the destructor from calling rmdir.
    if (mkdtemp(mFolder.data()) == nullptr) mFolder.clear();
    mPath = mFolder + "/file.mp3";
  }
  ~ScratchFile() {
    // The file has to go first, because rmdir removes only an empty folder.
    unlink(mPath.c_str());
    if (!mFolder.empty()) rmdir(mFolder.c_str());
  }
  // Mode "wb" truncates, so a short case leaves no bytes of a longer one before it.
  bool write(const Bytes& bytes) const {
    FILE* file = fopen(mPath.c_str(), "wb");
    if (file == nullptr) return false;
    const bool whole = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands on the left so that the file is closed even after a short write. Its result
    // counts too, since buffered bytes may fail to reach the disk only then.
    return fclose(file) == 0 && whole;
  }
  const char* path() const { return mPath.c_str(); }

 private:
  std::string mFolder;
  std::string mPath;
};

TEST(FileReader, NineFieldsAreTheLibrarysWithTheViewOrWithout) {
  const std::string gbkTitle = "\xD6\xDC\xBD\xDC\xC2\xD7";  // GBK
  const std::string gbkComment =
      "\xD6\xDC\xBD\xDC\xC2\xD7\xB5\xC4\xC6\xDF\xC0\xEF\xCF\xE3\xCA\xC7\xD2\xBB\xCA\xD7\xBA\xDC\xBA\xC3\xCC\xFD"
      "\xB5\xC4\xD6\xD0\xCE\xC4\xB8\xE8\xC7\xFA";
  const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0";  // "Привет мир" in CP1251
  const Bytes v1 = MakeV1("v1 title", "v1 artist", "v1 album", "1990", "c", 7, 17);
  // The leading 0 is the encoding byte for ISO-8859-1. The loop adds 70000 values of one letter
  // and a terminator, which makes a frame body of 140001 bytes.
  Bytes manyValues = {0};
  for (int i = 0; i < 70000; ++i) manyValues.insert(manyValues.end(), {'a', 0});
  FrameOptions compressed;
  compressed.compress = true;
  // Used three times below: whole, cut to its first 40 bytes, and followed by an ID3v1 tag.
  const Bytes common = TagBuilder(Version::V23).text("TIT2", "Title", kUtf16).text("TPE1", "Artist").build();
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"v2.3 UTF-16 and ISO-8859-1", common},
      {"v2.4 UTF-8, a timestamp, genres", TagBuilder(Version::V24).text("TIT2", "t\xC3\xA9", kUtf8).text("TDRC", "2001-02-03")
                                              .textList("TCON", {"17", "RX", "Pop"}).textList("TPE1", {"a", "b"}).build()},
      {"v2.2", TagBuilder(Version::V22).text("TT2", "t").text("TYE", "1999").text("TP1", "a").build()},
      {"legacy text in the nine and in a comment",
       TagBuilder(Version::V23).text("TIT2", gbkTitle).text("TALB", cp1251)
           .frame("COMM", Concat({{0}, FromString("eng"), {0}, FromString(cp1251 + cp1251)})).build()},
      // Alone the title reads as CP1251; with the comment the whole tag reads as GBK.
      {"the nine converted on their own",
       TagBuilder(Version::V23).text("TIT2", "\xCF\xF0\xE8\xE2\xE5\xF2")
           .frame("COMM", Concat({{0}, FromString("eng"), {0}, FromString(gbkComment + gbkComment + gbkComment)})).build()},
      {"legacy text outside the nine only",
       TagBuilder(Version::V23).text("TIT2", "ascii").frame("TXXX", Concat({{0}, FromString("d"), {0}, FromString(gbkTitle)})).build()},
      {"legacy text beside UTF-8", TagBuilder(Version::V24).text("TIT2", cp1251).text("TPE1", "\xC3\xA9t\xC3\xA9", kUtf8).build()},
      {"a picture", TagBuilder(Version::V23).text("TIT2", "t").picture("image/png", 3, "front", FakePng(100)).build()},
      {"a v2.2 picture", TagBuilder(Version::V22).text("TT2", "t").picture("image/jpeg", 3, "", FakeJpeg(80)).build()},
      {"a picture past the first read", TagBuilder(Version::V24).text("TIT2", "t").picture("image/jpeg", 3, "", FakeJpeg(40000)).build()},
      {"unsynchronised, compressed, extended header",
       TagBuilder(Version::V23).unsynchronise().extendedHeader().text("TIT2", "\xFF\xE0 x").text("TALB", "al", kLatin1, compressed).build()},
      {"more values than a view holds", TagBuilder(Version::V23).frame("TPE2", manyValues).text("TIT2", "t").build()},
      {"cut short", Bytes(common.begin(), common.begin() + 40)},
      {"ID3v1 beside", Concat({common, v1})},
      {"refused, ID3v1 read instead", Concat({TagBuilder(Version::V22).text("TT2", "t").headerFlags(0x40).build(), v1})},
      {"ID3v1 alone", Concat({Bytes(300, 0xFF), v1})},
      {"a tag without the nine", TagBuilder(Version::V23).text("TXXX", "x").build()},
      {"no tag", Bytes(500, 0)},
      {"\"ID3\" and no tag", Concat({FromString("ID3"), Bytes(200, 0xFF)})},
      {"over the size probe's cap", TagBuilder(Version::V24).text("TIT2", "t").picture("image/png", 3, "", FakePng(3 << 20)).build()},
  };
  ScratchFile file;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(file.write(c.bytes));
    // A new scanner for each case keeps anything held from the previous file out of the expected
    // line.
    FileScanner library;
    TagView tag;
    // Describe takes the tag by reference, so it sees what scan filled in, whichever argument is
    // evaluated first. The result is a string of its own and stays valid whatever later happens to
    // the scanner's buffers.
    const std::string expected = Describe(library.scan(file.path(), FileOrigin::kGiven, &tag), tag);
    // The view is left at its default here, and the choice of frames must change neither the
    // reported tag nor the presence of a view, even for a file with no tag.
    for (const bool frames : {false, true}) {
      ReadChoices choices;
      choices.frames = frames;
      FileReader reader(choices);
      FileReport report;
      EXPECT_EQ(Describe(reader.read(file.path(), FileOrigin::kGiven, &report), report.tag), expected);
      EXPECT_TRUE(report.hasView);
    }
    // With the view turned off the same line is expected, so both ways of reading are held to the
    // library's result.
    ReadChoices noView;
    noView.view = false;
    FileReader reader(noView);
    FileReport report;
    EXPECT_EQ(Describe(reader.read(file.path(), FileOrigin::kGiven, &report), report.tag), expected);
  }
}

}  // namespace
}  // namespace id3test
