#include "print/print_worker.h"

#include <cstring>  // strerror

#include "output/report_format.h"
#include "text/text_escape.h"

void PrintWorker::fail(PrintSlot* slot, const char* reason) const {
  AppendDiagnostic(&slot->err, slot->path, reason);
  slot->failed = true;
  if (mOptions.json) AppendJsonError(&slot->out, slot->path, reason);
}

void PrintWorker::process(PrintSlot* slot) {
  slot->out.clear();
  slot->err.clear();
  slot->failed = false;
  slot->hasPicture = false;
  switch (slot->event) {
    case WalkEvent::kFile: {
      TagView tag;
      const int error = mScanner.scan(slot->path.c_str(), slot->origin, &tag);
      if (error == kNotRegularFile) break;  // swapped since the walk: skipped, as the walk skips it
      if (error != 0) {
        fail(slot, std::strerror(error));
        break;
      }
      if (mOptions.json)
        AppendJsonReport(&slot->out, slot->path, tag);
      else
        AppendTextReport(&slot->out, slot->path, tag);
      if (!mOptions.coverDir.empty() && tag.picture != nullptr) {
        slot->picture.assign(tag.picture, tag.picture + tag.pictureSize);
        slot->mime.assign(tag.mime);
        slot->hasPicture = true;
      }
      break;
    }
    case WalkEvent::kError:
      fail(slot, std::strerror(slot->errnum));
      break;
    case WalkEvent::kLoop:
      AppendDiagnostic(&slot->err, slot->path, "symbolic link loop, not followed");
      break;
  }
}
