// Genres: the ID3v1 genre list and the references to it in ID3v2 "TCON" text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace android {
namespace id3 {

// The name of genre `index` of the ID3v1 list (the 80 standard genres and the common extension to
// 191), or null past the list. Static storage.
const char* GenreName(uint32_t index);

// Resolves one genre value of a "TCON"/"TCO" frame: "17" and "(17)" give "Rock", "(4)(17)" gives
// "Disco / Rock", "(RX)" and "(CR)" give "Remix" and "Cover", a refinement after references wins
// over them ("(8)Jazz Fusion" gives "Jazz Fusion"), and "((" starts a literal "(". Anything that is
// not a well-formed reference ("(17", "()", "(") and numbers outside the list stay as written.
// With `keywords` (ID3v2.4), the bare values "RX" and "CR" are resolved too.
std::string ResolveGenre(std::string_view value, bool keywords);

}  // namespace id3
}  // namespace android
