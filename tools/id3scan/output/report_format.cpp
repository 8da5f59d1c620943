/*
 * Formats one file's report as a text block, a JSON line or a CSV row, appended to the caller's
 * string. The public functions at the end walk layout.fields in order and hand each field to the
 * helpers of their format, so the layout alone decides what appears and where. The formats treat
 * missing data differently: text leaves the row out, JSON mostly writes null, and CSV writes an
 * empty cell so the columns stay aligned. Files that could not be read have their own JSON and CSV
 * functions. No state is kept between calls.
 */
#include "output/report_format.h"

#include <charconv>  // to_chars
#include <cstdio>    // snprintf
#include <cstring>   // memcpy, strlen, strcmp

#include "output/frame_format.h"
#include "text/text_escape.h"

namespace {

constexpr size_t kLabelWidth = 13;  // "albumartist" and two spaces

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Both the order in which text shows these keys and the list IsKnownKey() tests against, so a key
// added here moves from the unsorted rest into the sorted part without being shown twice.
const char* const kDisplayOrder[] = {"title",    "artist",      "album",      "albumartist", "composer",
                                     "year",     "tracknumber", "discnumber", "genre"};

bool IsKnownKey(const char* key) {
  for (const char* known : kDisplayOrder)
    if (std::strcmp(key, known) == 0) return true;
  return false;
}

// The first letters tell most of the nine keys apart without a call.
bool KeyIs(const metadata& pair, const char* key) {
  // A null key is compared as an empty one, which keeps own[0] readable. The key passed in must
  // not be null.
  const char* own = OrEmpty(pair.key);
  return own[0] == key[0] && std::strcmp(own, key) == 0;
}

// A number as JSON writes it: up to six significant digits, no exponent for 0..1.
std::string Decimal(double value, const char* format = "%.6g") {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

// A number appended without a string of its own.
void AppendUnsigned(std::string* out, uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  out->append(digits, static_cast<size_t>(end - digits));
}

// 3:25.120, or 1:02:03.004 from an hour on.
std::string Duration(uint64_t ms) {
  // 205120 ms is 205 s, 3:25.120. 3723004 ms is 3723 s, which is past the hour: 3723 / 3600 = 1,
  // 3723 / 60 % 60 = 2 and 3723 % 60 = 3, so 1:02:03.004.
  const uint64_t seconds = ms / 1000;
  char text[48];
  if (seconds >= 3600)
    std::snprintf(text, sizeof(text), "%llu:%02u:%02u.%03u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                  static_cast<unsigned>(ms % 1000));
  else
    std::snprintf(text, sizeof(text), "%u:%02u.%03u", static_cast<unsigned>(seconds / 60),
                  static_cast<unsigned>(seconds % 60), static_cast<unsigned>(ms % 1000));
  return text;
}

// ---- Text ----

void AppendLabel(std::string* out, const char* label) {
  const size_t length = std::strlen(label);
  out->append("  ");
  AppendPrintable(out, label, length);
  // "title" gets 8 spaces and "albumartist" 2, so the values start in one column. A label of 12
  // characters or more gets a single space and pushes its value to the right.
  out->append(length < kLabelWidth - 1 ? kLabelWidth - length : 1, ' ');
}

void AppendTextRow(std::string* out, const char* label, const std::string& value) {
  AppendLabel(out, label);
  AppendPrintable(out, value.data(), value.size());
  out->push_back('\n');
}

// Merging is recorded by key and not by pair, so every pair with a merged key is marked.
bool FromV1(const FileReport& report, const char* key) {
  for (const std::string& merged : report.fromV1)
    if (merged == key) return true;
  return false;
}

void AppendPairRow(std::string* out, const metadata& pair, const FileReport& report) {
  const char* key = OrEmpty(pair.key);
  const char* value = OrEmpty(pair.value);
  AppendLabel(out, key);
  AppendPrintable(out, value, std::strlen(value));
  if (FromV1(report, key)) out->append("  (ID3v1)");
  out->push_back('\n');
}

void AppendTextTags(std::string* out, const FileReport& report) {
  const TagView& tag = report.tag;
  // The known keys in reading order, then any other key in the library's order.
  for (const char* known : kDisplayOrder) {
    // The inner loop does not stop at the first match, because a key may occur several times; each
    // pair gets its own row, in the library's order.
    for (size_t i = 0; i < tag.pairCount; ++i)
      if (KeyIs(tag.pairs[i], known)) AppendPairRow(out, tag.pairs[i], report);
  }
  for (size_t i = 0; i < tag.pairCount; ++i)
    if (!IsKnownKey(OrEmpty(tag.pairs[i].key))) AppendPairRow(out, tag.pairs[i], report);
}

std::string PictureText(const TagView& tag) {
  // Reads the first character of mime, so it must not be null. The caller asks only when there is
  // a picture.
  std::string text = *tag.mime != '\0' ? std::string(tag.mime) : std::string("unknown type");
  text += ", " + std::to_string(tag.pictureSize) + (tag.pictureSize == 1 ? " byte" : " bytes");
  return text;
}

std::string DurationText(const AudioSummary& audio) {
  if (!audio.hasDuration) return "not known";
  return Duration(audio.durationMs) + (audio.estimated ? " (estimated)" : "");
}

std::string BitrateText(const AudioSummary& audio) {
  // The bitrate counts as known only together with the duration, the rule JSON and CSV follow as
  // well. Without it only the kind of stream is named.
  if (!audio.hasDuration) return audio.vbr ? "VBR" : "CBR";
  return std::to_string(audio.bitrateKbps) + " kbps" + (audio.vbr ? " VBR" : " CBR");
}

void AppendTextAudio(std::string* out, const AudioSummary& audio) {
  AppendTextRow(out, "duration", DurationText(audio));
  std::string stream = audio.format;
  // The comma after the format depends on there being one: without a format the row starts with
  // the bitrate, as in "128 kbps CBR, 44100 Hz".
  stream += (stream.empty() ? "" : ", ") + BitrateText(audio) + ", " + std::to_string(audio.sampleRate) + " Hz";
  if (!audio.mode.empty()) stream += ", " + audio.mode;
  AppendTextRow(out, "audio", stream);
  if (!audio.encoder.empty()) AppendTextRow(out, "encoder", audio.encoder);
  if (audio.hasGapless)
    AppendTextRow(out, "gapless",
                  "delay " + std::to_string(audio.encoderDelay) + ", padding " + std::to_string(audio.encoderPadding));
  std::string gain;
  // Up to three parts share one row, and each later part adds a comma only if something stands
  // before it: "track -6.5 dB, peak 0.98" when there is no album gain. The format %+.1f keeps the
  // sign on positive gains too.
  if (audio.hasTrackGain) gain += "track " + Decimal(audio.trackGainDb, "%+.1f") + " dB";
  if (audio.hasAlbumGain) gain += (gain.empty() ? "" : ", ") + std::string("album ") + Decimal(audio.albumGainDb, "%+.1f") + " dB";
  if (audio.hasPeak) gain += (gain.empty() ? "" : ", ") + std::string("peak ") + Decimal(audio.peak);
  if (!gain.empty()) AppendTextRow(out, "replaygain", gain);
}

std::string LegacyText(const LegacySummary& legacy) {
  // The confidence belongs to the page and is shown only with one. Page P at 0.9 with runner-up Q
  // and the key title gives "P, confidence 0.900, runner-up Q: title".
  std::string text =
      legacy.page.empty() ? "page not known" : legacy.page + ", confidence " + Decimal(legacy.confidence, "%.3f");
  if (!legacy.runnerUp.empty()) text += ", runner-up " + legacy.runnerUp;
  if (!legacy.fields.empty()) {
    text += ":";
    for (const std::string& key : legacy.fields) text += " " + key;
  }
  return text;
}

// ---- JSON ----

void AppendJsonValue(std::string* out, const char* value) {
  AppendJsonString(out, value, std::strlen(value), InvalidUtf8::kReplace);
}

void AppendJsonValue(std::string* out, const std::string& value) {
  AppendJsonString(out, value.data(), value.size(), InvalidUtf8::kReplace);
}

// `,"key":` (no comma before the first) in one append: keys are short names of ours.
void AppendJsonKey(std::string* out, bool* first, const char* key) {
  char text[64];
  const size_t size = std::strlen(key);
  // The four extra bytes are the comma, two quotes and the colon, so keys of up to 60 characters
  // take the short way below.
  if (size + 4 > sizeof text) {
    if (!*first) out->push_back(',');
    *first = false;
    out->push_back('"');
    out->append(key, size);
    out->append("\":");
    return;
  }
  text[0] = ',';
  text[1] = '"';
  std::memcpy(text + 2, key, size);
  text[size + 2] = '"';
  text[size + 3] = ':';
  // The text is always built with its comma, and the first key starts one byte later: for "path" 7
  // of the 8 bytes are appended.
  const size_t skip = *first ? 1 : 0;
  out->append(text + skip, size + 4 - skip);
  *first = false;
}

// The values of the pairs from `i` on whose key is key: one string, or an array of several.
void AppendJsonValuesOf(std::string* out, const TagView& tag, size_t i, const char* key) {
  // Looks only at pairs after i, so i has to be the first pair with this key; values of earlier
  // ones would be lost. Counting first tells whether an opening bracket is needed before anything
  // is written.
  size_t repeats = 0;
  for (size_t j = i + 1; j < tag.pairCount; ++j) repeats += KeyIs(tag.pairs[j], key);
  if (repeats == 0) {
    AppendJsonValue(out, OrEmpty(tag.pairs[i].value));
    return;
  }
  out->push_back('[');
  AppendJsonValue(out, OrEmpty(tag.pairs[i].value));
  for (size_t j = i + 1; j < tag.pairCount; ++j) {
    if (!KeyIs(tag.pairs[j], key)) continue;
    out->push_back(',');
    AppendJsonValue(out, OrEmpty(tag.pairs[j].value));
  }
  out->push_back(']');
}

// Writes each key once, at the place of its first pair, since repeated names in a JSON object are
// commonly reduced to one by parsers. The pairs artist A, title T, artist B become
// {"artist":["A","B"],"title":"T"}.
void AppendJsonTags(std::string* out, const TagView& tag) {
  out->push_back('{');
  // A handful of pairs per tag: grouping by a quadratic scan allocates nothing.
  bool firstKey = true;
  for (size_t i = 0; i < tag.pairCount; ++i) {
    const char* key = OrEmpty(tag.pairs[i].key);
    bool seen = false;
    // If an earlier pair has the same key, its array already holds this value.
    for (size_t j = 0; j < i && !seen; ++j) seen = KeyIs(tag.pairs[j], key);
    if (seen) continue;
    if (!firstKey) out->push_back(',');
    firstKey = false;
    AppendJsonString(out, key, std::strlen(key), InvalidUtf8::kReplace);
    out->push_back(':');
    AppendJsonValuesOf(out, tag, i, key);
  }
  out->push_back('}');
}

// The first match is enough, because AppendJsonValuesOf() collects the later ones itself. A key
// the tag lacks gives null, so the member is there on every line.
void AppendJsonField(std::string* out, const TagView& tag, const char* key) {
  for (size_t i = 0; i < tag.pairCount; ++i) {
    if (KeyIs(tag.pairs[i], key)) {
      AppendJsonValuesOf(out, tag, i, key);
      return;
    }
  }
  out->append("null");
}

void AppendJsonPicture(std::string* out, const TagView& tag) {
  if (tag.picture == nullptr) {
    out->append("null");
    return;
  }
  out->append("{\"mime\":");
  AppendJsonValue(out, tag.mime);
  out->append(",\"size\":");
  out->append(std::to_string(tag.pictureSize));
  out->push_back('}');
}

void AppendJsonAudio(std::string* out, const AudioSummary& audio) {
  if (!audio.present) {
    out->append("null");
    return;
  }
  // Each branch writes the opening brace and the same two members, so the rest can go on with a
  // comma in both cases.
  if (audio.hasDuration) {
    out->append("{\"duration_ms\":");
    AppendUnsigned(out, audio.durationMs);
    out->append(",\"bitrate_kbps\":");
    AppendUnsigned(out, audio.bitrateKbps);
  } else {
    out->append("{\"duration_ms\":null,\"bitrate_kbps\":null");
  }
  out->append(",\"sample_rate\":");
  AppendUnsigned(out, audio.sampleRate);
  out->append(",\"channels\":");
  AppendUnsigned(out, audio.channels);
  out->append(",\"mode\":");
  AppendJsonValue(out, audio.mode);
  out->append(",\"format\":");
  AppendJsonValue(out, audio.format);
  out->append(audio.vbr ? ",\"vbr\":true" : ",\"vbr\":false");
  out->append(audio.estimated ? ",\"estimated\":true" : ",\"estimated\":false");
  out->append(",\"encoder\":");
  if (audio.encoder.empty())
    out->append("null");
  else
    AppendJsonValue(out, audio.encoder);
  // The members from here on are left out when unknown, unlike the ones above, which are there
  // with null, false or an empty string. A reader has to test for their presence.
  if (audio.hasGapless)
    out->append(",\"encoder_delay\":" + std::to_string(audio.encoderDelay) +
                ",\"encoder_padding\":" + std::to_string(audio.encoderPadding));
  if (audio.hasTrackGain) out->append(",\"track_gain_db\":" + Decimal(audio.trackGainDb));
  if (audio.hasAlbumGain) out->append(",\"album_gain_db\":" + Decimal(audio.albumGainDb));
  if (audio.hasPeak) out->append(",\"peak\":" + Decimal(audio.peak));
  out->push_back('}');
}

void AppendJsonAudioNumber(std::string* out, bool known, uint64_t value) {
  if (known)
    AppendUnsigned(out, value);
  else
    out->append("null");
}

void AppendJsonLegacy(std::string* out, const LegacySummary& legacy) {
  if (!legacy.present) {
    out->append("null");
    return;
  }
  out->append("{\"page\":");
  // An empty page makes the confidence null too, so a number never stands there without the page
  // it refers to.
  if (legacy.page.empty()) {
    out->append("null,\"confidence\":null");  // no page known
  } else {
    AppendJsonValue(out, legacy.page);
    out->append(",\"confidence\":" + Decimal(legacy.confidence));
  }
  out->append(",\"runner_up\":");
  if (legacy.runnerUp.empty())
    out->append("null");
  else
    AppendJsonValue(out, legacy.runnerUp);
  out->append(",\"fields\":[");
  for (size_t i = 0; i < legacy.fields.size(); ++i) {
    if (i > 0) out->push_back(',');
    AppendJsonValue(out, legacy.fields[i]);
  }
  out->append("]}");
}

void AppendJsonWarnings(std::string* out, const std::vector<Warning>& warnings) {
  out->push_back('[');
  for (size_t i = 0; i < warnings.size(); ++i) {
    if (i > 0) out->push_back(',');
    out->append("{\"code\":");
    AppendJsonValue(out, warnings[i].code);
    out->append(",\"message\":");
    AppendJsonValue(out, warnings[i].message);
    out->push_back('}');
  }
  out->push_back(']');
}

// ---- CSV ----

void AppendCsvCell(std::string* out, bool* first, const std::string& value) {
  if (!*first) out->push_back(',');
  *first = false;
  // Only a comma, a quote or a line break makes quotes necessary. The cell say "hi" becomes "say
  // ""hi""", with each inner quote doubled.
  if (value.find_first_of(",\"\r\n") == std::string::npos) {
    AppendValidUtf8(out, value.data(), value.size());
    return;
  }
  std::string valid;
  // The text is converted before the quotes are doubled, so the loop below works on the bytes that
  // are really written.
  AppendValidUtf8(&valid, value.data(), value.size());
  out->push_back('"');
  for (const char c : valid) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

// The values of a key, joined by "; " when it occurs more than once.
std::string CsvValuesOf(const TagView& tag, const char* key) {
  std::string joined;
  // The flag, and not joined.empty(), decides on the separator: an empty first value followed by x
  // gives "; x", so the count of values can still be seen.
  bool any = false;
  for (size_t i = 0; i < tag.pairCount; ++i) {
    if (!KeyIs(tag.pairs[i], key)) continue;
    if (any) joined += "; ";
    joined += OrEmpty(tag.pairs[i].value);
    any = true;
  }
  return joined;
}

// Every pair as "key: value", one per line.
std::string CsvTags(const TagView& tag) {
  std::string joined;
  for (size_t i = 0; i < tag.pairCount; ++i) {
    // The line break makes AppendCsvCell() quote the cell, so several pairs stay within one row.
    if (i > 0) joined += "\n";
    joined += OrEmpty(tag.pairs[i].key);
    joined += ": ";
    joined += OrEmpty(tag.pairs[i].value);
  }
  return joined;
}

std::string CsvWarnings(const std::vector<Warning>& warnings) {
  std::string joined;
  for (size_t i = 0; i < warnings.size(); ++i) {
    // Joined like the tags, one warning per line within a single quoted cell; no warnings give an
    // empty cell.
    if (i > 0) joined += "\n";
    joined += warnings[i].code + ": " + warnings[i].message;
  }
  return joined;
}

// These names head the cells that AppendCsvField() writes for kAudio. Both lists must keep the
// same length and order, or the values move under the wrong headings.
const char* const kAudioColumns[] = {"duration_ms", "bitrate_kbps", "sample_rate", "channels", "mode",
                                     "format",      "vbr",          "estimated",   "encoder"};

// The column names of a field.
std::vector<std::string> CsvColumns(Field field) {
  // For each field this must give as many names as AppendCsvField() writes cells. Fields not
  // listed have one column, named as in --fields.
  switch (field) {
    case Field::kPicture: return {"picture_mime", "picture_size"};
    case Field::kAudio: return std::vector<std::string>(std::begin(kAudioColumns), std::end(kAudioColumns));
    case Field::kDuration: return {"duration_ms"};
    case Field::kBitrate: return {"bitrate_kbps"};
    case Field::kLegacy: return {"legacy_page", "legacy_confidence"};
    default: return {FieldName(field)};
  }
}

// An unknown number is an empty cell and not 0, which would read as a measured value.
std::string AudioNumber(bool known, uint64_t value) { return known ? std::to_string(value) : std::string(); }

void AppendCsvField(std::string* out, bool* first, Field field, const std::string& path, const FileReport& report,
                    const char* error) {
  const TagView& tag = report.tag;
  const AudioSummary& audio = report.audio;
  // VersionName() gives a name for any number, so without this test an unread file would show a
  // version in its row.
  const bool read = error == nullptr;
  switch (field) {
    case Field::kPath: AppendCsvCell(out, first, path); return;
    case Field::kVersion: AppendCsvCell(out, first, read ? VersionName(tag.version) : ""); return;
    case Field::kTags: AppendCsvCell(out, first, CsvTags(tag)); return;
    case Field::kPicture:
      // Both picture cells are written even without a picture, to keep the later columns in place.
      AppendCsvCell(out, first, tag.picture != nullptr ? tag.mime : "");
      AppendCsvCell(out, first, tag.picture != nullptr ? std::to_string(tag.pictureSize) : "");
      return;
    case Field::kAudio:
      AppendCsvCell(out, first, AudioNumber(audio.hasDuration, audio.durationMs));
      AppendCsvCell(out, first, AudioNumber(audio.hasDuration, audio.bitrateKbps));
      // Sample rate and channels need only the audio summary to be present, while the two cells
      // before them need a known duration.
      AppendCsvCell(out, first, AudioNumber(audio.present, audio.sampleRate));
      AppendCsvCell(out, first, AudioNumber(audio.present, audio.channels));
      AppendCsvCell(out, first, audio.mode);
      AppendCsvCell(out, first, audio.format);
      // Three states: an empty cell without audio, so that "false" is said only of a stream that
      // was found.
      AppendCsvCell(out, first, audio.present ? (audio.vbr ? "true" : "false") : "");
      AppendCsvCell(out, first, audio.present ? (audio.estimated ? "true" : "false") : "");
      AppendCsvCell(out, first, audio.encoder);
      return;
    case Field::kDuration: AppendCsvCell(out, first, AudioNumber(audio.hasDuration, audio.durationMs)); return;
    case Field::kBitrate: AppendCsvCell(out, first, AudioNumber(audio.hasDuration, audio.bitrateKbps)); return;
    case Field::kSampleRate: AppendCsvCell(out, first, AudioNumber(audio.present, audio.sampleRate)); return;
    case Field::kChannels: AppendCsvCell(out, first, AudioNumber(audio.present, audio.channels)); return;
    case Field::kLegacy:
      AppendCsvCell(out, first, report.legacy.present ? report.legacy.page : "");
      // The confidence depends on the page, as in the other formats; a legacy summary without a
      // page leaves both cells empty.
      AppendCsvCell(out, first, !report.legacy.page.empty() ? Decimal(report.legacy.confidence) : "");
      return;
    case Field::kWarnings: AppendCsvCell(out, first, CsvWarnings(report.warnings)); return;
    case Field::kError: AppendCsvCell(out, first, OrEmpty(error)); return;
    // Takes the nine fields that have a library key. FieldKey() is null for all others and KeyIs()
    // would read through it, so a new field without a key needs its own case here and in the text
    // and JSON switches.
    default: AppendCsvCell(out, first, CsvValuesOf(tag, FieldKey(field))); return;
  }
}

}  // namespace

const char* VersionName(int version) {
  static const char* const kNames[] = {"no tag", "ID3v1", "ID3v1.1", "ID3v2.2", "ID3v2.3", "ID3v2.4"};
  // The index is checked at both ends, so a number the table does not know gives "unknown" instead
  // of a read outside it.
  if (version < 0 || version >= static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) return "unknown";
  return kNames[version];
}

void AppendTextReport(std::string* out, const std::string& path, const FileReport& report,
                      const ReportLayout& layout) {
  const TagView& tag = report.tag;
  const AudioSummary& audio = report.audio;
  AppendPrintable(out, path.data(), path.size());
  out->push_back('\n');
  for (const Field field : layout.fields) {
    switch (field) {
      case Field::kPath:
      case Field::kError: break;  // the block's heading; errors go to standard error
      case Field::kVersion: AppendTextRow(out, "version", VersionName(tag.version)); break;
      case Field::kTags: AppendTextTags(out, report); break;
      case Field::kPicture:
        // Without a picture there is no row at all, and the audio and legacy rows below follow the
        // same rule.
        if (tag.picture != nullptr) AppendTextRow(out, "picture", PictureText(tag));
        break;
      case Field::kAudio:
        if (audio.present) AppendTextAudio(out, audio);
        break;
      case Field::kDuration:
        if (audio.present) AppendTextRow(out, "duration", DurationText(audio));
        break;
      case Field::kBitrate:
        if (audio.present) AppendTextRow(out, "bitrate", BitrateText(audio));
        break;
      case Field::kSampleRate:
        if (audio.present) AppendTextRow(out, "sample_rate", std::to_string(audio.sampleRate) + " Hz");
        break;
      case Field::kChannels:
        if (audio.present) AppendTextRow(out, "channels", std::to_string(audio.channels));
        break;
      case Field::kLegacy:
        if (report.legacy.present) AppendTextRow(out, "legacy", LegacyText(report.legacy));
        break;
      case Field::kWarnings:
        for (const Warning& warning : report.warnings) AppendTextRow(out, "warning", warning.code + ": " + warning.message);
        break;
      default:
        // Goes through all the pairs, so a repeated key gives several rows and a missing one none.
        for (size_t i = 0; i < tag.pairCount; ++i)
          if (KeyIs(tag.pairs[i], FieldKey(field))) AppendPairRow(out, tag.pairs[i], report);
        break;
    }
  }
  if (layout.frames && report.hasView) AppendTextFrames(out, report.view);
  // The empty line separates this block from the next file's.
  out->push_back('\n');
}

void AppendJsonReport(std::string* out, const std::string& path, const FileReport& report,
                      const ReportLayout& layout) {
  const TagView& tag = report.tag;
  const AudioSummary& audio = report.audio;
  out->push_back('{');
  // Shared by all the AppendJsonKey() calls below: it becomes false with the first member written,
  // whichever field that is, and so decides where commas go.
  bool first = true;
  for (const Field field : layout.fields) {
    switch (field) {
      case Field::kPath:
        AppendJsonKey(out, &first, "path");
        // Uses the same mode as AppendJsonError(), so a path is spelled alike in a report and in
        // an error line. Tag values use kReplace.
        AppendJsonString(out, path.data(), path.size(), InvalidUtf8::kSurrogateEscape);
        break;
      case Field::kVersion:
        AppendJsonKey(out, &first, "version");
        out->append(std::to_string(tag.version));
        // One field gives two members. The second can carry its comma in the literal because
        // "version" always stands right before it.
        out->append(",\"version_name\":\"");
        out->append(VersionName(tag.version));
        out->push_back('"');
        break;
      case Field::kTags:
        AppendJsonKey(out, &first, "tags");
        AppendJsonTags(out, tag);
        break;
      case Field::kPicture:
        AppendJsonKey(out, &first, "picture");
        AppendJsonPicture(out, tag);
        break;
      case Field::kAudio:
        AppendJsonKey(out, &first, "audio");
        AppendJsonAudio(out, audio);
        break;
      case Field::kDuration:
        AppendJsonKey(out, &first, "duration_ms");
        AppendJsonAudioNumber(out, audio.hasDuration, audio.durationMs);
        break;
      case Field::kBitrate:
        AppendJsonKey(out, &first, "bitrate_kbps");
        AppendJsonAudioNumber(out, audio.hasDuration, audio.bitrateKbps);
        break;
      case Field::kSampleRate:
        AppendJsonKey(out, &first, "sample_rate");
        AppendJsonAudioNumber(out, audio.present, audio.sampleRate);
        break;
      case Field::kChannels:
        AppendJsonKey(out, &first, "channels");
        AppendJsonAudioNumber(out, audio.present, audio.channels);
        break;
      case Field::kLegacy:
        AppendJsonKey(out, &first, "legacy");
        AppendJsonLegacy(out, report.legacy);
        break;
      case Field::kWarnings:
        AppendJsonKey(out, &first, "warnings");
        AppendJsonWarnings(out, report.warnings);
        break;
      case Field::kError: break;  // a file that could not be read has a line of its own
      default:
        // Only fields with a library key get here, as in AppendCsvField(); FieldKey() must not be
        // null.
        AppendJsonKey(out, &first, FieldKey(field));
        AppendJsonField(out, tag, FieldKey(field));
        break;
    }
  }
  // Written even when nothing was merged, so an empty array means that merging was on and added
  // nothing.
  if (layout.mergeV1) {
    AppendJsonKey(out, &first, "from_id3v1");
    out->push_back('[');
    for (size_t i = 0; i < report.fromV1.size(); ++i) {
      if (i > 0) out->push_back(',');
      AppendJsonValue(out, report.fromV1[i]);
    }
    out->push_back(']');
  }
  if (layout.frames) {
    // This happens when kError is the only field, since it writes no member in JSON, and mergeV1
    // is off.
    if (first) {
      // No field before: the members start the object.
      std::string members;
      AppendJsonFrames(&members, report.view);
      // Starts at position 1 to drop the leading comma, which turns {,"frames": into {"frames":.
      out->append(members, 1, std::string::npos);
    } else {
      AppendJsonFrames(out, report.view);
    }
  }
  // The newline ends the record: each file is one object on one line.
  out->append("}\n");
}

// Takes no layout: the path and the reason are written whichever fields were chosen, so a failed
// file can be identified in any case.
void AppendJsonError(std::string* out, const std::string& path, const char* reason) {
  out->append("{\"path\":");
  AppendJsonString(out, path.data(), path.size(), InvalidUtf8::kSurrogateEscape);
  out->append(",\"error\":");
  AppendJsonValue(out, reason);
  out->append("}\n");
}

void AppendCsvHeader(std::string* out, const ReportLayout& layout) {
  bool first = true;
  // Walks the same fields in the same order as the row functions below, which keeps headings and
  // cells together.
  for (const Field field : layout.fields)
    for (const std::string& column : CsvColumns(field)) AppendCsvCell(out, &first, column);
  out->append("\r\n");
}

void AppendCsvReport(std::string* out, const std::string& path, const FileReport& report,
                     const ReportLayout& layout) {
  bool first = true;
  // The null error marks the file as read, which fills the version cell and leaves an error cell
  // empty.
  for (const Field field : layout.fields) AppendCsvField(out, &first, field, path, report, nullptr);
  out->append("\r\n");
}

void AppendCsvError(std::string* out, const std::string& path, const char* reason, const ReportLayout& layout) {
  // One empty report serves all failed files; it is const, so calls can share it. The row keeps
  // its full number of cells, with the path and the reason in their columns if the layout has
  // them.
  static const FileReport kNothing;
  bool first = true;
  for (const Field field : layout.fields) AppendCsvField(out, &first, field, path, kNothing, reason);
  out->append("\r\n");
}
