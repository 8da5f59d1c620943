/*
 * Serializes a TagView into JSON by appending to a string the caller owns, never clearing it, so
 * output can follow text already there. AppendJson writes the outer object and passes the field
 * lists to AppendFields and each frame to AppendFrame, which calls itself for sub-frames. Texts
 * taken from the view go through AppendJsonString, which does the escaping; only literals and
 * numbers are appended directly.
 */
#include "tag_view_json.h"

#include <cstdio>  // snprintf

#include "id3p_unicode/unicode.h"

namespace tagview {
namespace {

void AppendFields(const std::vector<CommonField>& fields, const char* defaultSource, std::string* out) {
  *out += '[';
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) *out += ", ";
    *out += "{\"key\": ";
    AppendJsonString(fields[i].key, out);
    *out += ", \"value\": ";
    AppendJsonString(fields[i].value, out);
    *out += ", \"source\": ";
    // A field filled by MergeV1 reports "id3v1" even when the rest of its list defaults to
    // "id3v2".
    AppendJsonString(fields[i].fromV1 ? "id3v1" : defaultSource, out);
    *out += '}';
  }
  *out += ']';
}

void AppendFrame(const FrameView& frame, std::string* out) {
  *out += "{\"id\": ";
  AppendJsonString(frame.id, out);
  *out += ", \"size\": " + std::to_string(frame.size);
  // Field names become keys of the frame's own object, so one named "id", "size", "sub_frames" or
  // "fault" would duplicate a key.
  for (const Field& field : frame.fields) {
    *out += ", ";
    AppendJsonString(field.name, out);
    *out += ": ";
    // Zero texts give [], which also keeps texts[0] below from being reached on an empty vector.
    if (field.isNumber) {
      *out += std::to_string(field.number);
    } else if (field.list || field.texts.size() != 1) {
      *out += '[';
      for (size_t i = 0; i < field.texts.size(); ++i) {
        if (i) *out += ", ";
        AppendJsonString(field.texts[i], out);
      }
      *out += ']';
    } else {
      AppendJsonString(field.texts[0], out);
    }
  }
  if (!frame.subFrames.empty()) {
    *out += ", \"sub_frames\": [";
    for (size_t i = 0; i < frame.subFrames.size(); ++i) {
      if (i) *out += ", ";
      AppendFrame(frame.subFrames[i], out);
    }
    *out += ']';
  }
  if (!frame.fault.empty()) {
    *out += ", \"fault\": ";
    AppendJsonString(frame.fault, out);
  }
  *out += '}';
}

}  // namespace

void AppendJsonString(const std::string& text, std::string* out) {
  // Unsigned bytes make the 0x80 test hold where plain char is signed.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  *out += '"';
  for (size_t i = 0; i < n;) {
    const uint8_t c = s[i];
    if (c >= 0x80) {
      // A zero length consumes just one byte, so the bytes E9 74 become U+FFFD followed by "t".
      const size_t length = android::Utf8SequenceLength(s + i, n - i);
      if (length == 0) {
        *out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out->append(text, i, length);
        i += length;
      }
      continue;
    }
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c == '\n') {
      *out += "\\n";
    } else if (c == '\t') {
      *out += "\\t";
    } else if (c == '\r') {
      *out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      *out += escape;
    } else {
      *out += static_cast<char>(c);
    }
    ++i;
  }
  *out += '"';
}

// tag_view_dump drops the first character and splices the rest after its "path" member, so the
// output must open with exactly "{".
void AppendJson(const TagView& view, std::string* out) {
  *out += "{\"version\": ";
  AppendJsonString(VersionName(view.version), out);
  *out += ", \"warnings\": [";
  for (size_t i = 0; i < view.warnings.size(); ++i) {
    if (i) *out += ", ";
    *out += "{\"code\": ";
    AppendJsonString(view.warnings[i].code, out);
    *out += ", \"message\": ";
    AppendJsonString(view.warnings[i].message, out);
    *out += '}';
  }
  *out += "], \"fields\": ";
  const bool v1Tag = view.version == 1 || view.version == 2;
  AppendFields(view.common, v1Tag ? "id3v1" : "id3v2", out);
  *out += ", \"frames\": [";
  for (size_t i = 0; i < view.frames.size(); ++i) {
    if (i) *out += ", ";
    AppendFrame(view.frames[i], out);
  }
  *out += ']';
  // ViewTag also sets v1 for a plain ID3v1 tag, whose values then appear both here and under
  // "fields".
  if (view.v1.present) {
    *out += ", \"id3v1\": {\"version\": ";
    AppendJsonString(VersionName(view.v1.version), out);
    *out += ", \"fields\": ";
    AppendFields(view.v1.fields, "id3v1", out);
    *out += '}';
  }
  *out += '}';
}

}  // namespace tagview
