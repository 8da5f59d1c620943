// The parts of id3scan that decide what reaches the output and the cover folder.
#include <gtest/gtest.h>

#include <stdio.h>  // tmpfile
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <algorithm>
#include <cstring>

#include "index_path.h"
#include "output/cover_writer.h"
#include "output/report_format.h"
#include "read/cached_file.h"
#include "text/text_escape.h"
#include "walk/name_filter.h"
#include "walk/tree_walk.h"

namespace {

// Returns only what the call appended, as the output starts empty. Passing the size rather than a
// C string lets a NUL inside the text reach the escaper.
std::string Json(const std::string& text, InvalidUtf8 invalid) {
  std::string out;
  AppendJsonString(&out, text.data(), text.size(), invalid);
  return out;
}

std::string Printable(const std::string& text) {
  std::string out;
  AppendPrintable(&out, text.data(), text.size());
  return out;
}

// One input with its three expected forms. The fields are std::string and not char pointers
// because an input may hold a NUL, which needs an explicit length.
struct EscapeCase {
  const char* name;
  std::string in;
  std::string json;        // with InvalidUtf8::kReplace
  std::string jsonBytes;   // with InvalidUtf8::kSurrogateEscape
  std::string printable;
};

const EscapeCase kEscapeCases[] = {
    {"plain ASCII", "Blue Monday", "\"Blue Monday\"", "\"Blue Monday\"", "Blue Monday"},
    {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\"", "a\"b\\c"},
    {"named control escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"", "\"\\b\\f\\n\\r\\t\"", "\\x08\\x0c\\x0a\\x0d\\x09"},
    {"other controls and DEL", std::string("\x01\x1b[0m\x7f", 6), "\"\\u0001\\u001b[0m\\u007f\"",
     "\"\\u0001\\u001b[0m\\u007f\"", "\\x01\\x1b[0m\\x7f"},
    {"two, three and four byte UTF-8", "\xc3\xa9\xe5\x91\xa8\xf0\x9f\x8e\xb5",
     "\"\xc3\xa9\xe5\x91\xa8\xf0\x9f\x8e\xb5\"",
     "\"\xc3\xa9\xe5\x91\xa8\xf0\x9f\x8e\xb5\"", "\xc3\xa9\xe5\x91\xa8\xf0\x9f\x8e\xb5"},
    {"C1 control (CSI)", "\xc2\x9b" "2J", "\"\xc2\x9b" "2J\"", "\"\xc2\x9b" "2J\"", "\\u009b2J"},
    {"bidirectional override and line separator", "\xe2\x80\xae" "x\xe2\x80\xa8", "\"\xe2\x80\xae" "x\xe2\x80\xa8\"",
     "\"\xe2\x80\xae" "x\xe2\x80\xa8\"", "\\u202ex\\u2028"},
    {"lone Latin-1 byte", "caf\xe9", "\"caf\xef\xbf\xbd\"", "\"caf\\udce9\"", "caf\\xe9"},
    {"overlong slash", "\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", "\"\\udcc0\\udcaf\"", "\\xc0\\xaf"},
    {"encoded surrogate", "\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", "\"\\udced\\udca0\\udc80\"",
     "\\xed\\xa0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"",
     "\"\\udcf4\\udc90\\udc80\\udc80\"", "\\xf4\\x90\\x80\\x80"},
    {"sequence cut by the end", "ok\xe5\x91", "\"ok\xef\xbf\xbd\xef\xbf\xbd\"", "\"ok\\udce5\\udc91\"", "ok\\xe5\\x91"},
    {"NUL inside", std::string("a\0b", 3), "\"a\\u0000b\"", "\"a\\u0000b\"", "a\\x00b"},
};

TEST(TextEscape, JsonAndTerminalForms) {
  for (const EscapeCase& c : kEscapeCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Json(c.in, InvalidUtf8::kReplace), c.json);
    EXPECT_EQ(Json(c.in, InvalidUtf8::kSurrogateEscape), c.jsonBytes);
    EXPECT_EQ(Printable(c.in), c.printable);
  }
}

