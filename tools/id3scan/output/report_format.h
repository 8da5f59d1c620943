// The per-file output: a text block for a person, or one JSON object per line.
#pragma once

#include <string>

#include "read/file_scanner.h"

// "ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "ID3v2.4", "no tag" for 0, or "unknown".
const char* VersionName(int version);

// Appends the block for a file whose tag was read:
//   path
//     version      ID3v2.3
//     title        Some title
//     picture      image/png, 67 bytes
// followed by an empty line. Known keys come in a fixed order (title, artist, album, albumartist,
// composer, year, tracknumber, discnumber, genre), others after them; a repeated key gives a row
// per value. Path and values are passed through AppendPrintable.
void AppendTextReport(std::string* out, const std::string& path, const TagView& tag);

// Appends one line: {"path":…,"version":4,"version_name":"ID3v2.3","tags":{…},"picture":…}.
// "tags" maps each key to its value, or to an array of its values in the library's order when the
// key occurs more than once; keys in the order of their first occurrence. "picture" is
// {"mime":…,"size":N} or null. Invalid UTF-8 in the path is \udcXX, in values U+FFFD.
void AppendJsonReport(std::string* out, const std::string& path, const TagView& tag);

// Appends one line for a file or folder that could not be read: {"path":…,"error":"reason"}.
void AppendJsonError(std::string* out, const std::string& path, const char* reason);
