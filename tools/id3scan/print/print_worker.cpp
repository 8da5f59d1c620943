/*
 * Turns one walk event into the text the emitter will write, keeping all results in the slot. The
 * options are first reduced to what has to be read of a file, so parts that no output shows can be
 * left out. process() then reads the file into mReport, which is reused from file to file, and
 * formats it in one of three ways. Errors from the walk and from reading both end in fail().
 */
#include "print/print_worker.h"

#include <algorithm>
#include <cstring>  // strerror, strlen
#include <initializer_list>

#include "output/report_format.h"
#include "text/text_escape.h"

namespace {

bool Has(const std::vector<Field>& fields, std::initializer_list<Field> any) {
  for (const Field field : any)
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) return true;
  return false;
}

// -v: a line per field read, "id3scan: PATH: KEY: VALUE", escaped as the text output is.
void AppendVerbose(PrintSlot* slot, const TagView& tag) {
  std::string line;
  for (size_t i = 0; i < tag.pairCount; ++i) {
    // A null key or value is shown as empty, since strlen must not be given null.
    const char* key = tag.pairs[i].key != nullptr ? tag.pairs[i].key : "";
    const char* value = tag.pairs[i].value != nullptr ? tag.pairs[i].value : "";
    line.clear();
    AppendPrintable(&line, key, std::strlen(key));
    line.append(": ");
    AppendPrintable(&line, value, std::strlen(value));
    AppendDiagnostic(&slot->err, slot->path, line);
  }
}

}  // namespace

ReadChoices PrintWorker::ChoicesFor(const Options& options) {
  ReadChoices choices;
  const std::vector<Field>& f = options.fields;
  choices.frames = options.frames;
  choices.mergeV1 = options.mergeV1;
  // kWarnings stands in both lists, so asking for warnings alone sets view and audio; a field in
  // neither list sets neither.
  choices.view = options.frames || options.mergeV1 || Has(f, {Field::kWarnings, Field::kLegacy});
  choices.audio = Has(f, {Field::kAudio, Field::kDuration, Field::kBitrate, Field::kSampleRate, Field::kChannels,
                          Field::kWarnings});
  choices.exactDuration = options.exactDuration;
  return choices;
}

// Keeps a reference to the options, which must therefore outlive the worker.
PrintWorker::PrintWorker(const Options& options)
    : mOptions(options), mLayout(options.fields, options.frames, options.mergeV1), mReader(ChoicesFor(options)) {}

void PrintWorker::fail(PrintSlot* slot, const char* reason) const {
  AppendDiagnostic(&slot->err, slot->path, reason);
  slot->failed = true;
  if (mOptions.json) AppendJsonError(&slot->out, slot->path, reason);
  if (mOptions.csv) AppendCsvError(&slot->out, slot->path, reason, mLayout);
}

void PrintWorker::process(PrintSlot* slot) {
  // The slot is reused and still holds an earlier file's results. picture and mime may stay stale,
  // because the emitter looks at them only when hasPicture is set.
  slot->out.clear();
  slot->err.clear();
  slot->failed = false;
  slot->hasPicture = false;
  switch (slot->event) {
    case WalkEvent::kFile: {
      const int error = mReader.read(slot->path.c_str(), slot->origin, &mReport);
      // Nothing is marked as failed, so the exit status is unaffected, though the emitter still
      // counts the file as done.
      if (error == kNotRegularFile) break;  // swapped since the walk: skipped, as the walk skips it
      if (error != 0) {
        fail(slot, std::strerror(error));
        break;
      }
      const TagView& tag = mReport.tag;
      if (mOptions.verbose) AppendVerbose(slot, tag);
      if (mOptions.json)
        AppendJsonReport(&slot->out, slot->path, mReport, mLayout);
      else if (mOptions.csv)
        AppendCsvReport(&slot->out, slot->path, mReport, mLayout);
      else
        AppendTextReport(&slot->out, slot->path, mReport, mLayout);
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
    // Reported without setting failed: a loop alone does not change the exit status.
    case WalkEvent::kLoop:
      AppendDiagnostic(&slot->err, slot->path, "symbolic link loop, not followed");
      break;
  }
}