// The report points into the vector and copies nothing, so the vector must outlive the report and
// must not be resized meanwhile. Passing a temporary would leave the pointer dangling.
FileReport MakeTag(int version, const std::vector<metadata>& pairs) {
  FileReport report;
  report.tag.version = version;
  report.tag.pairs = pairs.data();
  report.tag.pairCount = pairs.size();
  return report;
}

const std::vector<Field> kJsonFields = DefaultFields(ReportFormat::kJson);
const std::vector<Field> kTextFields = DefaultFields(ReportFormat::kText);

// The three artists, though apart in the input, gather in one array at the place of the first,
// ahead of the title. A key that occurs once stays a plain string, so a reader of the JSON has to
// accept both shapes.
TEST(JsonReport, RepeatedKeyBecomesAnArrayInFirstOccurrenceOrder) {
  const std::vector<metadata> pairs = {
      {"artist", "Simon"}, {"title", "The Boxer"}, {"artist", "Garfunkel"}, {"year", "1969"}, {"artist", "Halee"}};
  std::string out;
  AppendJsonReport(&out, "a/b.mp3", MakeTag(5, pairs), kJsonFields);
  EXPECT_EQ(out,
            "{\"path\":\"a/b.mp3\",\"version\":5,\"version_name\":\"ID3v2.4\",\"tags\":{\"artist\":"
            "[\"Simon\",\"Garfunkel\",\"Halee\"],\"title\":\"The Boxer\",\"year\":\"1969\"},\"picture\":null,"
            "\"audio\":null,\"legacy\":null,\"warnings\":[]}\n");
}

TEST(JsonReport, PictureAndNullStrings) {
  // A null value and a null key are both written as empty strings, and neither drops its pair.
  const std::vector<metadata> pairs = {{"title", nullptr}, {nullptr, "x"}};
  FileReport report = MakeTag(4, pairs);
  const unsigned char bytes[3] = {1, 2, 3};
  report.tag.picture = bytes;
  // Only the type and the size reach the JSON, never the picture's bytes, so the three values
  // above do not show in the expected text.
  report.tag.pictureSize = sizeof(bytes);
  report.tag.mime = "image/png";
  std::string out;
  AppendJsonReport(&out, "p.mp3", report, kJsonFields);
  EXPECT_EQ(out,
            "{\"path\":\"p.mp3\",\"version\":4,\"version_name\":\"ID3v2.3\",\"tags\":{\"title\":\"\",\"\":\"x\"},"
            "\"picture\":{\"mime\":\"image/png\",\"size\":3},\"audio\":null,\"legacy\":null,\"warnings\":[]}\n");
}

// The input order is genre, zzz, year, title, artist, artist, and the rows come out as title,
// artist, artist, year, genre, with the unknown key last. A repeated key gets a row for each
// value, in input order, and the missing picture gets none.
TEST(TextReport, KnownKeysInReadingOrderThenOthers) {
  const std::vector<metadata> pairs = {{"genre", "Rock"}, {"zzz", "other"}, {"year", "1977"},
                                       {"title", "Heroes"}, {"artist", "A"}, {"artist", "B"}};
  std::string out;
  AppendTextReport(&out, "h.mp3", MakeTag(3, pairs), kTextFields);
  EXPECT_EQ(out,
            "h.mp3\n"
            "  version      ID3v2.2\n"
            "  title        Heroes\n"
            "  artist       A\n"
            "  artist       B\n"
            "  year         1977\n"
            "  genre        Rock\n"
            "  zzz          other\n"
            "\n");
}

