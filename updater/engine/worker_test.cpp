/*
 * Tests ComThread_Process's worker starts and its list of arrived ports. The fixture installs its
 * own thread procedures through SetThreadProcedures. Each procedure counts itself in g_runs and
 * spins until g_finish is set, so a type stays busy for as long as the test wants. Then it clears
 * its record as the real flows do, which frees that type for the next start. The port-list tests
 * check that popping copies without emptying, and that a search consumes the entries it passes.
 */
#include <atomic>

#include "serial_test_util.h"

namespace {

using mftest::SerialTest;

// Thread procedures that run until told, then release their record as the flows do.
std::atomic<bool> g_finish{false};
std::atomic<int> g_runs{0};

unsigned WholeProc(void *arg)
{
  auto *w = static_cast<ComThread_Process *>(arg);
  ++g_runs;
  while (!g_finish)
    std::this_thread::yield();
  // Resetting the whole record, handle included, is what lets a later StartThread of this type go
  // ahead.
  w->m_wholeThread = ThreadRecord();
  return 0;
}

unsigned DeltaProc(void *arg)
{
  auto *w = static_cast<ComThread_Process *>(arg);
  ++g_runs;
  while (!g_finish)
    std::this_thread::yield();
  // Only id, window and handle are cleared; value is left, which the test checks after the delta
  // thread ends.
  w->m_deltaThread.threadId = 0;
  w->m_deltaThread.window = nullptr;
  w->m_deltaThread.handle = 0;
  return 0;
}

class WorkerTest : public SerialTest {
 protected:
  WorkerTest()
  {
    g_finish = false;
    g_runs = 0;
    ComThread_Process::SetThreadProcedures(WholeProc, DeltaProc);
    worker_.m_wholeThread = ThreadRecord();
    worker_.m_deltaThread = ThreadRecord();
  }
  // Passes nullptr back so these spinning procedures do not outlive the fixture.
  ~WorkerTest() override { ComThread_Process::SetThreadProcedures(nullptr, nullptr); }
};

TEST_F(WorkerTest, BusyTypesRefuseSilentlyAndFreeOnesStartAgain)
{
  UpdWindow window = kWholeWindow;
  // A value of 0 starts nothing: both handles stay 0 after these two calls.
  worker_.StartThread(window, 0, 0);
  worker_.StartThread(window, 0, 3);
  EXPECT_EQ(worker_.m_wholeThread.handle, 0u);
  EXPECT_EQ(worker_.m_deltaThread.handle, 0u);

  worker_.StartThread(window, 1, 1);
  ASSERT_NE(worker_.m_wholeThread.handle, 0u);
  EXPECT_NE(worker_.m_wholeThread.threadId, 0u);
  EXPECT_EQ(worker_.m_wholeThread.value, 1);
  worker_.StartThread(kDeltaWindow, 1, 2);
  ASSERT_NE(worker_.m_deltaThread.handle, 0u);
  // Waits until both procedures are really running, so the refusals below meet live, busy threads.
  ASSERT_TRUE(mftest::WaitUntil([] { return g_runs == 2; }));

  worker_.StartThread(window, 2, 1);  // both busy: nothing, no box
  worker_.StartThread(kDeltaWindow, 5, 2);
  EXPECT_EQ(worker_.m_wholeThread.value, 1);
  EXPECT_EQ(worker_.m_deltaThread.value, 1);
  EXPECT_TRUE(sink_.boxes().empty());

  g_finish = true;
  worker_.WaitWholeThread();  // waits, then closes the handle
  EXPECT_EQ(worker_.m_wholeThread.handle, 0u);
  // The delta thread is not joined here; the test polls until its procedure has cleared the handle
  // itself.
  ASSERT_TRUE(mftest::WaitUntil([&] { return worker_.m_deltaThread.handle == 0; }));
  EXPECT_EQ(worker_.m_deltaThread.value, 1);  // the delta value stays until the next start

  // Cleared again so the second pair of threads spins until released, rather than returning at
  // once.
  g_finish = false;
  worker_.StartThread(window, 2, 1);
  worker_.StartThread(kDeltaWindow, 3, 2);
  EXPECT_EQ(worker_.m_wholeThread.value, 2);
  EXPECT_EQ(worker_.m_deltaThread.value, 3);
  ASSERT_TRUE(mftest::WaitUntil([] { return g_runs == 4; }));
  g_finish = true;
  worker_.WaitWholeThread();
  ASSERT_TRUE(mftest::WaitUntil([&] { return worker_.m_deltaThread.handle == 0; }));
}

TEST_F(WorkerTest, ArrivalListOperations)
{
  std::list<ArrivedPort> copy;
  worker_.PopArrivedPort(copy);
  EXPECT_TRUE(copy.empty());
  worker_.PushArrivedPort(ArrivedPort{0, L"COM7"}, 0);
  worker_.PushArrivedPort(ArrivedPort{0, L"com12"}, 0);
  worker_.PushArrivedPort(ArrivedPort{0, L"COM3"}, 1);
  EXPECT_EQ(worker_.ArrivedPortCount(), 3);
  // Each pop appends a full copy and leaves the list as it was: two pops give six entries and the
  // count stays 3.
  worker_.PopArrivedPort(copy);
  worker_.PopArrivedPort(copy);
  std::vector<std::wstring> names;
  for (const ArrivedPort &p : copy)
    names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"COM3", L"COM7", L"com12", L"COM3", L"COM7", L"com12"}));
  EXPECT_EQ(worker_.ArrivedPortCount(), 3);
  worker_.ClearArrivedPorts();
  EXPECT_EQ(worker_.ArrivedPortCount(), 0);
}

TEST_F(WorkerTest, FindPortInArrivals)
{
  struct Case {
    std::vector<std::wstring> names;
    int com;
    bool found;
    size_t left;  // entries still in the copy afterwards
  } cases[] = {
      {{L"COM7", L"com12"}, 12, true, 0},
      {{L"COM7", L"com12", L"COM9"}, 7, true, 2},
      {{L"USB7", L"COM 7 "}, 7, true, 0},  // the first lacks COM and is passed over
      {{L"COM1", L"COM2"}, 12, false, 0},
      {{L"COMX"}, 0, true, 0},  // no digits read as 0
      {{}, 1, false, 0},
  };
  // Entries are removed from the front up to and including the match, and all of them on a miss;
  // e.g. COM7, com12, COM9 searched for 7 consumes COM7 and leaves 2.
  for (const Case &c : cases) {
    std::list<ArrivedPort> copy;
    for (const std::wstring &n : c.names)
      copy.push_back(ArrivedPort{0, n});
    EXPECT_EQ(worker_.FindPortInArrivals(c.com, copy), c.found) << c.com;
    EXPECT_EQ(copy.size(), c.left) << c.com;
  }
}

TEST_F(WorkerTest, OpenPortFailuresShowTheirBox)
{
  // Unset so that no COM link directory left by another test can make port 251 open.
  mftest::UnsetEnv("MODFLASH_COM_DIR");
  const uint32_t me = kit::CurrentThreadId();
  // The last argument 0 shows the failure box; 1 fails quietly, so the box count stays at one.
  EXPECT_EQ(worker_.OpenPort(251, &me, worker_.m_port, 0), -1);
  EXPECT_EQ(sink_.boxes(), (std::vector<std::wstring>{L"Serial port open failed!"}));
  EXPECT_EQ(worker_.OpenPort(251, &me, worker_.m_port, 1), -1);  // quiet
  EXPECT_EQ(sink_.boxes().size(), 1u);
}

}  // namespace
