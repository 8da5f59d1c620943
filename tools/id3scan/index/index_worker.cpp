#include "index_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>  // strcmp, strerror, strlen

#include "index_path.h"
#include "index_scan.h"  // kRacyWindowNs
#include "text/text_escape.h"

namespace {

void SetMessage(IndexEntry* entry, const char* reason) {
  entry->message.clear();
  AppendDiagnostic(&entry->message, entry->path, reason);
}

void Fail(IndexEntry* entry, const char* reason) {
  entry->outcome = Outcome::kFailed;
  SetMessage(entry, reason);
}

void FillTag(const TagView& tag, const struct stat& st, FileRecord* record) {
  record->size = st.st_size;
  record->mtimeNs = Nanoseconds(st.st_mtim);
  record->version = tag.version;
  for (size_t i = 0; i < kFieldCount; ++i) {
    record->hasField[i] = false;
    record->fields[i].clear();
  }
  for (size_t p = 0; p < tag.pairCount; ++p) {
    const char* key = tag.pairs[p].key != nullptr ? tag.pairs[p].key : "";
    const char* value = tag.pairs[p].value != nullptr ? tag.pairs[p].value : "";
    for (size_t i = 0; i < kFieldCount; ++i) {
      if (std::strcmp(key, kFieldColumns[i]) != 0) continue;
      // A key given twice (the library joins a frame's values itself, so this is rare) keeps both.
      if (record->hasField[i]) record->fields[i].append(" / ");
      record->hasField[i] = true;
      AppendValidUtf8(&record->fields[i], value, std::strlen(value));
      break;
    }
  }
  record->hasPicture = tag.picture != nullptr;
  record->mime.clear();
  record->pictureSize = 0;
  if (record->hasPicture) {
    AppendValidUtf8(&record->mime, tag.mime, std::strlen(tag.mime));
    record->pictureSize = static_cast<int64_t>(tag.pictureSize);
  }
}

const tagview::Field* FieldNamed(const tagview::FrameView& frame, const char* name) {
  for (const tagview::Field& field : frame.fields)
    if (field.name == name) return &field;
  return nullptr;
}

std::string FirstText(const tagview::Field* field) {
  return field != nullptr && !field->isNumber && !field->texts.empty() ? field->texts[0] : std::string();
}

FileRecord::FrameRow* NextFrameRow(FileRecord* record) {
  if (record->frameCount == record->frames.size()) record->frames.emplace_back();
  return &record->frames[record->frameCount++];
}

// The frames table's rows of the text-bearing frames: text frames and TXXX a row per value, COMM
// and USLT their text, URL frames their address, POPM its rating, PCNT its count. Pictures and
// other binary frames have none; the texts are the view's, valid UTF-8 already.
void FillFrames(const tagview::TagView& view, FileRecord* record) {
  record->frameCount = 0;
  for (const tagview::FrameView& frame : view.frames) {
    std::string description = FirstText(FieldNamed(frame, "description"));
    if (description.empty()) description = FirstText(FieldNamed(frame, "email"));
    const std::string language = FirstText(FieldNamed(frame, "language"));
    std::vector<std::string> values;
    if (const tagview::Field* list = FieldNamed(frame, "values")) {
      values = list->texts;
    } else if (const tagview::Field* text = FieldNamed(frame, "text")) {
      if (!text->isNumber) values = text->texts;
    } else if (const tagview::Field* url = FieldNamed(frame, "url")) {
      values = url->texts;
    } else if (const tagview::Field* rating = FieldNamed(frame, "rating")) {
      values.push_back(std::to_string(rating->number));
    } else if (const tagview::Field* count = FieldNamed(frame, "count")) {
      values.push_back(std::to_string(count->number));
    }
    for (const std::string& value : values) {
      FileRecord::FrameRow* row = NextFrameRow(record);
      row->id = frame.id;
      row->description = description;
      row->language = language;
      row->value = value;
    }
  }
}

void FillReport(const FileReport& report, FileRecord* record) {
  const AudioSummary& audio = report.audio;
  record->hasAudio = audio.present;
  record->hasDuration = audio.hasDuration;
  record->durationMs = static_cast<int64_t>(audio.durationMs);
  record->bitrateKbps = audio.bitrateKbps;
  record->sampleRate = audio.sampleRate;
  record->channels = audio.channels;
  record->warnings.assign("[");
  for (size_t i = 0; i < report.warnings.size(); ++i) {
    const Warning& warning = report.warnings[i];
    if (i > 0) record->warnings.push_back(',');
    record->warnings.append("{\"code\":");
    AppendJsonString(&record->warnings, warning.code.data(), warning.code.size(), InvalidUtf8::kReplace);
    record->warnings.append(",\"message\":");
    AppendJsonString(&record->warnings, warning.message.data(), warning.message.size(), InvalidUtf8::kReplace);
    record->warnings.push_back('}');
  }
  record->warnings.push_back(']');
  record->hasLegacyPage = report.legacy.present && !report.legacy.page.empty();
  record->legacyPage = report.legacy.page;
  record->legacyConfidence = report.legacy.confidence;
  FillFrames(report.view, record);
}

// Everything the index keeps: the tag view for the warnings, legacy page and frames, the audio.
ReadChoices IndexChoices(const Options& options) {
  ReadChoices choices;
  choices.view = true;
  choices.frames = true;
  choices.audio = true;
  choices.exactDuration = options.exactDuration;
  return choices;
}

}  // namespace

IndexWorker::IndexWorker(IndexRun* run) : mRun(run), mReader(IndexChoices(run->options)) {}

IndexWorker::~IndexWorker() {
  closeFolder();
  std::string error;
  if (mCursor != nullptr && !mCursor->close(&error)) mRun->cursorFailed(error);
}