// Every read through the cache gives the file's bytes, from the prefix, the tail, the window or
// straight from the file, and never more than the file holds.
TEST(CachedFile, ReadsAreTheFilesBytesWhereverTheyComeFrom) {
  std::string bytes(100 * 1024, '\0');
  // The product alone would repeat every 256 bytes. The slow second term breaks that: byte 0 is 0
  // and byte 256 is 1792 + 1, which is 1 in a char, so a read from an offset wrong by 256 is
  // noticed.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  // The cache reads through the descriptor, which does not see bytes still waiting in the stdio
  // buffer.
  ASSERT_EQ(fflush(file), 0);
  const size_t size = bytes.size();  // 100 KiB: the cases below hold it in a size_t on 32-bit targets too
  const auto* prefix = reinterpret_cast<const unsigned char*>(bytes.data());
  struct Case {
    uint64_t offset;
    size_t n;
  };
  // The cases run in this order on one cache, so a read may meet what earlier ones left behind, as
  // 40002 does after 40000. With a prefix of 600 bytes, the read of 20 at 590 takes ten bytes from
  // each side of its end. Others start at the end of the file, start past it, or ask for more than
  // it holds.
  const Case cases[] = {
      {0, 10},          {5, 600},          {590, 20},         {size - 128, 128}, {size - 10, 100},
      {size, 4},        {size + 9, 4},     {40000, 3},        {40002, 2000},     {39000, 5000},
      {1000, 40 * 1024}, {size - 9000, 9000}, {0, size + 10},
  };
  // With no prefix, the same reads have to be served without it and must give the same bytes.
  for (const size_t prefixSize : {size_t{0}, size_t{600}}) {
    CachedFile cache;
    cache.reset(fileno(file), size, prefix, prefixSize);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "prefix " << prefixSize << " offset " << c.offset << " n " << c.n);
      // Sixteen bytes more than requested, all preset to 0x55, show a write beyond the requested
      // length.
      std::string out(c.n + 16, '\x55');
      const ssize_t got = cache.read(c.offset, &out[0], c.n);
      // The first test keeps the unsigned subtraction from wrapping for offsets past the end. At
      // offset size - 10 with n 100, the result is min(100, 10), so 10 bytes are wanted.
      const size_t want = c.offset >= size ? 0 : std::min<uint64_t>(c.n, size - c.offset);
      ASSERT_EQ(got, static_cast<ssize_t>(want));
      // substr throws when its start lies beyond the string, so the offset size + 9 is clamped to
      // size, where the wanted length is 0 anyway.
      EXPECT_EQ(out.substr(0, want), bytes.substr(std::min<uint64_t>(c.offset, size), want));
      EXPECT_EQ(out.substr(want), std::string(c.n + 16 - want, '\x55'));  // nothing past what was read
    }
  }
  fclose(file);
}

// The position in the array is the version code, so the order of the names matters. The codes just
// outside, 6 and -1, must give a name too and not read past a table.
TEST(VersionName, EveryCode) {
  const char* const expected[] = {"no tag", "ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "ID3v2.4"};
  for (int code = 0; code < 6; ++code) EXPECT_STREQ(VersionName(code), expected[code]);
  EXPECT_STREQ(VersionName(6), "unknown");
  EXPECT_STREQ(VersionName(-1), "unknown");
}

// A stem becomes a file name in the cover folder, so it must not hold a slash or begin with a dot.
// For "x/..mp3" the extension goes, "." is left, and the leading dot turns into "_". A path with
// no name in it, such as "///", falls back to "cover".
TEST(CoverStem, NamesHoldNoFolderAndNoHiddenFile) {
  struct Case {
    const char* name;
    std::string path;
    std::string stem;
  };
  const Case cases[] = {
      {"plain", "music/a/song.mp3", "song"},
      {"no folder", "song.mp3", "song"},
      {"absolute", "/etc/passwd", "passwd"},
      {"only the last dot goes", "a/b.c.mp3", "b.c"},
      {"no extension", "a/track", "track"},
      {"dot dot name", "x/..mp3", "_"},
      {"hidden file", "x/.song.mp3", "_song"},
      {"dot only", "x/.", "_"},
      {"trailing slash", "x/y/", "y"},
      {"parent reference", "../../..", "_"},
      {"control characters", "x/a\nb\x1b" "c.mp3", "a_b_c"},
      {"empty stem", "", "cover"},
      {"only slashes", "///", "cover"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoverStem(c.path), c.stem);
  }
}

TEST(CoverStem, LongNameIsCutOnACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 150; ++i) name += "\xe5\x91\xa8";  // 450 bytes of three-byte characters
  const std::string stem = CoverStem("dir/" + name + ".mp3");
  // The limit is an upper bound and not the exact length: when kMaxStem is not a multiple of
  // three, the stem ends one or two bytes short of it.
  EXPECT_LE(stem.size(), kMaxStem);
  // Each character takes three bytes, so a remainder would mean that one was cut in half.
  EXPECT_EQ(stem.size() % 3, 0u);
  EXPECT_EQ(stem, name.substr(0, stem.size()));
}

