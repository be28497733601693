// The daemon killed while it saves the switches of +DISK=, round after round at varied points: at
// every next start the three switches are the setting of one command, never a mix of two.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <random>
#include <set>

#include "daemon_fixture.h"

namespace e2e {
namespace {

constexpr char kFifo[] = "/tmp/diagen.fifo";
constexpr char kAdbLock[] = "/data/adbdlock";
constexpr int kRounds = 24;
constexpr int kQueued = 100;  // far more commands than a round lets the daemon serve

// Two settings that differ in every switch, so that a mix of them is neither.
const char *const kSet[2] = {"AT+DISK=1,0,1", "AT+DISK=0,1,2"};
const std::string kRead[2] = {ok("+DISK: 1,0,1"), ok("+DISK: 0,1,2")};

// Changes to the store's files: its two copies and its journal.
class store_writes {
 public:
  store_writes() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
  {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, "/data", IN_MODIFY), 0);
  }
  ~store_writes() { close(fd_); }
  // Forgets the changes seen so far.
  void clear() { count(nullptr, 0); }
  // Waits for n more changes; false when they do not come.
  bool wait(int n)
  {
    int seen = 0;
    while (seen < n) {
      pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, kLimitMs) != 1)
        return false;
      count(&seen, n);
    }
    return true;
  }

 private:
  // Reads the events queued now, counting into *seen those of the store's files up to n.
  void count(int *seen, int n)
  {
    static const std::set<std::string> kFiles = {"config.db", "configbak.db", "state.db"};
    alignas(inotify_event) char buf[4096];
    ssize_t len;
    while ((len = read(fd_, buf, sizeof buf)) > 0) {
      for (char *at = buf; at < buf + len;) {
        auto *e = reinterpret_cast<inotify_event *>(at);
        if (seen && *seen < n && e->len > 0 && kFiles.count(e->name))
          ++*seen;
        at += sizeof(inotify_event) + e->len;
      }
      if (seen && *seen >= n)
        return;
    }
  }
  int fd_;
};

class SettingKillTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    // The diag switch goes through this FIFO, which needs its reader.
    ASSERT_TRUE(mkfifo(kFifo, 0664) == 0 || errno == EEXIST);
    fifo_ = open(kFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo_, 0);
  }
  void TearDown() override
  {
    DaemonTest::TearDown();
    if (fifo_ >= 0)
      close(fifo_);
    unlink(kFifo);
    unlink(kAdbLock);
  }
  void start_and_connect()
  {
    ASSERT_NO_FATAL_FAILURE(start());
    connect();
  }
  // Empties the diag FIFO, so that the daemon's writes never wait for room.
  void drain()
  {
    char buf[4096];
    while (read(fifo_, buf, sizeof buf) > 0) {
    }
  }

  int fifo_ = -1;
};

TEST_F(SettingKillTest, SwitchesReadWholeAfterAKillWhileTheyAreSaved)
{
  const unsigned seed = static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The kill follows the n-th change to the store's files once the commands flow: somewhere in
  // the saving of the first few of them, whatever the machine's speed. One setting's save changes
  // them five times or more.
  std::uniform_int_distribution<int> changes(1, 24);
  store_writes writes;

  ASSERT_NO_FATAL_FAILURE(start_and_connect());
  ASSERT_EQ(at(kSet[0]), "\r\nOK\r\n");
  int current = 0;
  for (int round = 0; round < kRounds; round++) {
    // A queue of commands that each change the setting: to the other one, back, and so on.
    writes.clear();
    for (int i = 0; i < kQueued; i++)
      ASSERT_EQ(client_->send_command(kSet[(current + 1 + i) % 2], next_value_++), 0);
    ASSERT_TRUE(writes.wait(changes(random))) << "round " << round << ": the store is not written";
    stop(SIGKILL);
    drain();

    ASSERT_NO_FATAL_FAILURE(start_and_connect());
    const std::string read = at("AT+DISK?");
    ASSERT_TRUE(read == kRead[0] || read == kRead[1]) << "round " << round << ": " << read;
    current = read == kRead[0] ? 0 : 1;
    drain();
  }
}

}  // namespace
}  // namespace e2e