void IndexWorker::process(IndexSlot* slot) {
  for (size_t i = 0; i < slot->count; ++i) {
    IndexEntry& entry = slot->events[i];
    WalkKey(entry.path.data(), entry.path.size(), &entry.key);
  }
  slot->nextEvent = 0;
  slot->emitted = 0;
  slot->done = false;
  slot->resume = slot->low;
  merge(slot);
}

void IndexWorker::merge(IndexSlot* slot) {
  slot->goneCount = 0;
  IndexCursor* cursor = slot->merge && !mRun->firstScan ? openCursor() : nullptr;
  bool hasRow = false;
  if (cursor != nullptr) {
    cursor->seek(slot->resume, slot->high);
    hasRow = nextRow(cursor);
  }
  for (; slot->nextEvent < slot->count; ++slot->nextEvent) {
    IndexEntry& entry = slot->events[slot->nextEvent];
    while (hasRow && mRowKey < entry.key) {
      if (slot->goneCount == kGonePerRun) return pause(slot, cursor);
      addGone(slot);
      hasRow = nextRow(cursor);
    }
    // An event's key may be behind the rows passed (a folder that failed part way through is
    // reported after its entries): it has no row then.
    entry.stored = hasRow && mRowKey == entry.key;
    if (entry.stored) {
      entry.row = mRow;
      hasRow = nextRow(cursor);
    }
    process(&entry);
  }
  while (hasRow) {
    if (slot->goneCount == kGonePerRun) return pause(slot, cursor);
    addGone(slot);
    hasRow = nextRow(cursor);
  }
  if (cursor != nullptr) cursor->release();
  slot->done = true;
  // The folder is trusted for one run only: it may be renamed or replaced later in the scan.
  closeFolder();
}

IndexCursor* IndexWorker::openCursor() {
  if (mCursor == nullptr && !mCursorFailed) {
    std::string error;
    mCursor = mRun->db.openCursor(&error);
    if (mCursor == nullptr) {
      mCursorFailed = true;
      mRun->cursorFailed(error);
    }
  }
  return mCursor.get();
}

bool IndexWorker::nextRow(IndexCursor* cursor) {
  if (cursor->next(&mRowKey, &mRow)) return true;
  if (!cursor->error().empty()) mRun->cursorFailed(cursor->error());
  return false;
}

// Stops the run after the last row passed by; the next starts right after it.
void IndexWorker::pause(IndexSlot* slot, IndexCursor* cursor) {
  slot->resume = slot->gone[slot->goneCount - 1].key;
  slot->resume.push_back('\0');
  cursor->release();
  closeFolder();
}

void IndexWorker::addGone(IndexSlot* slot) {
  if (slot->gone.size() <= slot->goneCount) slot->gone.resize(slot->goneCount + 1);
  IndexEntry& entry = slot->gone[slot->goneCount++];
  entry.item = Item::kGone;
  entry.key.assign(mRowKey);
  PathOfKey(mRowKey.data(), mRowKey.size(), &entry.path);
  process(&entry);
}

void IndexWorker::process(IndexEntry* entry) {
  entry->message.clear();
  if (entry->item == Item::kGone) {
    struct stat st;
    const bool gone = statPath(entry->path, &st) == 0 ? !S_ISREG(st.st_mode) : errno == ENOENT || errno == ENOTDIR;
    entry->outcome = gone ? Outcome::kRemoved : Outcome::kKept;
    return;
  }
  switch (entry->event) {
    case WalkEvent::kFile: processFile(entry); break;
    case WalkEvent::kError: Fail(entry, std::strerror(entry->errnum)); break;
    case WalkEvent::kLoop:
      entry->outcome = Outcome::kNote;
      SetMessage(entry, "symbolic link loop, not followed");
      break;
  }
}

// stat(path), but through a descriptor of its folder kept for the run of files in it: the walk
// of the whole path for each file costs more than the rest of a rescan.
int IndexWorker::statPath(const std::string& path, struct stat* st) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash + 1 == path.size()) return stat(path.c_str(), st);
  const size_t folderLength = slash == 0 ? 1 : slash;
  if (!mFolderTried || mFolder.compare(0, std::string::npos, path, 0, folderLength) != 0) {
    closeFolder();
    mFolder.assign(path, 0, folderLength);
    mFolderFd = open(mFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    mFolderTried = true;
  }
  // A folder that cannot be opened (the rows of a removed folder) is tried once per run, not per file.
  if (mFolderFd < 0) return stat(path.c_str(), st);
  return fstatat(mFolderFd, path.c_str() + slash + 1, st, 0);
}

void IndexWorker::closeFolder() {
  if (mFolderFd >= 0) close(mFolderFd);
  mFolderFd = -1;
  mFolderTried = false;
}

void IndexWorker::processFile(IndexEntry* entry) {
  // The state is taken before the read: a change during the read then shows as a newer time
  // next scan, never as an old time over new content.
  struct stat st;
  if (statPath(entry->path, &st) != 0) return Fail(entry, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Fail(entry, "not a regular file");
  if (entry->stored && !mRun->options.rescan && st.st_size == entry->row.size &&
      Nanoseconds(st.st_mtim) == entry->row.mtimeNs && entry->row.mtimeNs < entry->row.scannedNs - kRacyWindowNs) {
    entry->outcome = Outcome::kUnchanged;
    return;
  }
  const int error = mReader.read(entry->path.c_str(), entry->origin, &mReport);
  if (error != 0) return Fail(entry, ScanErrorText(error));
  FillTag(mReport.tag, st, &entry->record);
  FillReport(mReport, &entry->record);
  entry->outcome = entry->stored ? Outcome::kUpdated : Outcome::kAdded;
}
