// Two passes: the first surveys every file and weighs the legacy ones' evidence (in parallel), so
// that the files of one folder can be judged together; the second reopens each legacy file, builds
// its new tag for the page decided and reports it or writes it. Reports come out in walk order.
#include "fix_run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "backup_store.h"
#include "file_list.h"
#include "fix_report.h"
#include "safe_replace.h"
#include "tag_repair.h"
#include "output/progress.h"
#include "text/text_escape.h"

namespace id3fix {
namespace {

// The most of a file's head read for its ID3v2 tag: the largest size the format can state.
constexpr uint64_t kMaxHead = kHeaderSize + (uint64_t{1} << 28) + 10;
constexpr uint64_t kFirstRead = 4096;

// Reads the ID3v2 tag the file starts with (whole) into head[0, *length) and, without one, its last
// 128 bytes. `head` only grows, so that a thread reuses one buffer for its files.
bool ReadTags(const TargetFile& file, std::vector<uint8_t>* head, size_t* length, std::string* tail,
              std::string* reason) {
  const uint64_t size = file.state().size;
  tail->clear();
  // One read takes a small tag whole; a larger one is read on to its announced end.
  *length = static_cast<size_t>(std::min<uint64_t>(size, kFirstRead));
  if (head->size() < *length) head->resize(*length);
  if (!file.readAt(0, head->data(), *length)) {
    *reason = std::string("cannot read: ") + std::strerror(errno);
    return false;
  }
  const uint64_t announced = std::min(std::min(AnnouncedTagSize(head->data(), *length), kMaxHead), size);
  if (announced > *length) {
    const size_t had = *length;
    *length = static_cast<size_t>(announced);
    if (head->size() < *length) head->resize(*length);
    if (!file.readAt(had, head->data() + had, *length - had)) {
      *reason = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
  }
  // An ID3v1 tag counts only in a file without an ID3v2 tag.
  if (size >= kId3v1Size && AnnouncedTagSize(head->data(), *length) == 0) {
    tail->resize(kId3v1Size);
    if (!file.readAt(size - kId3v1Size, &(*tail)[0], kId3v1Size)) {
      *reason = std::string("cannot read: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// A thread's buffer for the heads of its files; one that held a large tag is given back.
constexpr size_t kKeptHeadBuffer = size_t{1} << 20;

// Opens and surveys one file. False with report->action set when it cannot be surveyed.
bool Open(const std::string& path, bool toWrite, TargetFile* file, Survey* survey, FileReport* report) {
  std::string reason;
  bool skip;
  if (!file->open(path, &reason, &skip, toWrite)) {
    report->action = skip ? Action::kSkip : Action::kError;
    report->reason = reason;
    return false;
  }
  static thread_local std::vector<uint8_t> head;
  size_t length = 0;
  std::string tail;
  const bool read = ReadTags(*file, &head, &length, &tail, &reason);
  if (read) *survey = SurveyTags(head.data(), length, file->state().size, tail);
  if (head.size() > kKeptHeadBuffer) head = std::vector<uint8_t>();
  if (!read) {
    report->action = Action::kError;
    report->reason = reason;
    return false;
  }
  if (survey->kind == Survey::kRefused) {
    report->action = Action::kSkip;
    report->reason = survey->reason;
    return false;
  }
  return true;
}

std::string NotSure(const PageGuess& g) {
  char text[160];
  if (g.runnerUp != nullptr) {
    std::snprintf(text, sizeof text, "not sure: %s %.2f, %s %.2f", g.page, std::floor(g.confidence * 100) / 100,
                  g.runnerUp, std::floor(g.runnerUpConfidence * 100) / 100);
  } else {
    std::snprintf(text, sizeof text, "not sure: %s %.2f", g.page, std::floor(g.confidence * 100) / 100);
  }
  return text;
}

// A file's outcome as the second pass hands it on: its action and its output, made on the worker.
struct Reported {
  Action action = Action::kUnchanged;
  std::string out;
};

// Runs work(i) for i in [0, count) on `jobs` threads and hands each result to emit(i, result) on
// this thread, in order of i. Workers take runs of kChunk files, so that the hand-over costs one
// lock and wake-up per run rather than per file.
void ForEachInOrder(size_t count, unsigned jobs, const std::function<Reported(size_t)>& work,
                    const std::function<void(size_t, Reported&)>& emit) {
  using Result = Reported;
  constexpr size_t kChunk = 32;
  const size_t chunks = (count + kChunk - 1) / kChunk;
  std::vector<Result> results(count);
  std::vector<char> ready(chunks, 0);
  std::mutex mutex;
  std::condition_variable done;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t c; (c = next++) < chunks;) {
      for (size_t i = c * kChunk; i < std::min(count, (c + 1) * kChunk); ++i) results[i] = work(i);
      std::lock_guard<std::mutex> lock(mutex);
      ready[c] = 1;
      done.notify_one();
    }
  };
  // With one job the work runs here, before the results are handed on; otherwise `jobs` workers
  // run beside this thread, which only hands results on.
  std::vector<std::thread> threads;
  if (jobs <= 1) {
    worker();
  } else {
    for (unsigned t = 0; t < jobs && t < chunks; ++t) threads.emplace_back(worker);
  }
  for (size_t c = 0; c < chunks; ++c) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      done.wait(lock, [&] { return ready[c] != 0; });
    }
    for (size_t i = c * kChunk; i < std::min(count, (c + 1) * kChunk); ++i) {
      emit(i, results[i]);
      results[i] = Result();
    }
  }
  for (std::thread& t : threads) t.join();
}

struct Counts {
  uint64_t byAction[5] = {};
  void add(Action a) { ++byAction[static_cast<int>(a)]; }
};

void PrintSummary(const Counts& c, bool write, bool restore) {
  std::string line = "id3fix: ";
  if (restore) {
    line += std::to_string(c.byAction[static_cast<int>(Action::kRestore)]) + " restored, ";
  } else {
    line += std::to_string(c.byAction[static_cast<int>(Action::kConvert)]) + (write ? " converted, " : " to convert, ");
  }
  line += std::to_string(c.byAction[static_cast<int>(Action::kUnchanged)]) + " unchanged, " +
          std::to_string(c.byAction[static_cast<int>(Action::kSkip)]) + " skipped, " +
          std::to_string(c.byAction[static_cast<int>(Action::kError)]) + " errors";
  if (!write && !restore) line += " (dry run: nothing written; --write applies)";
  std::fprintf(stderr, "%s\n", line.c_str());
}

// What the first pass keeps of a file.
struct Surveyed {
  FileReport report;     // final unless `legacy`
  bool legacy = false;
  std::string folder;
  std::vector<PageEvidence> evidence;
  std::vector<std::string> sample;  // its legacy texts, then its ASCII ones
  // A dry run keeps the survey, within kKeptSurveyBytes for the run, so as not to read the file
  // again; a run that writes reads it again when it replaces it.
  std::unique_ptr<Survey> kept;
  std::string refusal;  // with `kept`: why the file could not be replaced, or ""
};

constexpr uint64_t kKeptSurveyBytes = uint64_t{64} << 20;

// A file's own evidence contradicts its folder's page strongly when the file alone is sure of
// another page, cannot be decoded in the folder's, or reads over a thousand times (10 bits) less
// likely in it than in its own page.
constexpr double kContradictionBits = 10.0;

// True when two pages read every legacy text of the sample alike (windows-1253 and ISO-8859-7 on
// most Greek, GBK and GB18030): the choice between them changes nothing written.
bool ReadAlike(const PageJudge& judge, const char* a, const char* b, const std::vector<std::string>& sample) {
  std::string x, y;
  for (const std::string& value : sample) {
    if (!judge.convert(a, value, &x) || !judge.convert(b, value, &y) || x != y) return false;
  }
  return true;
}

class Run {
 public:
  Run(const FixOptions& options, const PageJudge& judge) : mOptions(options), mJudge(judge) {}

  Surveyed survey(const ListedFile& listed) {
    Surveyed s;
    s.report.path = listed.path;
    if (listed.errnum != 0) {
      s.report.action = Action::kError;
      s.report.reason = std::strerror(listed.errnum);
      return s;
    }
    TargetFile file;
    Survey survey;
    if (!Open(listed.path, false, &file, &survey, &s.report)) return s;
    if (survey.kind == Survey::kNoLegacy) return s;
    s.legacy = true;
    std::string name;
    SplitPath(listed.path, &s.folder, &name);
    const std::vector<std::string> sample = survey.sample();
    std::vector<std::string_view> views(sample.begin(), sample.end());
    s.evidence = mJudge.weigh(views.data(), views.size());
    s.sample = std::move(sample);
    const uint64_t bytes = survey.tag.body.size() + survey.frames.size() * 64;
    if (!mOptions.write && (mKeptBytes += bytes) <= kKeptSurveyBytes) {
      s.refusal = file.refusal();
      s.kept.reset(new Survey(std::move(survey)));
    }
    return s;
  }

  // The page for a legacy file: its own evidence, or its folder's when the folder is surer and
  // the file's own evidence does not strongly contradict it. `pooled`: the folder's decision on its
  // pooled evidence, or null.
  void decide(Surveyed* s, const PageGuess* pooled) {
    const PageGuess own = mJudge.decide(s->evidence);
    PageGuess use = own;
    s->report.decidedBy = "file";
    if (pooled != nullptr && own.page != nullptr) {
      const PageGuess folder = *pooled;
      // How much worse the file's own evidence explains its text with the folder's page than with
      // its own; a page it cannot decode in is infinitely worse.
      double ownBits = -INFINITY, folderBits = -INFINITY;
      for (const PageEvidence& e : s->evidence) {
        if (!e.decodes) continue;
        if (std::strcmp(e.page, own.page) == 0) ownBits = e.priorBits + e.likelihoodBits;
        if (folder.page != nullptr && std::strcmp(e.page, folder.page) == 0) folderBits = e.priorBits + e.likelihoodBits;
      }
      const bool contradicts = own.confidence >= mOptions.minConfidence || !(ownBits - folderBits <= kContradictionBits);
      if (folder.page != nullptr && std::strcmp(folder.page, own.page) == 0) {
        if (folder.confidence > own.confidence) use = folder, s->report.decidedBy = "folder";
      } else if (folder.page != nullptr && !contradicts) {
        use = folder, s->report.decidedBy = "folder";
      }
    }
    // The runner-up's share counts for the choice when it would write the same text.
    if (use.page != nullptr && use.runnerUp != nullptr && use.confidence < mOptions.minConfidence &&
        ReadAlike(mJudge, use.page, use.runnerUp, s->sample)) {
      use.confidence = std::min(1.0, use.confidence + use.runnerUpConfidence);
      use.runnerUp = nullptr;
      use.runnerUpConfidence = 0;
    }
    if (use.page == nullptr) {
      s->report.action = Action::kSkip;
      s->report.reason = "no code page decodes its text";
      return;
    }
    s->report.page = use.page;
    s->report.confidence = use.confidence;
    if (use.confidence < mOptions.minConfidence) {
      s->report.action = Action::kSkip;
      s->report.reason = NotSure(use);
    } else {
      s->report.action = Action::kConvert;
    }
  }

  // Builds the new tag, and with --write puts it in place.
  void repair(FileReport* r, Surveyed* surveyed) {
    if (surveyed->kept) {
      Repair repair;
      std::string reason;
      if (!BuildRepair(*surveyed->kept, r->page.c_str(), mOptions.removeV1, mJudge, &repair, &reason, false)) {
        r->action = Action::kSkip;
        r->reason = reason;
      } else if (!surveyed->refusal.empty()) {
        r->frames = repair.changes;
        r->action = Action::kSkip;
        r->reason = surveyed->refusal;
      } else {
        r->frames = repair.changes;
      }
      surveyed->kept.reset();
      return;
    }
    TargetFile file;
    Survey survey;
    if (!Open(r->path, mOptions.write, &file, &survey, r)) return;
    if (survey.kind == Survey::kNoLegacy) {
      r->action = Action::kUnchanged;
      return;
    }
    Repair repair;
    std::string reason;
    if (!BuildRepair(survey, r->page.c_str(), mOptions.removeV1, mJudge, &repair, &reason, mOptions.write)) {
      r->action = Action::kSkip;
      r->reason = reason;
      return;
    }
    r->frames = repair.changes;
    const std::string refusal = file.refusal();
    if (!refusal.empty()) {
      r->action = Action::kSkip;
      r->reason = refusal;
      return;
    }
    if (!mOptions.write) return;
    cleanFolder(file);
    const uint64_t size = file.state().size;
    NewContent content;
    content.head = &repair.head;
    content.keepFrom = repair.replaced;
    content.keepTo = size - (repair.dropV1 ? kId3v1Size : 0);
    content.tail = nullptr;
    content.checkHead = [&](const uint8_t* head, size_t n, std::string* why) {
      return CheckRepair(survey, repair, head, n, why);
    };
    FileState written;
    uint64_t digest = 0;
    if (!mOptions.backupDir.empty()) {
      content.beforeRename = [&](uint64_t newDigest, std::string* why) {
        BackupRecord record;
        if (!AbsolutePath(file, &record.path) || !DigestFile(file, &record.originalDigest)) {
          *why = "cannot read it for the backup";
          return false;
        }
        record.originalSize = size;
        record.repaired = written;
        record.repairedDigest = newDigest;
        record.repairedHead = repair.head.size();
        record.head.resize(static_cast<size_t>(repair.replaced));
        if (!record.head.empty() && !file.readAt(0, &record.head[0], record.head.size())) {
          *why = "cannot read it for the backup";
          return false;
        }
        if (repair.dropV1) {
          record.tail.resize(kId3v1Size);
          if (!file.readAt(size - kId3v1Size, &record.tail[0], kId3v1Size)) {
            *why = "cannot read it for the backup";
            return false;
          }
        }
        return WriteBackup(mOptions.backupDir, record, why);
      };
    }
    const ReplaceResult result = ReplaceFile(file, content, &written, &digest, &reason);
    if (result != ReplaceResult::kReplaced) {
      r->action = result == ReplaceResult::kChanged ? Action::kSkip : Action::kError;
      r->reason = reason;
    }
  }

 private:
  // Once per folder written to: the temporary files of killed runs go.
  void cleanFolder(const TargetFile& file) {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      if (!mCleaned.insert(file.folder()).second) return;
    }
    RemoveStaleTemporaries(file.folderFd());
  }

  const FixOptions& mOptions;
  const PageJudge& mJudge;
  std::mutex mMutex;
  std::set<std::string> mCleaned;
  std::atomic<uint64_t> mKeptBytes{0};
};

Reported Format(const FileReport& r, const FixOptions& options) {
  Reported done;
  done.action = r.action;
  if (options.json) {
    AppendJson(&done.out, r);
  } else {
    AppendText(&done.out, r, options.write);
  }
  return done;
}

void Emit(const Reported& r, Counts* counts, Progress* progress) {
  counts->add(r.action);
  if (!r.out.empty()) {
    progress->clearForStdout();
    std::fwrite(r.out.data(), 1, r.out.size(), stdout);
  }
}

void Emit(const FileReport& r, const FixOptions& options, Counts* counts, Progress* progress) {
  Emit(Format(r, options), counts, progress);
}

// The first pass, beside the walk: the walk hands its files on in runs of kChunk as it lists them,
// and `jobs` workers survey each run as it comes (with one job, this thread surveys them once the
// walk is done). Returns every file's survey in walk order, each handed to `collected` on this
// thread, in that order, as soon as its run is done; *progress counts both passes from the end of
// the walk.
std::vector<Surveyed> SurveyAll(const FixOptions& options, unsigned jobs, Run* run, bool* listed,
                                std::unique_ptr<Progress>* progress,
                                const std::function<void(const Surveyed&)>& collected) {
  constexpr size_t kChunk = 32;
  struct Chunk {
    std::vector<ListedFile> files;
    std::vector<Surveyed> surveyed;
    bool done = false;
  };
  std::vector<std::unique_ptr<Chunk>> chunks;  // in walk order; the vector itself only under `mutex`
  std::deque<Chunk*> queue;
  bool walked = false;
  std::mutex mutex;
  std::condition_variable queued, finished;
  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      queued.wait(lock, [&] { return walked || !queue.empty(); });
      if (queue.empty()) return;
      Chunk* chunk = queue.front();
      queue.pop_front();
      lock.unlock();
      chunk->surveyed.reserve(chunk->files.size());
      for (const ListedFile& file : chunk->files) chunk->surveyed.push_back(run->survey(file));
      lock.lock();
      chunk->done = true;
      finished.notify_one();
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 0; jobs > 1 && t < jobs; ++t) threads.emplace_back(worker);

