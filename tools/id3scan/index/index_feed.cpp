#include "index_feed.h"

#include "index_path.h"

void SegmentFeed::startRoot(const std::string& root) {
  mRoot = root;
  KeyRangeUnder(root, &mLow, &mHigh);
  mStarted = false;
  mSkip = false;
  mNextLow = false;
}

void SegmentFeed::finishRoot() {
  if (mRun->stop.load(std::memory_order_relaxed)) return;
  if (mSkip && mSlot == nullptr) return;
  claim();
  publish(mHigh);
}

void SegmentFeed::onWalk(WalkEvent event, const std::string& path, int errnum, FileOrigin origin) {
  if (mRun->stop.load(std::memory_order_relaxed)) return;
  if (!mStarted) {
    mStarted = true;
    // The path itself cannot be examined (missing, unreadable): its rows are left as they are.
    mSkip = event == WalkEvent::kError && path == mRoot;
  }
  if (mSlot != nullptr && mSlot->count >= kEntriesPerSlot && InOrder(event, path, mSlot->events[mSlot->count - 1])) {
    WalkKey(path.data(), path.size(), &mEnd);
    publish(mEnd);
  }
  IndexSlot& slot = claim();
  if (slot.events.size() <= slot.count) slot.events.resize(slot.count + 1);
  IndexEntry& entry = slot.events[slot.count++];
  entry.item = Item::kWalk;
  entry.event = event;
  entry.origin = origin;
  entry.errnum = errnum;
  entry.path.assign(path);
}

// False for the error of a folder that failed part way, reported after its entries: the event
// before it is in that folder. Any other event comes after every event before it in key order.
bool SegmentFeed::InOrder(WalkEvent event, const std::string& path, const IndexEntry& previous) {
  return event != WalkEvent::kError || !IsBelow(previous.path, path);
}

IndexSlot& SegmentFeed::claim() {
  if (mSlot == nullptr) {
    mSlot = &mOut->claim();
    mSlot->count = 0;
    mSlot->merge = !mSkip;
    mSlot->low = mNextLow ? mEnd : mLow;
    mNextLow = false;
  }
  return *mSlot;
}

void SegmentFeed::publish(const std::string& high) {
  mSlot->high = high;
  mNextLow = &high == &mEnd;
  mOut->publish();
  mSlot = nullptr;
}
