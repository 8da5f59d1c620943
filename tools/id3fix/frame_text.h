// The texts of the frames this tool converts, split from the bytes they are stored in, and written
// again in another encoding with everything else in the frame as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace id3fix {

// True for the frames whose encoding-0 texts are converted: text frames (TXXX included), COMM,
// USLT and APIC (its description).
bool IsConvertibleFrame(const std::string& id);

// A frame's data after its encoding byte, as pieces: texts in the frame's encoding, and bytes that
// are no text (a language code, a MIME type and picture type, the picture).
struct Piece {
  bool isText;
  bool terminated;        // a text followed by the encoding's terminator
  std::string_view bytes; // the text without terminator, or the raw bytes
};

// Splits the data of a convertible frame (encoding byte first, unsynchronisation and group byte
// already removed) into pieces, in any of the four encodings. False when the frame is too short,
// its encoding unknown, or a text that must be terminated is not; pieces then means nothing. Texts
// of encodings 1 and 2 keep their byte-order marks.
bool SplitFrameData(const std::string& id, std::string_view data, std::vector<Piece>* pieces);

// The encoding byte values.
constexpr uint8_t kLatin1 = 0;
constexpr uint8_t kUtf16 = 1;  // with a byte-order mark
constexpr uint8_t kUtf8 = 3;

// Writes the encoding byte and the pieces, texts given in UTF-8 (texts[i] for the i-th text
// piece) and encoded as `encoding` (kUtf16: little-endian with a mark, kUtf8), raw pieces as
// they are.
void JoinFrameData(const std::vector<Piece>& pieces, const std::vector<std::string>& texts, uint8_t encoding,
                   std::string* data);

// A text piece's UTF-8 reading in `encoding` (1: with its own mark; 2: big-endian; 3: UTF-8 as is);
// false for bytes that do not form text in it (then used only to check what this tool wrote).
bool DecodeText(std::string_view bytes, uint8_t encoding, std::string* utf8);

// True when the bytes hold one above 0x7F.
bool HasHighByte(std::string_view bytes);
// True when the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);
// The bytes read as ISO-8859-1, in UTF-8: what a reader that trusts the encoding byte shows.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace id3fix