  std::unique_ptr<Chunk> filling(new Chunk);
  auto handOn = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(filling.get());
    chunks.push_back(std::move(filling));
    queued.notify_one();
  };
  size_t count = 0;
  std::string error;
  *listed = ListFiles(options,
                      [&](ListedFile&& file) {
                        filling->files.push_back(std::move(file));
                        ++count;
                        if (filling->files.size() == kChunk) {
                          handOn();
                          filling.reset(new Chunk);
                        }
                      },
                      &error);
  if (!filling->files.empty()) handOn();
  {
    std::lock_guard<std::mutex> lock(mutex);
    walked = true;
  }
  queued.notify_all();
  if (!*listed) {
    std::string line;
    AppendDiagnostic(&line, options.filesFrom, error);
    std::fputs(("id3fix" + line.substr(line.find(':'))).c_str(), stderr);
  }
  if (threads.empty()) worker();

  progress->reset(new Progress(options.quiet ? 0 : 2 * count, isatty(STDOUT_FILENO) != 0));
  uint64_t done = 0;
  std::vector<Surveyed> surveyed;
  surveyed.reserve(count);
  for (size_t c = 0; c < chunks.size(); ++c) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      finished.wait(lock, [&] { return chunks[c]->done; });
    }
    for (Surveyed& s : chunks[c]->surveyed) {
      collected(s);
      surveyed.push_back(std::move(s));
      (*progress)->update(++done);
    }
    chunks[c].reset();
  }
  for (std::thread& t : threads) t.join();
  return surveyed;
}

}  // namespace

