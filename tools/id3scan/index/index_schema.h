// The index database's tables, how a file is known to be one, and the steps that bring an older
// index up to this build's tables.
#pragma once

#include <cstddef>
#include <cstdint>

// In the header of every index (PRAGMA application_id): "id3s". A file without it is not written,
// whatever its tables; only the indexes of schema version 1, made before the mark, are taken
// without it, by their exact tables (see IsVersion1Index).
constexpr uint32_t kApplicationId = 0x69643373;

// The schema this build writes, in the header as PRAGMA user_version. A database of a higher
// version is refused, never changed.
constexpr int kSchemaVersion = 3;

// kMigrations[v] takes a database from schema version v to v + 1 (0: an empty database; 1: the
// first schema, which kept its version in a table instead of the header; 2: before the audio
// columns, warnings, legacy page and the frames table, a step that also marks every row as read
// by no scan, so that the next scan reads each file once more and fills them). A new index runs them
// all. They are run in one transaction with the header's new version, so a database is at one
// version or the next, never between. A change of schema is a new step at the end, never an edit
// of one that has shipped.
extern const char* const kMigrations[kSchemaVersion];

// The columns a scan writes, in the order of the table. The nine fields of tag text (kFieldColumns)
// are at kFirstFieldColumn; each field's name is also the key the library gives it.
constexpr size_t kFieldCount = 9;
extern const char* const kFieldColumns[kFieldCount];
enum FileColumn : size_t {
  kPathColumn,
  kSizeColumn,
  kMtimeColumn,
  kVersionColumn,
  kFirstFieldColumn,
  kPictureMimeColumn = kFirstFieldColumn + kFieldCount,
  kPictureSizeColumn,
  kScannedColumn,
  kDurationColumn,  // from schema version 3 on
  kBitrateColumn,
  kSampleRateColumn,
  kChannelsColumn,
  kWarningsColumn,
  kLegacyPageColumn,
  kLegacyConfidenceColumn,
  kFileColumnCount
};
extern const char* const kFileColumns[kFileColumnCount];

// The columns of the frames table, one row per value of a text-bearing frame, in table order.
enum FrameColumn : size_t {
  kFrameFileColumn,  // files.id of the file the frame is in
  kFramePositionColumn,  // with the file, the key: one table, kept in the order of the file's rows
  kFrameIdColumn,
  kFrameDescriptionColumn,
  kFrameLanguageColumn,
  kFrameValueColumn,
  kFrameColumnCount
};
extern const char* const kFrameColumns[kFrameColumnCount];

// The generated column the rows are found and walked by, unique and indexed: the path's bytes with
// '/' as 0x00 (see WalkKey).
constexpr const char kWalkKeyColumn[] = "walk_key";
