// By-hand benchmark of the delta download (run it inside tests/sandbox): an 8 MiB package through
// the running daemon, one data frame per packet after its prompt, timed from the first +GTUD to the
// last exit frame; beside it, in the same run, the floor of the job: one thread that reads the same
// packets from a loopback Unix socket, checksums and digests each, writes it with synchronous
// writes and answers one byte before the next packet comes. Best of interleaved rounds of each.
// BENCH_TRACE=1 also prints, per packet, the time to the prompt, to send the bytes and to the exit.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "vant_client.h"
#include "vant_sms_delta.h"

namespace {

// 8 << 20 is 8,388,608 bytes. It is cut into packets of kPacket bytes, and only the last packet
// may be shorter.
constexpr size_t kPackage = 8u << 20;
constexpr size_t kPacket = VANT_FOAT_PACKET_MAX;
constexpr int kRounds = 5;
// Bounds the wait for the daemon's start-up line, the connect, and each single frame wait.
constexpr int kLimitMs = 30000;
using clock_type = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string &what)
{
  fprintf(stderr, "sms_delta_bench: %s\n", what.c_str());
  exit(1);
}

// Writes the value low byte first, so 6 becomes the bytes 06 00 00 00. It forms the four-byte
// header of the data frames.
std::string le32(uint32_t v)
{
  std::string s(4, '\0');
  for (int i = 0; i < 4; i++)
    s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

std::string read_all(const char *path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

pid_t start_daemon()
{
  // Notes the log's current length so that only lines written after this start can match the ready
  // marker.
  size_t from = read_all("/.sandbox/kmsg.log").size();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("VANT_DIAG_LOG", "/tmp/bench-daemon.log", 1);
    // If the child cannot redirect stdout or exec, it exits with 126 or 127. The parent then sees
    // only the time-out.
    if (!freopen("/tmp/bench-daemon.out", "w", stdout))
      _exit(126);
    execl(VANT_DAEMON_PATH, VANT_DAEMON_PATH, static_cast<char *>(nullptr));
    _exit(127);
  }
  auto end = clock_type::now() + std::chrono::milliseconds(kLimitMs);
  // Polls every 10 ms and gives up after kLimitMs.
  while (read_all("/.sandbox/kmsg.log").substr(from).find("vant mark vant app framework inited") ==
         std::string::npos) {
    if (clock_type::now() > end)
      fail("the daemon did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid;
}

// A frame of the wanted type and value (value ignored when any), skipping the others.
vant_client_frame wait_frame(vant_client &c, uint16_t type, uint32_t value, bool any_value = false)
{
  // Frames of other types or values are dropped. A RESULT frame carrying the awaited value, while
  // another type is wanted, means the command was refused, so waiting further would only time out.
  for (;;) {
    vant_client_frame f;
    if (c.recv_frame(&f, kLimitMs) != 1)
      fail("no frame of type " + std::to_string(type));
    if (f.type == VANT_FRAME_RESULT && f.value == value && type != VANT_FRAME_RESULT)
      fail("refused: " + vant_client_frame_text(f));
    if (f.type == type && (any_value || f.value == value))
      return f;
  }
}

double daemon_round(vant_client &c, const std::string &pkg, const std::vector<uint32_t> &crcs, uint32_t *value)
{
  // The value counter runs on across rounds, so each command's frames carry a value no earlier
  // command used.
  uint32_t v = (*value)++;
  c.send_command("AT+GTUDSET=" + std::to_string(pkg.size()), v);
  wait_frame(c, VANT_FRAME_RESULT, v);
  // The clock starts only after AT+GTUDSET is acknowledged, so the set-up is not timed.
  auto t0 = clock_type::now();
  for (size_t off = 0, i = 0; off < pkg.size(); off += kPacket, i++) {
    size_t len = std::min(kPacket, pkg.size() - off);
    v = (*value)++;
    // The CRC is sent as a signed int32, so 0xFFFFFFFF goes out as -1.
    c.send_command("AT+GTUD=" + std::to_string(len) + "," + std::to_string(static_cast<int32_t>(crcs[i])) + "," +
                       std::to_string(i),
                   v);
    auto ta = clock_type::now();
    wait_frame(c, VANT_FRAME_DATA_PROMPT, v);
    auto tb = clock_type::now();
    // The data answer and the data frame both carry le32(6) in front of their payload. The bytes
    // follow only after the prompt for the same value.
    c.send_message(vant_client_frame_encode(VANT_FRAME_DATA_ANSWER, 0, le32(6) + le32(0)), VANT_IPC_MSG_AT_REQ, v, v);
    c.send_message(vant_client_frame_encode(VANT_FRAME_DATA, 0, le32(6) + pkg.substr(off, len)), VANT_IPC_MSG_AT_REQ,
                   v, v);
    auto tc = clock_type::now();
    // The exit frame is taken whatever its value. Its code must be 0, or the bench stops.
    vant_client_frame f = wait_frame(c, VANT_FRAME_DATA_EXIT, 0, true);
    auto td = clock_type::now();
    if (getenv("BENCH_TRACE"))
      fprintf(stderr, "prompt %.0f us, send %.0f us, exit %.0f us\n", std::chrono::duration<double>(tb - ta).count() * 1e6,
              std::chrono::duration<double>(tc - tb).count() * 1e6, std::chrono::duration<double>(td - tc).count() * 1e6);
    if (f.code != 0)
      fail("packet " + std::to_string(i) + " answered " + std::to_string(f.code));
  }
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

bool read_exact(int fd, uint8_t *p, size_t n)
{
  // Loops over short reads and returns false at end of file or on an error.
  while (n > 0) {
    ssize_t r = read(fd, p, n);
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool write_exact(int fd, const char *p, size_t n)
{
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0)
      return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The floor: what any receiver of these packets must do at least.
void raw_receiver(int fd, size_t total)
{
  std::vector<uint8_t> buf(kPacket);
  vant_foat_md5_ctx md5{};
  vant_md5_init(&md5);
  // O_SYNC makes each pwrite wait until the data is written, to match the daemon's synchronous
  // writes.
  int out = open("/data/bench-raw.bin", O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0644);
  if (out < 0)
    fail("raw file");
  // The volatile sink keeps the CRC work from being dropped by the optimiser.
  volatile uint32_t sink = 0;
  for (size_t off = 0; off < total; off += kPacket) {
    size_t len = std::min(kPacket, total - off);
    if (!read_exact(fd, buf.data(), len))
      fail("raw read");
    sink = sink ^ vant_crc32_update(buf.data(), len, 0);
    vant_md5_update(&md5, buf.data(), len);
    if (pwrite(out, buf.data(), len, static_cast<off_t>(off)) != static_cast<ssize_t>(len))
      fail("raw write");
    // Answering one byte per packet holds the sender back until this packet is stored.
    if (!write_exact(fd, "k", 1))
      fail("raw answer");
  }
  vant_md5_final(&md5);
  close(out);
}

double raw_round(const std::string &pkg)
{
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
    fail("socketpair");
  // The receiver thread reads from sv[1] while this thread writes to sv[0]. The time therefore
  // includes one round trip per packet.
  std::thread receiver(raw_receiver, sv[1], pkg.size());
  auto t0 = clock_type::now();
  for (size_t off = 0; off < pkg.size(); off += kPacket) {
    size_t len = std::min(kPacket, pkg.size() - off);
    char ack;
    if (!write_exact(sv[0], pkg.data() + off, len) || read(sv[0], &ack, 1) != 1)
      fail("raw send");
  }
  double s = std::chrono::duration<double>(clock_type::now() - t0).count();
  // The thread is joined before the sockets close, so its last answer and file close are done.
  receiver.join();
  close(sv[0]);
  close(sv[1]);
  return s;
}

}  // namespace

int main()
{
  // Stops outside the sandbox, since the bench reads /.sandbox/kmsg.log and writes under /data.
  if (access("/.sandbox", F_OK) != 0)
    fail("run inside tests/sandbox");
  // A fixed seed gives the same package on every run. The per-packet CRCs are computed once,
  // before any round.
  std::mt19937 rng(1);
  std::string pkg(kPackage, '\0');
  for (auto &ch : pkg)
    ch = static_cast<char>(rng());
  std::vector<uint32_t> crcs;
  for (size_t off = 0; off < pkg.size(); off += kPacket)
    crcs.push_back(vant_crc32_update(pkg.data() + off, std::min(kPacket, pkg.size() - off), 0));

  pid_t daemon = start_daemon();
  vant_client c;
  if (c.connect_to(VANT_CLIENT_SOCKET_NAME, kLimitMs) != 0)
    fail("connect");
  uint32_t value = 1;
  double best_daemon = 1e9, best_raw = 1e9;
  for (int r = 0; r < kRounds; r++) {
    // Each round runs the daemon first and then the floor, so both see similar system load.
    double d = daemon_round(c, pkg, crcs, &value), w = raw_round(pkg);
    best_daemon = std::min(best_daemon, d);
    best_raw = std::min(best_raw, w);
    // Throughput is bytes divided by seconds, divided by 1e6. For example, 8,388,608 bytes in 2 s
    // gives 4.2 MB/s.
    printf("round %d: daemon %.1f MB/s, raw %.1f MB/s\n", r + 1, kPackage / d / 1e6, kPackage / w / 1e6);
  }
  // Checked once after all rounds: the file at this path must equal the package byte for byte.
  if (read_all("/data/delta.zip") != pkg)
    fail("the daemon's file differs from the package");
  // The ratio is the daemon's share of the floor's speed. A floor time of 0.5 s against a daemon
  // time of 2 s gives 0.25.
  printf("best: daemon %.1f MB/s, raw %.1f MB/s, ratio %.2f\n", kPackage / best_daemon / 1e6,
         kPackage / best_raw / 1e6, best_raw / best_daemon);
  kill(daemon, SIGTERM);
  // Waits for the daemon to exit so the child is reaped before the bench returns.
  waitpid(daemon, nullptr, 0);
  return 0;
}