// Matching ignores case and accepts the bare "JPG" and "PNG" as well as full types. The whole
// string has to match: "image/png/../x" gives "bin", so no part of a file's own text gets into the
// name of the cover.
TEST(ExtensionForMime, KnownTypesAndTheRest) {
  const std::pair<const char*, const char*> cases[] = {
      {"image/jpeg", "jpg"}, {"IMAGE/JPEG", "jpg"}, {"image/jpg", "jpg"}, {"JPG", "jpg"},
      {"image/png", "png"},  {"PNG", "png"},        {"image/gif", "gif"}, {"image/bmp", "bmp"},
      {"image/webp", "webp"}, {"", "bin"},          {"image/tiff", "bin"}, {"image/png/../x", "bin"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ExtensionForMime(c.first), c.second) << c.first;
}

// What counts is the text after the last dot, and all of it: "a.mp3.bak" and "a.mp30" are refused,
// and "amp3" has no dot at all. A name that is nothing but the extension, ".mp3", is accepted.
TEST(NameFilter, AudioExtensionsInAnyCaseByDefault) {
  const NameFilter audio;
  const std::pair<const char*, bool> cases[] = {
      {"a.mp3", true},  {"a.MP3", true},    {"a.Mp2", true},    {"a.mpa", true},  {"a.AAC", true},
      {"x.y.mp3", true}, {".mp3", true},    {"a.mp3.bak", false}, {"a.mp30", false}, {"amp3", false},
      {"a.flac", false}, {"a.", false},     {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(audio.wants(c.first), c.second) << c.first;
  EXPECT_TRUE(NameFilter::Everything().wants("README"));
}

// An extension may be given with or without its leading dot and in either case. An empty item, an
// inner dot or a slash makes the whole list invalid instead of being skipped.
TEST(NameFilter, ExtensionLists) {
  struct Case {
    const char* list;
    bool valid;
    std::vector<std::pair<const char*, bool>> names;
  };
  const Case cases[] = {
      {"id3", true, {{"dump.id3", true}, {"dump.ID3", true}, {"a.mp3", false}}},
      {".MP3,id3", true, {{"a.mp3", true}, {"b.id3", true}, {"c.mp2", false}}},
      {"tar.gz", false, {}},
      {"", false, {}},
      {"mp3,", false, {}},
      {",mp3", false, {}},
      {"a/b", false, {}},
      {".", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    NameFilter filter;
    std::string error;
    // An assertion, because the names below mean something only for a filter that was parsed as
    // expected. Invalid lists carry no names, so their loop does nothing.
    ASSERT_EQ(NameFilter::Parse(c.list, &filter, &error), c.valid) << error;
    if (!c.valid) {
      // The message has to quote the list as it was given, so that the user can see which argument
      // was refused.
      EXPECT_NE(error.find(c.list), std::string::npos) << error;
    }
    for (const auto& name : c.names) EXPECT_EQ(filter.wants(name.first), name.second) << name.first;
  }
}

// The result keeps the order of the list, which later becomes the order of columns and members.
// Names are case-sensitive, so "title,Title" fails as an unknown field and not as a repeated one.
TEST(FieldList, NamesInTheirOrderEachOnce) {
  std::vector<Field> fields;
  std::string error;
  ASSERT_TRUE(ParseFieldList("genre,path,sample_rate,warnings", &fields, &error)) << error;
  EXPECT_EQ(fields, (std::vector<Field>{Field::kGenre, Field::kPath, Field::kSampleRate, Field::kWarnings}));
  const std::pair<const char*, const char*> bad[] = {
      {"title,Title", "unknown field 'Title'"}, {"title,,album", "unknown field ''"},
      {"album,album", "field 'album' given twice"}, {"", "unknown field ''"}};
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseFieldList(c.first, &fields, &error)) << c.first;
    // rfind with position 0 can match only at the start, so this checks how the message begins and
    // leaves its remainder free.
    EXPECT_EQ(error.rfind(c.second, 0), 0u) << error;
  }
}

// One file's report through each format, with fields chosen: the fields in their order, a field
// the file lacks as null (JSON) or an empty cell (CSV) or no row (text), and values escaped each
// its own way.
TEST(FieldList, EachFormatShowsTheFieldsInTheirOrder) {
  // The title holds a comma, quotes and a line break, so each format has to apply its own escaping
  // to the same value.
  const std::vector<metadata> pairs = {{"title", "A, \"B\"\nC"}, {"artist", "X"}, {"artist", "Y"}};
  FileReport report = MakeTag(4, pairs);
  report.warnings.push_back({"frames-skipped", "1 frame"});
  report.audio.present = true;
  report.audio.hasDuration = true;
  // 61005 ms is 1 minute, 1 second and 5 ms: the text report shows 1:01.005, while JSON and CSV
  // keep the plain number.
  report.audio.durationMs = 61005;
  report.audio.bitrateKbps = 128;
  report.audio.sampleRate = 44100;
  report.audio.channels = 2;
  const std::vector<Field> fields = {Field::kArtist, Field::kTitle, Field::kAlbum, Field::kDuration,
                                     Field::kWarnings, Field::kPath};
  std::string json;
  AppendJsonReport(&json, "d/\xff.mp3", report, fields);
  EXPECT_EQ(json,
            "{\"artist\":[\"X\",\"Y\"],\"title\":\"A, \\\"B\\\"\\nC\",\"album\":null,\"duration_ms\":61005,"
            "\"warnings\":[{\"code\":\"frames-skipped\",\"message\":\"1 frame\"}],\"path\":\"d/\\udcff.mp3\"}\n");
  std::string csv;
  AppendCsvHeader(&csv, fields);
  AppendCsvReport(&csv, "d/\xff.mp3", report, fields);
  // The error row follows the layout passed to it, not the header above, so it has three cells:
  // the path, quoted for its comma, an empty title and the message.
  AppendCsvError(&csv, "gone,.mp3", "No such file or directory",
                 ReportLayout({Field::kPath, Field::kTitle, Field::kError}));
  // Repeated values share one cell, joined by "; ". Rows end in CRLF, but the line break inside
  // the quoted title stays a bare newline.
  EXPECT_EQ(csv,
            "artist,title,album,duration_ms,warnings,path\r\n"
            "X; Y,\"A, \"\"B\"\"\nC\",,61005,frames-skipped: 1 frame,d/\xef\xbf\xbd.mp3\r\n"
            "\"gone,.mp3\",,No such file or directory\r\n");
  std::string text;
  // The path is the heading although it stands last in the list, and it gets no row of its own.
  // The album, which the file lacks, leaves no trace.
  AppendTextReport(&text, "d/\xff.mp3", report, fields);
  EXPECT_EQ(text,
            "d/\\xff.mp3\n"
            "  artist       X\n"
            "  artist       Y\n"
            "  title        A, \"B\"\\x0aC\n"
            "  duration     1:01.005\n"
            "  warning      frames-skipped: 1 frame\n"
            "\n");
}

struct AbsoluteCase {
  const char* name;
  const char* path;
  const char* absolute;  // from the current folder /home/me
};

// "." components and extra slashes can be dropped without changing what a path names. ".." cannot
// be dropped by text alone, because the component before it may be a symbolic link, so it stays.
const AbsoluteCase kAbsoluteCases[] = {
    {"relative", "music/a.mp3", "/home/me/music/a.mp3"},
    {"dot components and repeated slashes", ".//music/./a.mp3", "/home/me/music/a.mp3"},
    {"trailing slash", "music/", "/home/me/music"},
    {"the current folder", ".", "/home/me"},
    {"absolute stays", "/srv//x/", "/srv/x"},
    {"the root", "/", "/"},
    {"dot-dot is kept", "../x/../y", "/home/me/../x/../y"},
    {"names that start with a dot", ".hidden/..mp3", "/home/me/.hidden/..mp3"},
};

TEST(AbsolutePath, FromTheCurrentFolder) {
  for (const AbsoluteCase& c : kAbsoluteCases) {
    SCOPED_TRACE(c.name);
    std::string out;
    // The current folder is passed in, so the result does not depend on where the test runs. A
    // path that starts with a slash makes no use of it.
    AbsolutePath(c.path, "/home/me", &out);
    EXPECT_EQ(out, c.absolute);
  }
}

// Splits a path into its components, the order the walk compares them in.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  // An absolute path yields an empty first component, and a trailing slash an empty last one:
  // "/m/a/" becomes "", "m", "a", "". It therefore sorts right after "/m/a" and before anything
  // inside that folder.
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
    parts.push_back(path.substr(start, slash - start));
  parts.push_back(path.substr(start));
  return parts;
}

// Plain byte order would put "/m/a b.mp3" before "/m/a/x.mp3", since a space is lower than a
// slash. The walk finishes folder "a" first, because "a" is a prefix of "a b.mp3". The keys must
// give that order when compared as bytes.
TEST(WalkKey, OrdersPathsAsTheWalkReachesThem) {
  // Names with bytes on both sides of '/' (0x2f) and a prefix of one another.
  std::vector<std::string> paths = {"/m/a/x.mp3",  "/m/a b.mp3", "/m/a-b.mp3",      "/m/a.mp3",
                                    "/m/a/b/c",    "/m/a\x01",   "/m/a0",           "/m/\xc3\xa9",
                                    "/m/\xff/z",   "/m/a/",      "/m/A",            "/m/a/b"};
  std::vector<std::string> byWalk = paths;
  // The expected order comes from comparing whole components, independently of WalkKey.
  // std::string compares bytes as unsigned, so names starting with 0xff come last.
  std::sort(byWalk.begin(), byWalk.end(),
            [](const std::string& a, const std::string& b) { return Components(a) < Components(b); });
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const std::string& path : paths) {
    std::string key;
    WalkKey(path.data(), path.size(), &key);
    std::string back;
    PathOfKey(key.data(), key.size(), &back);
    // The key must turn back into the exact path, including a trailing slash and bytes that are
    // not UTF-8.
    EXPECT_EQ(back, path);
    keyed.emplace_back(key, path);
  }
  // Pairs compare by key first, so the paths would decide only between equal keys.
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> byKey;
  for (const auto& k : keyed) byKey.push_back(k.second);
  EXPECT_EQ(byKey, byWalk);
}

