// The shared library exports the nine functions, under their C++ names, and nothing else of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Runs nm and keeps each output line up to its first space, which in the posix format is the
// symbol name. A failed popen gives an empty set, so the comparison then fails instead of passing
// unnoticed.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> symbols;
  const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return symbols;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string name(line);
    name = name.substr(0, name.find(' '));
    symbols.insert(name);
  }
  pclose(pipe);
  return symbols;
}

TEST(Exports, ExactlyTheNineFunctions) {
  const std::set<std::string> expected = {
      "_Z20ID3ParserCreatParserPPv",     "_Z21ID3ParserDeleteParserPv",
      "_Z16ID3ParserParseV1PvPKhj",      "_Z16ID3ParserParseV2PvPKhj",
      "_Z16ID3ParserGetSizePvPj",        "_Z15ID3ParserGetTagPvP8metadata",
      "_Z20ID3ParserGetAlbumArtPvPjPPc", "_Z19ID3ParserGetVersionPv",
      "_Z18ID3ParserGetV2SizePvPKhj",
  };
  // Mangled names carry the parameter types, `PvPKhj` being void*, const unsigned char*, unsigned
  // int, so a changed parameter fails here too.
  EXPECT_EQ(DefinedDynamicSymbols(ID3P_LIBRARY_PATH), expected);
}

TEST(Exports, LibraryFileName) {
  const std::string path = ID3P_LIBRARY_PATH;
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "lib_id3_parser_tolvane.so");
}

}  // namespace
