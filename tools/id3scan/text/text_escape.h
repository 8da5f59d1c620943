// Escaping of untrusted text (tag values, file names) for JSON and for a terminal.
#pragma once

#include <cstddef>
#include <string>

// What a byte that is not part of valid UTF-8 becomes in a JSON string.
enum class InvalidUtf8 {
  kReplace,         // U+FFFD (tag values: they should be UTF-8 already)
  kSurrogateEscape  // \udcXX, the byte XX as a lone low surrogate: Python's "surrogateescape"
                    // convention, so os.fsencode(json.loads(line)["path"]) gives the bytes back
};

// Appends text[0, size) to *out as a quoted JSON string: '"', '\' and control characters escaped,
// valid UTF-8 copied as it is, invalid bytes as `invalid` says.
void AppendJsonString(std::string* out, const char* text, size_t size, InvalidUtf8 invalid);

// Appends text[0, size) to *out for display on a terminal: printable UTF-8 as it is; control
// characters (C0, DEL, C1), line and paragraph separators and bidirectional overrides as \xNN or
// \uNNNN, so that no escape sequence or reordering reaches the terminal; invalid bytes as \xNN.
void AppendPrintable(std::string* out, const char* text, size_t size);

// Appends to *out the line id3scan writes to standard error about `what` (a path, shown as
// AppendPrintable shows it): "id3scan: WHAT: REASON" and a newline.
void AppendDiagnostic(std::string* out, const std::string& what, const std::string& reason);

// Returns the length of the valid UTF-8 sequence at text[0, size), or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are not valid). Writes the code point.
size_t DecodeUtf8(const unsigned char* text, size_t size, unsigned* codePoint);

// Appends text[0, size) to *out with each byte that is not part of valid UTF-8 as U+FFFD.
void AppendValidUtf8(std::string* out, const char* text, size_t size);
