/*
 * Renders one FileReport as terminal lines or as one line of JSON, appended to a string the caller
 * owns, with no output of its own. Paths, reasons and tag values pass through the escaping helpers
 * in both forms.
 */
#include "fix_report.h"

#include <cmath>
#include <cstdio>

#include "text/text_escape.h"

namespace id3fix {
namespace {

// Confidence cut, not rounded, to three decimals: 0.9996 must not show as a certain 1.000.
std::string ShownConfidence(double c) {
  char text[32];
  // 0.9996 gives floor(999.6) / 1000 = 0.999, which leaves %.3f nothing to round up.
  std::snprintf(text, sizeof text, "%.3f", std::floor(c * 1000) / 1000);
  return text;
}

void AppendQuoted(std::string* out, const std::string& text) {
  out->push_back('"');
  AppendPrintable(out, text.data(), text.size());
  out->push_back('"');
}

}  // namespace

const char* ActionName(Action action) {
  switch (action) {
    case Action::kConvert: return "convert";
    case Action::kUnchanged: return "unchanged";
    case Action::kSkip: return "skip";
    case Action::kError: return "error";
    case Action::kRestore: return "restore";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new action lacks its word.
  return "error";
}

void AppendText(std::string* out, const FileReport& r, bool write) {
  // A reason on an unchanged file, such as a restore's "already the original", therefore shows
  // only in JSON.
  if (r.action == Action::kUnchanged) return;
  AppendPrintable(out, r.path.data(), r.path.size());
  *out += ": ";
  if (r.action == Action::kConvert) {
    *out += write ? "converted from " : "would convert from ";
    *out += r.page + " (confidence " + ShownConfidence(r.confidence) + ", decided by the " + r.decidedBy + ")\n";
    for (const FrameChange& f : r.frames) {
      *out += "  " + f.id + ": ";
      AppendQuoted(out, f.before);
      *out += " -> ";
      AppendQuoted(out, f.after);
      *out += "\n";
    }
    return;
  }
  *out += ActionName(r.action);
  // A skipped file may carry frames too, when its repair was built but the file could not be
  // replaced; the text gives just the reason, the JSON lists them.
  if (!r.reason.empty()) {
    *out += ": ";
    AppendPrintable(out, r.reason.data(), r.reason.size());
  }
  *out += "\n";
}

void AppendJson(std::string* out, const FileReport& r) {
  *out += "{\"path\":";
  AppendJsonString(out, r.path.data(), r.path.size(), InvalidUtf8::kSurrogateEscape);
  *out += ",\"action\":\"";
  *out += ActionName(r.action);
  *out += "\"";
  // Without a page the confidence is only its initial 0, so the three fields are left out
  // together. A file skipped as not sure has a page and shows them.
  if (!r.page.empty()) {
    char number[32];
    // Rounded here, not cut: 0.9999996 comes out as 1.000000, where the text form shows 0.999.
    std::snprintf(number, sizeof number, "%.6f", r.confidence);
    *out += ",\"page\":";
    AppendJsonString(out, r.page.data(), r.page.size(), InvalidUtf8::kReplace);
    *out += ",\"confidence\":";
    *out += number;
    *out += ",\"decided_by\":\"" + r.decidedBy + "\"";
  }
  if (!r.reason.empty()) {
    *out += ",\"reason\":";
    AppendJsonString(out, r.reason.data(), r.reason.size(), InvalidUtf8::kReplace);
  }
  *out += ",\"frames\":[";
  // The array is written even when it is empty, so a reader can count on the key.
  for (size_t i = 0; i < r.frames.size(); ++i) {
    const FrameChange& f = r.frames[i];
    if (i > 0) *out += ",";
    *out += "{\"id\":";
    AppendJsonString(out, f.id.data(), f.id.size(), InvalidUtf8::kReplace);
    *out += ",\"before\":";
    AppendJsonString(out, f.before.data(), f.before.size(), InvalidUtf8::kReplace);
    *out += ",\"after\":";
    AppendJsonString(out, f.after.data(), f.after.size(), InvalidUtf8::kReplace);
    *out += "}";
  }
  *out += "]}\n";
}

}  // namespace id3fix