int RunFix(const FixOptions& options, const PageJudge& judge) {
  const unsigned jobs = options.jobs != 0 ? options.jobs : DefaultJobCount();
  Run run(options, judge);
  bool listed = true;
  // The folders' pooled evidence, over their files that hold legacy text (pooled as the surveys
  // come in), and the decision on it where a folder has more than one such file.
  struct Pool {
    size_t files = 0;
    std::vector<PageEvidence> evidence;
    PageGuess guess;
  };
  std::map<std::string, Pool> pools;
  std::unique_ptr<Progress> shown;
  std::vector<Surveyed> surveyed = SurveyAll(options, jobs, &run, &listed, &shown, [&](const Surveyed& s) {
    if (options.perFile || !s.legacy) return;
    Pool& pool = pools[s.folder];
    ++pool.files;
    judge.pool(&pool.evidence, s.evidence);
  });
  Progress& progress = *shown;
  uint64_t done = surveyed.size();
  if (!options.perFile) {
    for (auto& entry : pools) {
      if (entry.second.files > 1) entry.second.guess = judge.decide(entry.second.evidence);
    }
  }

  // Each legacy file's page is decided on the worker that then reports (and repairs) it; `pools` is
  // only read from here on.
  Counts counts;
  ForEachInOrder(surveyed.size(), jobs,
                 [&](size_t i) {
                   Surveyed& s = surveyed[i];
                   if (s.legacy) {
                     const auto pool = pools.find(s.folder);
                     run.decide(&s, pool != pools.end() && pool->second.files > 1 ? &pool->second.guess : nullptr);
                     s.evidence = std::vector<PageEvidence>();
                     s.sample = std::vector<std::string>();
                   }
                   FileReport r = std::move(surveyed[i].report);
                   if (surveyed[i].legacy && r.action == Action::kConvert) run.repair(&r, &surveyed[i]);
                   surveyed[i].kept.reset();
                   return Format(r, options);
                 },
                 [&](size_t, Reported& r) {
                   Emit(r, &counts, &progress);
                   progress.update(++done);
                 });
  progress.clear();
  std::fflush(stdout);
  PrintSummary(counts, options.write, false);
  return !listed || counts.byAction[static_cast<int>(Action::kError)] > 0 ? kExitFailure : kExitOk;
}

