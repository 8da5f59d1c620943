// The per-file output: a text block for a person, one JSON object per line, or one CSV row.
// Each shows the fields of a list (--fields), in its order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output/field_list.h"
#include "read/file_report.h"

// What each report shows: the fields in their order, and with frames every frame of the tag view
// and its ID3v1 section after them (text and JSON); with mergeV1 the keys filled from the ID3v1 tag
// are marked (text: "(ID3v1)" after the value; JSON: "from_id3v1": [keys]).
struct ReportLayout {
  ReportLayout(std::vector<Field> fields, bool frames = false, bool mergeV1 = false)  // NOLINT: implicit
      : fields(std::move(fields)), frames(frames), mergeV1(mergeV1) {}
  std::vector<Field> fields;
  bool frames;
  bool mergeV1;
};

// "ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "ID3v2.4", "no tag" for 0, or "unknown".
const char* VersionName(int version);

// Appends the block for a file whose tag was read:
//   path
//     version      ID3v2.3
//     title        Some title
//     picture      image/png, 67 bytes
//     warning      frames-skipped: ...
// followed by an empty line. The path heads the block whatever the fields; each field gives its
// rows, none when the file has nothing for it. `tags` gives the known keys in a fixed order
// (title, artist, album, albumartist, composer, year, tracknumber, discnumber, genre), others
// after them; a repeated key gives a row per value. Everything from the file is passed through
// AppendPrintable.
void AppendTextReport(std::string* out, const std::string& path, const FileReport& report,
                      const ReportLayout& layout);

// Appends one line: {"path":…,"version":4,"version_name":"ID3v2.3","tags":{…},"picture":…,…}.
// "tags" maps each key to its value, or to an array of its values in the library's order when the
// key occurs more than once; keys in the order of their first occurrence. One of the nine fields
// asked for alone is its value, its array, or null. "picture", "audio" and "legacy" are objects or
// null; "warnings" an array of {"code":…,"message":…}. Invalid UTF-8 in the path is \udcXX, in
// values U+FFFD.
void AppendJsonReport(std::string* out, const std::string& path, const FileReport& report,
                      const ReportLayout& layout);

// Appends one line for a file or folder that could not be read: {"path":…,"error":"reason"}.
void AppendJsonError(std::string* out, const std::string& path, const char* reason);

// CSV (RFC 4180): a header row naming the columns of the fields, then a row per file, each line
// ending in CRLF, a value quoted when it holds a comma, a quote or a line end. UTF-8 throughout:
// bytes of a path or value that are not are U+FFFD. Some fields take more than one column
// (picture: picture_mime, picture_size).
void AppendCsvHeader(std::string* out, const ReportLayout& layout);
void AppendCsvReport(std::string* out, const std::string& path, const FileReport& report,
                     const ReportLayout& layout);
// A row for a file or folder that could not be read: the path and, in the error column, the reason.
void AppendCsvError(std::string* out, const std::string& path, const char* reason, const ReportLayout& layout);
