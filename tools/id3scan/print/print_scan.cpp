#include "print/print_scan.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <cstdint>
#include <cstring>  // strerror
#include <memory>
#include <string>
#include <vector>

#include "output/cover_writer.h"
#include "output/output_sink.h"
#include "output/progress.h"
#include "output/progress_total.h"
#include "output/report_format.h"
#include "read/file_reader.h"
#include "read/scan_ring.h"
#include "text/text_escape.h"
#include "walk/path_source.h"
#include "walk/tree_walk.h"

namespace {

constexpr size_t kSlotsPerJob = 64;
constexpr size_t kCoverSlotsPerJob = 4;  // each may hold a picture of up to a few MiB

// One walk event on its way to the output.
struct Slot {
  WalkEvent event = WalkEvent::kFile;
  FileOrigin origin = FileOrigin::kGiven;
  int errnum = 0;
  std::string path;
  std::string out;   // for standard output
  std::string err;   // for standard error
  bool failed = false;
  bool hasPicture = false;
  std::vector<unsigned char> picture;
  std::string mime;
};

bool Has(const std::vector<Field>& fields, std::initializer_list<Field> any) {
  for (const Field field : any)
    if (std::find(fields.begin(), fields.end(), field) != fields.end()) return true;
  return false;
}

// What to read of each file for what the reports show.
ReadChoices ChoicesFor(const Options& options) {
  ReadChoices choices;
  const std::vector<Field>& f = options.fields;
  choices.frames = options.frames;
  choices.mergeV1 = options.mergeV1;
  choices.view = options.frames || options.mergeV1 || Has(f, {Field::kWarnings, Field::kLegacy});
  choices.audio = Has(f, {Field::kAudio, Field::kDuration, Field::kBitrate, Field::kSampleRate, Field::kChannels,
                          Field::kWarnings});
  choices.exactDuration = options.exactDuration;
  return choices;
}

void AppendFailure(Slot* slot, const Options& options, const char* reason) {
  AppendDiagnostic(&slot->err, slot->path, reason);
  slot->failed = true;
  if (options.json) AppendJsonError(&slot->out, slot->path, reason);
  if (options.csv) AppendCsvError(&slot->out, slot->path, reason, options.fields);
}

// -v: a line per field read, "id3scan: PATH: KEY: VALUE", escaped as the text output is.
void AppendVerbose(Slot* slot, const TagView& tag) {
  std::string line;
  for (size_t i = 0; i < tag.pairCount; ++i) {
    const char* key = tag.pairs[i].key != nullptr ? tag.pairs[i].key : "";
    const char* value = tag.pairs[i].value != nullptr ? tag.pairs[i].value : "";
    line.clear();
    AppendPrintable(&line, key, std::strlen(key));
    line.append(": ");
    AppendPrintable(&line, value, std::strlen(value));
    AppendDiagnostic(&slot->err, slot->path, line);
  }
}

// The worker's part: read the file and format its report.
void ProcessSlot(Slot* slot, FileReader* reader, FileReport* report, const Options& options,
                 const ReportLayout& layout) {
  slot->out.clear();
  slot->err.clear();
  slot->failed = false;
  slot->hasPicture = false;
  switch (slot->event) {
    case WalkEvent::kFile: {
      const int error = reader->read(slot->path.c_str(), slot->origin, report);
      if (error == kNotRegularFile) break;  // swapped since the walk: skipped, as the walk skips it
      if (error != 0) {
        AppendFailure(slot, options, std::strerror(error));
        break;
      }
      const TagView& tag = report->tag;
      if (options.verbose) AppendVerbose(slot, tag);
      if (options.json)
        AppendJsonReport(&slot->out, slot->path, *report, layout);
      else if (options.csv)
        AppendCsvReport(&slot->out, slot->path, *report, layout);
      else
        AppendTextReport(&slot->out, slot->path, *report, layout);
      if (!options.coverDir.empty() && tag.picture != nullptr) {
        slot->picture.assign(tag.picture, tag.picture + tag.pictureSize);
        slot->mime.assign(tag.mime);
        slot->hasPicture = true;
      }
      break;
    }
    case WalkEvent::kError:
      AppendFailure(slot, options, std::strerror(slot->errnum));
      break;
    case WalkEvent::kLoop:
      AppendDiagnostic(&slot->err, slot->path, "symbolic link loop, not followed");
      break;
  }
}

// The writer's part, in walk order: pictures, messages, reports, progress.
class Emitter {
 public:
  Emitter(const Options& options, CoverWriter* covers, uint64_t total)
      : mCovers(covers),
        mStdoutIsTerminal(isatty(STDOUT_FILENO) == 1),
        mProgress(options.quiet ? 0 : total, mStdoutIsTerminal),
        mSink(&mProgress),
        mLastFlush(std::chrono::steady_clock::now()) {
    if (options.csv) {
      std::string header;
      AppendCsvHeader(&header, options.fields);
      mSink.append(header);
    }
  }

