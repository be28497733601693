// Engine tests run with the program directory in a scratch folder and a virtual clock.
#pragma once

#include "platform_clock.h"
#include "platform_files.h"
#include "platform_test_util.h"

namespace mftest {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : useClock_(clock_) { mfplat::SetProgramDirectory(dir_.dir()); }
  ~EngineTest() override { mfplat::SetProgramDirectory(L""); }

  ScratchDir dir_;
  mfplat::VirtualClock clock_;  // starts at 2026-01-05 09:03:07.250

 private:
  mfplat::ScopedClock useClock_;
};

}  // namespace mftest
