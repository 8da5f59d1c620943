// The tag view as one line of JSON.
#pragma once

#include <string>

#include "tag_view.h"

namespace tagview {

// Appends the view to *out as a JSON object without a line end:
//   {"version": "ID3v2.3", "warnings": [{"code": ..., "message": ...}],
//    "fields": [{"key": "title", "value": ..., "source": "id3v2"}],
//    "frames": [{"id": "COMM", "size": 12, "language": "eng", ..., "sub_frames": [...]}],
//    "id3v1": {"version": "ID3v1.1", "fields": [...]}}
// "id3v1" only when present; a frame's "fault" only when it has one. Control characters are
// escaped and any byte that is not UTF-8 becomes U+FFFD, so the line is valid JSON.
void AppendJson(const TagView& view, std::string* out);

// Appends `text` as a JSON string.
void AppendJsonString(const std::string& text, std::string* out);

}  // namespace tagview
