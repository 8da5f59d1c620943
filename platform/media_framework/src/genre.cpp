/*
 * Turns genre references into names from a fixed table. ResolveGenre first tries the whole value
 * as a bare number or keyword, then consumes parenthesised references from the left; what remains
 * after them decides the result. Numbers of both forms go through NumberedGenre, which leaves the
 * range check to GenreName. Text that is not a reference is handed back as text, not reported as
 * an error.
 */
#include "genre.h"

#include <iterator>  // std::size

namespace android {
namespace id3 {
namespace {

// A name's position is its genre number (0 "Blues", 17 "Rock"), so inserting or reordering entries
// renames every genre after that point. The assertion below catches a changed count, not a swap.
constexpr const char* kGenres[] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "Alt. Rock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta Rap", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // The common extension.
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast-Fusion", "Bebop", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A Cappella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Afro-Punk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Thrash Metal", "Anime", "JPop", "Synthpop", "Abstract", "Art Rock", "Baroque", "Bhangra",
    "Big Beat", "Breakbeat", "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro",
    "Electroclash", "Emo", "Experimental", "Garage", "Global", "IDM", "Illbient", "Industro-Goth",
    "Jam Band", "Krautrock", "Leftfield", "Lounge", "Math Rock", "New Romantic", "Nu-Breakz",
    "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock", "Trop Rock", "World Music",
    "Neoclassical", "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast", "Indie Rock",
    "G-Funk", "Dubstep", "Garage Rock", "Psybient",
};
static_assert(std::size(kGenres) == 192, "genres 0 to 191");

// The genre a decimal number names, or null: not all digits, or outside the list.
const char* NumberedGenre(std::string_view digits) {
  // Three digits keep n at 999 or less, so it cannot overflow. Leading zeros count: "017" is 17,
  // but "0017" is rejected.
  if (digits.empty() || digits.size() > 3) return nullptr;
  uint32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return nullptr;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  return GenreName(n);
}

// Separates a number outside the list from other text once NumberedGenre has returned null for
// both. Empty text is false, so "()" is no reference.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

}  // namespace

const char* GenreName(uint32_t index) { return index < std::size(kGenres) ? kGenres[index] : nullptr; }

std::string ResolveGenre(std::string_view value, bool keywords) {
  if (const char* name = NumberedGenre(value)) return name;
  if (keywords && value == "RX") return "Remix";
  if (keywords && value == "CR") return "Cover";

  // "(ref)(ref)...refinement"
  std::string names;
  size_t i = 0;
  while (i < value.size() && value[i] == '(') {
    // For "(4)((Live)" the loop stops at i = 3, and the refinement becomes "(Live)".
    if (i + 1 < value.size() && value[i + 1] == '(') break;  // "((": a literal "(" begins the refinement
    const size_t close = value.find(')', i + 1);
    // An unclosed parenthesis discards the names gathered so far: "(4)(17" comes back whole.
    if (close == std::string_view::npos) return std::string(value);
    const std::string_view inner = value.substr(i + 1, close - i - 1);
    const char* name = NumberedGenre(inner);
    // In parentheses these keywords resolve whatever `keywords` says.
    if (!name && inner == "RX") name = "Remix";
    if (!name && inner == "CR") name = "Cover";
    if (!names.empty()) names += " / ";
    if (name) {
      names += name;
    } else if (AllDigits(inner)) {
      // "(4)(200)" gives "Disco / (200)".
      names.append(value.substr(i, close - i + 1));  // a number outside the list, as written
    } else {
      return std::string(value);  // "()", "(Rock)": not a reference
    }
    i = close + 1;
  }
  std::string_view refinement = value.substr(i);
  if (refinement.substr(0, 2) == "((") refinement.remove_prefix(1);
  // With i == 0 no reference was consumed, so plain text, an out-of-range "200" and an empty value
  // return here. The names are used only when references fill the whole value.
  if (!refinement.empty() || i == 0) return std::string(refinement);
  return names;
}

}  // namespace id3
}  // namespace android
