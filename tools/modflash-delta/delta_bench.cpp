// The packet phase of a 4 MiB delta against a pty whose other end answers as the module does,
// the same through the AT relay and the real daemon (only inside tests/sandbox, where the daemon's
// paths are the sandbox's), and beside both the same bytes written and read through a pty pair.
//
//   tests/sandbox --rw-etc --ro build build/tools/modflash-delta/modflash_delta_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "at_relay.h"
#include "com_thread.h"
#include "config_updater.h"
#include "delta_commands.h"
#include "module_sim.h"
#include "platform_test_util.h"

namespace {

constexpr uint32_t kSize = 4 * 1024 * 1024;

// Announces the package and sends its packets, each after its prompt; false when one is refused.
bool SendPackets(ComThread_Process &worker, const std::string &path)
{
  char *cmd;
  int length;
  Get_AT_total_len_checksum(kSize, cmd, length);
  if (worker.SendWaitMatch(1, worker.m_port, 15000, cmd, length, "OK") != 1)
    return false;
  FILE *f = std::fopen(path.c_str(), "rb");
  uint32_t offset = 0;
  bool ok = f != nullptr;
  for (int index = 0; ok && offset < kSize; ++index) {
    uint32_t packet = kDeltaPacketSize;
    char *header, *data;
    int hl, dl;
    Get_AT_send_one_packege(f, kSize, index, offset, packet, header, hl, data, dl);
    ok = worker.SendWaitExpect(1, worker.m_port, 15000, header, hl, ">") == 1 &&
         worker.SendPackage(1, worker.m_port, 15000, data, dl, "OK", index) == 1;
  }
  if (f)
    std::fclose(f);
  return ok;
}

// The settings and the package of a run, in a scratch folder.
std::string Prepare(const mftest::ScratchDir &dir)
{
  mftest::WriteBytes(dir.path() / "s.ini", "[MARK_TYPE]\nGTUDSET=AT+GTUDSET\nGTUD=AT+GTUD\n");
  CConfigUpdater::GetInstance().LoadFromFile(dir.file("s.ini"));
  mftest::WriteBytes(dir.path() / "d.zip", std::string(kSize, 'd'));
  return (dir.path() / "d.zip").string();
}

void RunPacketPhase(benchmark::State &state, ComThread_Process &worker, int com, const std::string &path)
{
  worker.m_deltaThread.threadId = kit::CurrentThreadId();
  if (worker.OpenPort(com, &worker.m_deltaThread.threadId, worker.m_port, 0) != 1) {
    state.SkipWithError("no pty");
    return;
  }
  for (auto _ : state) {
    if (!SendPackets(worker, path)) {
      state.SkipWithError("packet refused");
      break;
    }
  }
  worker.ClosePort(worker.m_port);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}

void BM_DeltaPackets(benchmark::State &state)
{
  mftest::ScratchDir dir;
  const std::string path = Prepare(dir);
  mftest::PtyModule module(dir.path(), 7);
  ComThread_Process worker;
  RunPacketPhase(state, worker, 7, path);
}
BENCHMARK(BM_DeltaPackets)->Unit(benchmark::kMillisecond)->UseRealTime();

// The daemon of this build, started for the run and stopped after it.
class Daemon {
 public:
  Daemon()
  {
    unlink(kDone);
    pid_ = fork();
    if (pid_ == 0) {
      setenv("VANT_DIAG_LOG", "/tmp/bench-daemon.log", 1);
      if (!freopen("/dev/null", "w", stdout))
        _exit(126);
      execl(VANT_DAEMON_PATH, VANT_DAEMON_PATH, static_cast<char *>(nullptr));
      _exit(127);
    }
  }
  ~Daemon()
  {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits until its start-up has ended.
  bool Ready() const
  {
    struct stat st;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stat(kDone, &st) != 0) {
      if (std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  static constexpr char kDone[] = "/tmp/vant_app_framework_done";
  pid_t pid_ = -1;
};

void BM_DeltaPacketsThroughDaemon(benchmark::State &state)
{
  struct stat st;
  if (stat("/.sandbox", &st) != 0) {
    state.SkipWithError("runs only inside tests/sandbox");
    return;
  }
  mftest::ScratchDir dir;
  const std::string path = Prepare(dir);
  Daemon daemon;
  at_relay relay;
  if (!daemon.Ready() || relay.open(dir.path().string(), 9, 30000) != 0) {
    state.SkipWithError("no daemon");
    return;
  }
  std::thread relaying([&] { relay.run(); });
  mftest::SetEnv("MODFLASH_COM_DIR", dir.path().string());
  ComThread_Process worker;
  RunPacketPhase(state, worker, 9, path);
  mftest::UnsetEnv("MODFLASH_COM_DIR");
  relay.stop();
  relaying.join();
}
BENCHMARK(BM_DeltaPacketsThroughDaemon)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawPty(benchmark::State &state)
{
  mftest::ScratchDir dir;
  mftest::PtyPair pty(dir.path(), 8);
  const std::string bytes(kSize, 'd');
  std::vector<char> buf(65536);
  int slave = open((dir.path() / "COM8").c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  for (auto _ : state) {
    std::thread reader([&] {
      size_t got = 0;
      while (got < kSize) {
        pollfd p{pty.master(), POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
          break;
        ssize_t n = read(pty.master(), buf.data(), buf.size());
        if (n > 0)
          got += static_cast<size_t>(n);
      }
    });
    for (size_t at = 0; at < bytes.size();) {
      ssize_t n = write(slave, bytes.data() + at, bytes.size() - at);
      if (n > 0)
        at += static_cast<size_t>(n);
    }
    reader.join();
  }
  close(slave);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_RawPty)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
