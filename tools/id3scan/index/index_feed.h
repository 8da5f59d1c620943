// The walk's part of an index scan.
#pragma once

#include <string>

#include "index_entry.h"
#include "read/scan_ring.h"
#include "walk/tree_walk.h"

// Cuts the walk of each path into slots of events, each with the range of keys its rows are in,
// from the path's first key to its last; the workers merge them. Walk order is key order, except
// for the error of a folder that failed part way, which follows the folder's entries. A slot is
// cut just before an event in order, whose key is then the end of one range and the start of the
// next: only that key is made here, the workers make the rest.
class SegmentFeed : public WalkSink {
 public:
  SegmentFeed(SlotFeed<IndexSlot>* out, IndexRun* run) : mOut(out), mRun(run) {}

  // Before the walk of one path (absolute, or as given when it cannot be made so).
  void startRoot(const std::string& root);
  // After it: the last slot takes the rest of the range.
  void finishRoot();
  void onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin origin) override;

 private:
  static bool InOrder(WalkEvent event, const std::string& path, const IndexEntry& previous);
  IndexSlot& claim();
  void publish(const std::string& high);

  SlotFeed<IndexSlot>* mOut;
  IndexRun* mRun;
  IndexSlot* mSlot = nullptr;  // claimed, being filled
  std::string mRoot;
  std::string mLow;
  std::string mHigh;
  std::string mEnd;       // the high end of the last slot published, the low end of the next
  bool mNextLow = false;  // the next slot of this path starts at mEnd
  bool mStarted = false;
  bool mSkip = false;
};