int RunRestore(const FixOptions& options) {
  std::vector<std::string> backups;
  std::string error;
  if (!ListBackups(options.restoreDir, &backups, &error)) {
    std::fprintf(stderr, "id3fix: %s\n", error.c_str());
    return kExitFailure;
  }
  Counts counts;
  Progress progress(0, false);
  for (const std::string& backup : backups) {
    FileReport r;
    BackupRecord record;
    if (!ReadBackup(backup, &record, &r.reason)) {
      r.path = backup;
      r.action = Action::kError;
      Emit(r, options, &counts, &progress);
      continue;
    }
    r.path = record.path;
    TargetFile file;
    bool skip;
    uint64_t digest = 0;
    if (!file.open(record.path, &r.reason, &skip)) {
      r.action = skip ? Action::kSkip : Action::kError;
    } else if (!DigestFile(file, &digest)) {
      r.action = Action::kError;
      r.reason = "cannot read it";
    } else if (file.state().size == record.originalSize && digest == record.originalDigest) {
      r.action = Action::kUnchanged;
      r.reason = "already the original";
    } else if (file.state().inode != record.repaired.inode || file.state().size != record.repaired.size ||
               file.state().mtimeSec != record.repaired.mtimeSec ||
               file.state().mtimeNsec != record.repaired.mtimeNsec || digest != record.repairedDigest) {
      r.action = Action::kSkip;
      r.reason = "changed since it was repaired: not restored";
    } else if (!file.refusal().empty()) {
      r.action = Action::kSkip;
      r.reason = file.refusal();
    } else {
      const std::vector<uint8_t> head(record.head.begin(), record.head.end());
      NewContent content;
      content.head = &head;
      content.keepFrom = record.repairedHead;
      content.keepTo = record.repaired.size;
      content.tail = &record.tail;
      content.beforeRename = [&](uint64_t newDigest, std::string* why) {
        if (newDigest == record.originalDigest) return true;
        *why = "the bytes put together are not the original: not restored";
        return false;
      };
      FileState written;
      const ReplaceResult result = ReplaceFile(file, content, &written, &digest, &r.reason);
      r.action = result == ReplaceResult::kReplaced ? Action::kRestore
                 : result == ReplaceResult::kChanged ? Action::kSkip
                                                      : Action::kError;
    }
    Emit(r, options, &counts, &progress);
  }
  PrintSummary(counts, true, true);
  return counts.byAction[static_cast<int>(Action::kError)] > 0 ? kExitFailure : kExitOk;
}

}  // namespace id3fix
