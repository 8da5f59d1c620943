// A RefBase that records its lifetime hooks in a log the test owns.
#pragma once

#include <string>

#include "utils/ref_base.h"

namespace id3test {

class Counted : public android::RefBase {
 public:
  explicit Counted(std::string* log) : mLog(log) {}
  ~Counted() override { *mLog += "destroyed;"; }

 protected:
  void onFirstRef() override { *mLog += "first;"; }
  void onLastStrongRef(const void* /*id*/) override { *mLog += "last;"; }

 private:
  std::string* mLog;
};

class Derived : public Counted {
 public:
  using Counted::Counted;
};

}  // namespace id3test
