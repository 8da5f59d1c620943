/*
 * Checks how sp takes, hands over and drops references, using the object's count and the log it
 * writes. The log shows that destruction happens at the last release and not earlier.
 */
#include <gtest/gtest.h>

#include "counted.h"
#include "utils/strong_pointer.h"

namespace id3test {
namespace {

using android::sp;

TEST(StrongPointer, CopiesShareMovesTransfer) {
  std::string log;
  sp<Counted> a(new Counted(&log));
  EXPECT_EQ(a->getStrongCount(), 1);
  {
    sp<Counted> b(a);
    EXPECT_EQ(a->getStrongCount(), 2);
    EXPECT_TRUE(a == b);
    // A move hands b's reference to c, so the count stays at 2 instead of rising to 3.
    sp<Counted> c(std::move(b));
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_EQ(a->getStrongCount(), 2);
    sp<Counted> d;
    d = std::move(c);
    EXPECT_EQ(c.get(), nullptr);
    EXPECT_EQ(a->getStrongCount(), 2);
  }
  EXPECT_EQ(a->getStrongCount(), 1);
  EXPECT_EQ(log, "first;");
  a.clear();
  EXPECT_EQ(log, "first;last;destroyed;");
  EXPECT_FALSE(a);
}

TEST(StrongPointer, SelfAssignmentKeepsTheObject) {
  std::string log;
  sp<Counted> a(new Counted(&log));
  sp<Counted>& alias = a;
  a = alias;
  EXPECT_EQ(a->getStrongCount(), 1);
  a = std::move(alias);
  EXPECT_EQ(a->getStrongCount(), 1);
  // This raw pointer is the object already held. Releasing it before taking the new reference
  // would bring the count from 1 to 0 and destroy it.
  a = a.get();
  EXPECT_EQ(a->getStrongCount(), 1);
  EXPECT_EQ(log, "first;");
}

TEST(StrongPointer, ReassignmentReleasesTheOldObject) {
  std::string first, second;
  sp<Counted> p(new Counted(&first));
  p = new Counted(&second);
  EXPECT_EQ(first, "first;last;destroyed;");
  EXPECT_EQ(second, "first;");
  p = nullptr;
  EXPECT_EQ(second, "first;last;destroyed;");
  sp<Counted> empty;
  p = empty;
  EXPECT_EQ(p.get(), nullptr);
}

TEST(StrongPointer, ConvertsToABase) {
  std::string log;
  sp<Derived> derived(new Derived(&log));
  sp<Counted> base(derived);
  EXPECT_EQ(base->getStrongCount(), 2);
  EXPECT_TRUE(base == derived);
  sp<android::RefBase> root;
  root = derived;
  EXPECT_EQ(root->getStrongCount(), 3);
  derived.clear();
  base.clear();
  EXPECT_EQ(log, "first;");
  // The last reference is held through the base type, yet the whole Derived object must go, with
  // the same log as for a plain Counted.
  root.clear();
  EXPECT_EQ(log, "first;last;destroyed;");
}

TEST(StrongPointer, NullIsHarmless) {
  sp<Counted> a, b;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  a.clear();
  sp<Counted> c(std::move(a));
  EXPECT_EQ(c.get(), nullptr);
  sp<Counted> d(static_cast<Counted*>(nullptr));
  EXPECT_FALSE(d);
}

}  // namespace
}  // namespace id3test
