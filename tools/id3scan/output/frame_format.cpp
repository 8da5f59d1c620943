/*
 * Renders the frames of a tag view and its ID3v1 section, as indented text rows or as JSON
 * members. Both forms walk the frames in the view's order and call themselves for sub-frames, so
 * nesting in the tag becomes indentation in text and nested arrays in JSON. Output is appended to
 * the caller's string, with the small helpers at the top doing the escaping.
 */
#include "output/frame_format.h"

#include <charconv>  // to_chars
#include <cstdint>
#include <cstring>  // memcpy

#include "text/text_escape.h"

namespace {

constexpr size_t kLabelWidth = 13;

// The largest 64-bit value has 20 digits, so 24 bytes hold every count and to_chars cannot run out
// of room.
void AppendCount(std::string* out, uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  out->append(digits, static_cast<size_t>(end - digits));
}

void AppendString(std::string* out, const std::string& text) {
  AppendJsonString(out, text.data(), text.size(), InvalidUtf8::kReplace);
}

void AppendShown(std::string* out, const std::string& text) { AppendPrintable(out, text.data(), text.size()); }

void AppendFieldText(std::string* out, const tagview::Field& field) {
  AppendShown(out, field.name);
  out->append(": ");
  if (field.isNumber) {
    out->append(std::to_string(field.number));
    return;
  }
  for (size_t i = 0; i < field.texts.size(); ++i) {
    if (i > 0) out->append(" | ");
    AppendShown(out, field.texts[i]);
  }
}

void AppendFrameText(std::string* out, const tagview::FrameView& frame, size_t depth) {
  const std::string label = std::string(depth * 2, ' ') + "frame";
  out->append("  ");
  out->append(label);
  // Pads the label to 13 columns: "frame" gets 8 spaces, and one step in, "  frame" gets 6. From
  // 12 characters on a single space is left, so deep nesting shifts the row but never joins label
  // and id.
  out->append(label.size() < kLabelWidth - 1 ? kLabelWidth - label.size() : 1, ' ');
  AppendShown(out, frame.id);
  out->append(" (" + std::to_string(frame.size) + (frame.size == 1 ? " byte)" : " bytes)"));
  for (size_t i = 0; i < frame.fields.size(); ++i) {
    out->append(i == 0 ? ": " : "; ");
    AppendFieldText(out, frame.fields[i]);
  }
  if (!frame.fault.empty()) {
    out->append(frame.fields.empty() ? ": fault: " : "; fault: ");
    AppendShown(out, frame.fault);
  }
  out->push_back('\n');
  // The sub-frames follow after the parent's newline, so each has a row of its own below it.
  for (const tagview::FrameView& sub : frame.subFrames) AppendFrameText(out, sub, depth + 1);
}

// Whether text goes into a JSON string as it is: printable ASCII but the quote and the backslash.
bool IsPlainJson(const std::string& text) {
  for (const char c : text) {
    // Bytes from 0x80 up are refused whether char is signed or not: they are negative and below
    // 0x20, or else above 0x7e.
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  }
  return true;
}

// before + text as a JSON string + after, in one append when the text is short and needs no
// escape (frame ids and field names, which are), else piece by piece.
template <size_t NBefore, size_t NAfter>
void AppendQuoted(std::string* out, const char (&before)[NBefore], const std::string& text, const char (&after)[NAfter]) {
  char joined[64];
  // The array sizes count the closing NUL, hence the two "- 1"; the two "+ 1" are the quotes. For
  // a four-letter id between {"id": and ,"size": this is 6 + 1 + 4 + 1 + 8 = 20 bytes.
  const size_t size = NBefore - 1 + 1 + text.size() + 1 + NAfter - 1;
  if (size > sizeof joined || !IsPlainJson(text)) {
    out->append(before, NBefore - 1);
    AppendString(out, text);
    out->append(after, NAfter - 1);
    return;
  }
  char* at = joined;
  std::memcpy(at, before, NBefore - 1);
  at += NBefore - 1;
  *at++ = '"';
  std::memcpy(at, text.data(), text.size());
  at += text.size();
  *at++ = '"';
  std::memcpy(at, after, NAfter - 1);
  out->append(joined, size);
}

void AppendFrameJson(std::string* out, const tagview::FrameView& frame) {
  AppendQuoted(out, "{\"id\":", frame.id, ",\"size\":");
  AppendCount(out, frame.size);
  for (const tagview::Field& field : frame.fields) {
    AppendQuoted(out, ",", field.name, ":");
    if (field.isNumber) {
      AppendCount(out, field.number);
    } else if (field.list || field.texts.size() != 1) {
      // A field marked as a list stays an array even with one text, so its JSON type does not
      // change with the count. Without the mark, no text gives [] and several give an array too.
      out->push_back('[');
      for (size_t i = 0; i < field.texts.size(); ++i) {
        if (i > 0) out->push_back(',');
        AppendString(out, field.texts[i]);
      }
      out->push_back(']');
    } else {
      AppendString(out, field.texts[0]);
    }
  }
  if (!frame.subFrames.empty()) {
    out->append(",\"sub_frames\":[");
    for (size_t i = 0; i < frame.subFrames.size(); ++i) {
      if (i > 0) out->push_back(',');
      AppendFrameJson(out, frame.subFrames[i]);
    }
    out->push_back(']');
  }
  if (!frame.fault.empty()) {
    out->append(",\"fault\":");
    AppendString(out, frame.fault);
  }
  out->push_back('}');
}

}  // namespace

void AppendTextFrames(std::string* out, const tagview::TagView& view) {
  for (const tagview::FrameView& frame : view.frames) AppendFrameText(out, frame, 0);
  if (!view.v1.present) return;
  // Eight spaces after "id3v1" bring the version to the same column as the frame ids of the outer
  // rows.
  out->append("  id3v1        ");
  out->append(tagview::VersionName(view.v1.version));
  for (size_t i = 0; i < view.v1.fields.size(); ++i) {
    out->append(i == 0 ? ": " : "; ");
    out->append(view.v1.fields[i].key);
    out->append(": ");
    AppendShown(out, view.v1.fields[i].value);
  }
  out->push_back('\n');
}

void AppendJsonFrames(std::string* out, const tagview::TagView& view) {
  // Starts with a comma because other members are expected before it; AppendJsonReport() cuts it
  // off when there are none.
  out->append(",\"frames\":[");
  for (size_t i = 0; i < view.frames.size(); ++i) {
    if (i > 0) out->push_back(',');
    AppendFrameJson(out, view.frames[i]);
  }
  out->append("],\"id3v1\":");
  if (!view.v1.present) {
    out->append("null");
    return;
  }
  out->append("{\"version\":\"");
  out->append(tagview::VersionName(view.v1.version));
  out->append("\",\"fields\":{");
  for (size_t i = 0; i < view.v1.fields.size(); ++i) {
    if (i > 0) out->push_back(',');
    AppendString(out, view.v1.fields[i].key);
    out->push_back(':');
    AppendString(out, view.v1.fields[i].value);
  }
  out->append("}}");
}
