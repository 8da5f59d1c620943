/*
 * Tests the base class's reference count, first with bare incStrong and decStrong calls, then with
 * smart pointers shared among threads. Each test reads the log that Counted appends to, so both
 * the events and their order are checked.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "counted.h"
#include "utils/strong_pointer.h"

namespace id3test {
namespace {

TEST(RefBase, CountsAndDestroysOnTheLastRelease) {
  std::string log;
  auto* object = new Counted(&log);
  EXPECT_EQ(object->getStrongCount(), 0);
  object->incStrong(this);
  EXPECT_EQ(log, "first;");
  object->incStrong(this);
  EXPECT_EQ(object->getStrongCount(), 2);
  object->decStrong(this);
  EXPECT_EQ(object->getStrongCount(), 1);
  EXPECT_EQ(log, "first;");
  object->decStrong(this);
  EXPECT_EQ(log, "first;last;destroyed;");
}

TEST(RefBase, ConcurrentHoldersDestroyOnce) {
  std::string log;
  android::sp<Counted> shared(new Counted(&log));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The lambda captures its own sp by value, while the outer shared keeps one reference
    // throughout, so the count cannot reach zero before clear().
    threads.emplace_back([shared] {
      for (int i = 0; i < 20000; ++i) {
        android::sp<Counted> copy(shared);
        android::sp<Counted> moved(std::move(copy));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(shared->getStrongCount(), 1);
  shared.clear();
  EXPECT_EQ(log, "first;last;destroyed;");
}

}  // namespace
}  // namespace id3test
