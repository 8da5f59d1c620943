// The fields of a file's report that --fields chooses, and their order.
#pragma once

#include <string>
#include <vector>

enum class Field {
  kPath,
  kVersion,
  // The nine fields, each a key the library gives.
  kTitle,
  kArtist,
  kAlbum,
  kAlbumArtist,
  kComposer,
  kYear,
  kTrackNumber,
  kDiscNumber,
  kGenre,
  kTags,      // every key the library gives, the nine first
  kPicture,
  kAudio,     // the audio properties, whole
  kDuration,
  kBitrate,
  kSampleRate,
  kChannels,
  kLegacy,    // the code page legacy text was read in, its confidence, the runner-up
  kWarnings,
  kError,     // CSV: why the file could not be read
};

enum class ReportFormat { kText, kJson, kCsv };

// The name --fields takes for a field: "path", "title", "sample_rate"...
const char* FieldName(Field field);

// For the nine fields: the library's key ("albumartist"); null for the others.
const char* FieldKey(Field field);

// The fields of a report when --fields is not given.
std::vector<Field> DefaultFields(ReportFormat format);

// A comma-separated list of field names, in the order given, each at most once. False with a
// one-line reason naming the first unknown or repeated name.
bool ParseFieldList(const std::string& list, std::vector<Field>* fields, std::string* error);

// Every field name, comma-separated, for messages and --help.
std::string FieldNames();
