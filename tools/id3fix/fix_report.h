// What id3fix says about each file, as text for a terminal or as one JSON object per line.
#pragma once

#include <string>
#include <vector>

#include "tag_repair.h"

namespace id3fix {

enum class Action { kConvert, kUnchanged, kSkip, kError, kRestore };

struct FileReport {
  std::string path;
  Action action = Action::kUnchanged;
  std::string page;          // "" when the file holds no legacy text
  double confidence = 0;
  std::string decidedBy;     // "file" or "folder", with a page
  std::string reason;        // kSkip, kError
  std::vector<FrameChange> frames;
};

const char* ActionName(Action action);

// Appends the report's text lines (none for a file left unchanged); `write` says whether the run
// applies what it reports.
void AppendText(std::string* out, const FileReport& report, bool write);
// Appends the report as one JSON object and a newline.
void AppendJson(std::string* out, const FileReport& report);

}  // namespace id3fix
