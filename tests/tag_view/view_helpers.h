// Reading a written tag into a tag view, and a compact text of a frame for tables of cases.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media_framework/id3.h"
#include "tag_view.h"
#include "vector_source.h"

namespace id3test {

inline tagview::TagView View(const std::vector<uint8_t>& bytes, uint32_t extras = android::ID3::kReadV1Beside) {
  android::sp<android::DataSource> source(new VectorSource(bytes));
  android::ID3 id3(source, false, 0, extras);
  return tagview::ViewTag(id3);
}

// "COMM language=eng description=d text=t", lists as [a|b], sub-frames in braces, a fault after
// "!": one line that a table of cases can state.
inline std::string Describe(const tagview::FrameView& frame) {
  std::string out = frame.id;
  for (const tagview::Field& field : frame.fields) {
    out += " " + field.name + "=";
    if (field.isNumber) {
      out += std::to_string(field.number);
    } else if (field.list) {
      out += "[";
      for (size_t i = 0; i < field.texts.size(); ++i) out += (i ? "|" : "") + field.texts[i];
      out += "]";
    } else {
      out += field.texts.empty() ? "" : field.texts[0];
    }
  }
  if (!frame.subFrames.empty()) {
    out += " {";
    for (size_t i = 0; i < frame.subFrames.size(); ++i) out += (i ? "; " : "") + Describe(frame.subFrames[i]);
    out += "}";
  }
  if (!frame.fault.empty()) out += " !" + frame.fault;
  return out;
}

// Every frame described, joined by " / ".
inline std::string DescribeAll(const tagview::TagView& view) {
  std::string out;
  for (const auto& frame : view.frames) out += (out.empty() ? "" : " / ") + Describe(frame);
  return out;
}

inline std::string Codes(const tagview::TagView& view) {
  std::string out;
  for (const auto& warning : view.warnings) out += (out.empty() ? "" : " ") + warning.code;
  return out;
}

}  // namespace id3test
