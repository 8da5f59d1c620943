/*
 * Ties each report field to its name and library key through one table, and uses it to parse a
 * --fields list and to list the names. The table is read by position when the Field is known and
 * by name when text is parsed. The default field lists of the three formats are kept apart from
 * it, in a switch.
 */
#include "output/field_list.h"

#include <algorithm>

namespace {

struct FieldRow {
  Field field;
  const char* name;
  const char* key;  // the library's key, for the nine fields
};

// The rows stand in the order of the Field enumerators, because RowOf() uses the enumerator as the
// index: kTitle is 2 and its row is the third. A field added to the enum needs its row at the same
// place.
const FieldRow kFields[] = {
    {Field::kPath, "path", nullptr},
    {Field::kVersion, "version", nullptr},
    {Field::kTitle, "title", "title"},
    {Field::kArtist, "artist", "artist"},
    {Field::kAlbum, "album", "album"},
    {Field::kAlbumArtist, "albumartist", "albumartist"},
    {Field::kComposer, "composer", "composer"},
    {Field::kYear, "year", "year"},
    {Field::kTrackNumber, "tracknumber", "tracknumber"},
    {Field::kDiscNumber, "discnumber", "discnumber"},
    {Field::kGenre, "genre", "genre"},
    {Field::kTags, "tags", nullptr},
    {Field::kPicture, "picture", nullptr},
    {Field::kAudio, "audio", nullptr},
    {Field::kDuration, "duration", nullptr},
    {Field::kBitrate, "bitrate", nullptr},
    {Field::kSampleRate, "sample_rate", nullptr},
    {Field::kChannels, "channels", nullptr},
    {Field::kLegacy, "legacy", nullptr},
    {Field::kWarnings, "warnings", nullptr},
    {Field::kError, "error", nullptr},
};

const FieldRow& RowOf(Field field) { return kFields[static_cast<size_t>(field)]; }

}  // namespace

const char* FieldName(Field field) { return RowOf(field).name; }

const char* FieldKey(Field field) { return RowOf(field).key; }

// Text leaves out kPath because the path heads the block anyway. Only CSV lists kError, since the
// other two formats skip that field.
std::vector<Field> DefaultFields(ReportFormat format) {
  switch (format) {
    case ReportFormat::kText:
      return {Field::kVersion, Field::kTags, Field::kPicture, Field::kAudio, Field::kLegacy, Field::kWarnings};
    case ReportFormat::kJson:
      return {Field::kPath,  Field::kVersion, Field::kTags,    Field::kPicture,
              Field::kAudio, Field::kLegacy,  Field::kWarnings};
    case ReportFormat::kCsv:
      return {Field::kPath,        Field::kVersion,     Field::kTitle,    Field::kArtist,     Field::kAlbum,
              Field::kAlbumArtist, Field::kComposer,    Field::kYear,     Field::kTrackNumber, Field::kDiscNumber,
              Field::kGenre,       Field::kPicture,     Field::kDuration, Field::kBitrate,    Field::kSampleRate,
              Field::kChannels,    Field::kLegacy,      Field::kWarnings, Field::kError};
  }
  return {};
}

// Parses into a local list, so *fields is untouched on failure. An empty list or a trailing comma
// gives an empty name, which matches no row and is refused as unknown.
bool ParseFieldList(const std::string& list, std::vector<Field>* fields, std::string* error) {
  std::vector<Field> parsed;
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const FieldRow* found = nullptr;
    for (const FieldRow& row : kFields)
      if (name == row.name) found = &row;
    if (found == nullptr) {
      *error = "unknown field '" + name + "' (fields: " + FieldNames() + ")";
      return false;
    }
    if (std::find(parsed.begin(), parsed.end(), found->field) != parsed.end()) {
      *error = "field '" + name + "' given twice";
      return false;
    }
    parsed.push_back(found->field);
    if (comma == std::string::npos) break;
    // For "title,year" the comma is at 5, so the next name starts at 6 and runs to the end.
    start = comma + 1;
  }
  *fields = parsed;
  return true;
}

std::string FieldNames() {
  std::string names;
  for (const FieldRow& row : kFields) {
    if (!names.empty()) names.append(",");
    names.append(row.name);
  }
  return names;
}