  void emit(Slot* slot) {
    if (slot->hasPicture) {
      std::string written;
      std::string error;
      if (!mCovers->write(slot->path, slot->mime.c_str(), slot->picture.data(), slot->picture.size(), &written,
                          &error)) {
        AppendDiagnostic(&slot->err, written, error);
        slot->failed = true;
      }
    }
    if (!slot->err.empty()) WriteError(&mSink, &mProgress, slot->err);
    mSink.append(slot->out);
    if (slot->failed) mStatus = kExitFailure;
    if (slot->event == WalkEvent::kFile) ++mDone;
    tick();
  }

  // Called between files and while waiting for one: keeps a terminal's output and progress fresh.
  void tick() {
    mProgress.update(mDone);
    if (!mStdoutIsTerminal || !mSink.hasPending()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastFlush < std::chrono::milliseconds(100)) return;
    mLastFlush = now;
    mSink.flush();
  }

  int finish() {
    mSink.flush();
    mProgress.clear();
    return mStatus;
  }

 private:
  CoverWriter* mCovers;
  bool mStdoutIsTerminal;
  Progress mProgress;
  OutputSink mSink;
  std::chrono::steady_clock::time_point mLastFlush;
  uint64_t mDone = 0;
  int mStatus = kExitOk;
};

struct PrintWorker {
  explicit PrintWorker(const Options& options)
      : options(options), layout(options.fields, options.frames, options.mergeV1), reader(ChoicesFor(options)) {}
  void process(Slot* slot) { ProcessSlot(slot, &reader, &report, options, layout); }
  const Options& options;
  const ReportLayout layout;
  FileReader reader;
  FileReport report;
};

// Puts each walk event into the next slot.
class PrintFeed : public WalkSink {
 public:
  explicit PrintFeed(SlotFeed<Slot>* out) : mOut(out) {}
  void onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin origin) override {
    Slot& slot = mOut->claim();
    slot.event = event;
    slot.origin = origin;
    slot.path.assign(path);
    slot.errnum = errnum;
    mOut->publish();
  }

 private:
  SlotFeed<Slot>* mOut;
};

// Walks each path of paths in turn; with tasks, up to `ahead` folders are listed on other threads
// before the walk reaches them.
void WalkPaths(PathSource* paths, const NameFilter* names, WalkSink* sink, TaskQueue* tasks, size_t ahead) {
  std::vector<std::string> one(1);
  while (paths->next(&one[0])) TreeWalk(names, sink, tasks, ahead).walk(one);
}

void Complain(const std::string& what, int error) {
  std::string message;
  AppendDiagnostic(&message, what, std::strerror(error));
  (void)!write(STDERR_FILENO, message.data(), message.size());
}

}  // namespace

int RunPrint(const Options& options, PathSource* paths) {
  CoverWriter covers;
  if (!options.coverDir.empty()) {
    const int error = covers.open(options.coverDir, options.force);
    if (error != 0) {
      Complain(options.coverDir, error);
      return kExitFailure;
    }
  }
  Emitter emitter(options, &covers, ProgressTotal(options));
  const size_t perJob = options.coverDir.empty() ? kSlotsPerJob : kCoverSlotsPerJob;
  RunPipeline<Slot, PrintWorker>(
      options.jobs, perJob, [&] { return std::make_unique<PrintWorker>(options); }, &emitter,
      [&](SlotFeed<Slot>* out) {
        PrintFeed feed(out);
        WalkPaths(paths, &options.names, &feed, out, ListingsAhead(options.jobs));
      });
  return emitter.finish();
}

