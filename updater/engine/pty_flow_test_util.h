// Fixture of the tests that run the AT procedures or the direct connection against a module on
// COM7 behind a pty, on a flow clock: time moves only once the module has answered what it was
// sent, so no answer window closes on an answer still on its way, however slowly the machine runs.
// POSIX builds only.
#pragma once

#ifndef _WIN32
#include <memory>

#include "module_sim.h"
#include "serial_test_util.h"

namespace mftest {

class PtyFlowTest : public SerialTest {
 protected:
  // Who reads the module's answers: the monitor of the worker's kit port, which the clock waits for
  // too, or the flow itself (the direct connection), which cannot read while the clock waits: there
  // the answers only need to be on their way.
  enum class Reader { kWorkerPort, kFlow };

  explicit PtyFlowTest(Reader reader) : use_(flow_)
  {
    if (reader == Reader::kWorkerPort)
      flow_.port = &worker_.m_port;
    flow_.settled = [this, reader] {
      return !module_ || (reader == Reader::kWorkerPort ? module_->Idle() : module_->Answered());
    };
  }
  // The module on COM7, in place of the one before.
  PtyModule &Module(Scenario s = Scenario())
  {
    module_.reset();
    module_ = std::make_unique<PtyModule>(dir_.path(), 7, std::move(s));
    return *module_;
  }

  FlowClock flow_;
  mfplat::ScopedClock use_;
  std::unique_ptr<PtyModule> module_;
};

}  // namespace mftest
#endif
