// The workers' part of an index scan.
#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>

#include "read/file_reader.h"
#include "index_db.h"
#include "index_entry.h"

// Merges a slot's events with the stored rows of its range, and decides from each file's state
// what becomes of its row, reading the file if need be. Each worker thread has one; the writer has
// one too, for the later runs of a slot with many rows passed by.
class IndexWorker {
 public:
  explicit IndexWorker(IndexRun* run);
  IndexWorker(const IndexWorker&) = delete;
  IndexWorker& operator=(const IndexWorker&) = delete;
  // Closes the cursor; a failure to close it is the run's cursor error.
  ~IndexWorker();

  // Starts the merge of a slot the walk published.
  void process(IndexSlot* slot);
  // Goes on with the merge of the slot from where it stopped: up to its end, or until kGonePerRun
  // rows passed by are collected in slot->gone.
  void merge(IndexSlot* slot);

 private:
  IndexCursor* openCursor();
  bool nextRow(IndexCursor* cursor);
  void pause(IndexSlot* slot, IndexCursor* cursor);
  void addGone(IndexSlot* slot);
  void process(IndexEntry* entry);
  void processFile(IndexEntry* entry);
  int statPath(const std::string& path, struct stat* st);
  void closeFolder();

  IndexRun* mRun;
  FileReader mReader;
  FileReport mReport;
  std::unique_ptr<IndexCursor> mCursor;
  bool mCursorFailed = false;
  std::string mRowKey;
  StoredFile mRow;
  std::string mFolder;
  int mFolderFd = -1;
  bool mFolderTried = false;  // mFolder holds the folder last opened, or tried and failed
};