// The range is half open, from low up to but not including high, and must hold the root itself and
// everything below it. Siblings that merely begin with the same text stay out, even "/m/a\x01",
// whose extra byte is the lowest a file name can contain.
TEST(KeyRangeUnder, ThePathAndWhatIsBelowIt) {
  struct Case {
    const char* root;
    const char* path;
    bool inside;
  };
  const Case kCases[] = {
      {"/m/a", "/m/a", true},        {"/m/a", "/m/a/x.mp3", true}, {"/m/a", "/m/a/b/c", true},
      {"/m/a", "/m/a b.mp3", false}, {"/m/a", "/m/a\x01", false},  {"/m/a", "/m/a.mp3", false},
      {"/m/a", "/m", false},         {"/m/a", "/m/b", false},      {"/", "/anything/at/all", true},
      {"/", "/", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.root) + " " + c.path);
    std::string low, high, key;
    KeyRangeUnder(c.root, &low, &high);
    WalkKey(c.path, std::strlen(c.path), &key);
    EXPECT_EQ(low <= key && key < high, c.inside);
  }
}

// Unlike the key range, this excludes the folder itself, also when it is written with a trailing
// slash. A shared beginning is not enough: "/m/ab" is not below "/m/a". The folder may end in a
// slash, as the root does.
TEST(IsBelow, OnlyWhatIsInsideTheFolder) {
  struct Case {
    const char* path;
    const char* folder;
    bool below;
  };
  const Case kCases[] = {
      {"/m/a/x.mp3", "/m/a", true}, {"/m/a/b/c", "/m/a", true}, {"/m/a", "/m/a", false},
      {"/m/ab", "/m/a", false},     {"/m/a b/x", "/m/a", false}, {"/m", "/m/a", false},
      {"/m/a/", "/m/a", false},     {"/x", "/", true},           {"/", "/", false},
      {"/m/a/x", "/m/a/", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.folder);
    EXPECT_EQ(IsBelow(c.path, c.folder), c.below);
  }
}

}  // namespace
