// The packet phase of a 4 MiB delta against a pty whose other end answers as the module does,
// beside the same bytes written and read through a pty pair.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "com_thread.h"
#include "config_updater.h"
#include "delta_commands.h"
#include "module_sim.h"
#include "platform_test_util.h"

namespace {

constexpr uint32_t kSize = 4 * 1024 * 1024;

void BM_DeltaPackets(benchmark::State &state)
{
  mftest::ScratchDir dir;
  mftest::WriteBytes(dir.path() / "s.ini", "[MARK_TYPE]\nGTUDSET=AT+GTUDSET\nGTUD=AT+GTUD\n");
  CConfigUpdater::GetInstance().LoadFromFile(dir.file("s.ini"));
  mftest::WriteBytes(dir.path() / "d.zip", std::string(kSize, 'd'));
  const std::string path = (dir.path() / "d.zip").string();
  mftest::PtyModule module(dir.path(), 7);
  ComThread_Process worker;
  worker.m_deltaThread.threadId = kit::CurrentThreadId();
  if (worker.OpenPort(7, &worker.m_deltaThread.threadId, worker.m_port, 0) != 1) {
    state.SkipWithError("no pty");
    return;
  }
  for (auto _ : state) {
    char *cmd;
    int length;
    Get_AT_total_len_checksum(kSize, cmd, length);
    worker.SendWaitMatch(1, worker.m_port, 15000, cmd, length, "OK");
    FILE *f = std::fopen(path.c_str(), "rb");
    uint32_t offset = 0;
    for (int index = 0; offset < kSize; ++index) {
      uint32_t packet = kDeltaPacketSize;
      char *header, *data;
      int hl, dl;
      Get_AT_send_one_packege(f, kSize, index, offset, packet, header, hl, data, dl);
      if (worker.SendWaitExpect(1, worker.m_port, 15000, header, hl, ">") != 1 ||
          worker.SendPackage(1, worker.m_port, 15000, data, dl, "OK", index) != 1) {
        state.SkipWithError("packet refused");
        break;
      }
    }
    std::fclose(f);
  }
  worker.ClosePort(worker.m_port);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_DeltaPackets)->Unit(benchmark::kMillisecond)->UseRealTime();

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
