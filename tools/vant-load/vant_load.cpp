// vant-load: measures AT command round trips through the daemon (IPC server, AT module, and for
// commands with acts the act fan-out and completion) and, in the same run, a raw Unix-socket
// ping-pong of the same sizes, so that the daemon's own cost shows as a ratio. The reference is an
// echo server built the way the daemon is: one receiving thread waits for every connection and
// hands each request to a second thread, which answers it.
//
//   vant-load [--daemon PATH] [--rounds N] [--clients A,B,...] [--commands AT,ATE?,...]
//
// "AT" is answered by the parser itself; "ATE?" runs an act of the AT module and is answered by
// its completion. Each command is measured on its own, with every client sending it in turn.
//
// --daemon starts that daemon binary first (only inside tests/sandbox, where its absolute paths
// are the sandbox's) and stops it at the end; without it a running daemon is used. Every run is
// bounded: each client makes N / clients round trips (at least 200).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "vant_client.h"

namespace {

constexpr char kRawName[] = "vant-load-raw";

int64_t now_ns()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Result {
  std::vector<int64_t> rtt_ns;
  int64_t wall_ns = 0;
  int failures = 0;
};

double percentile_us(std::vector<int64_t> &v, double p)
{
  if (v.empty())
    return 0;
  size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(i), v.end());
  return static_cast<double>(v[i]) / 1000.0;
}

sockaddr_un abstract_addr(const char *name, socklen_t *len)
{
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  size_t n = strnlen(name, sizeof addr.sun_path - 1);
  memcpy(addr.sun_path + 1, name, n);
  *len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

bool write_all(int fd, const char *p, size_t n)
{
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool read_all(int fd, char *p, size_t n)
{
  while (n > 0) {
    ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0)
      return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// The raw ping-pong: a request of the size of one AT command package, answered by a thread per
// connection with a package of the size of one AT answer.
constexpr size_t kRawRequest = 56 + 16 + 4;   // "AT\r\0" in a frame in a package
constexpr size_t kRawAnswer = 56 + 16 + 10;   // about the size of a short AT answer

void raw_echo(int fd)
{
  char in[kRawRequest], out[kRawAnswer] = {};
  while (read_all(fd, in, sizeof in) && write_all(fd, out, sizeof out))
    ;
  close(fd);
}

// One thread answers every connection through poll, as the daemon's receive thread takes them.
void raw_poll_server(std::vector<int> fds)
{
  std::vector<pollfd> p;
  for (int fd : fds)
    p.push_back({fd, POLLIN, 0});
  size_t open_count = fds.size();
  char in[kRawRequest], out[kRawAnswer] = {};
  while (open_count > 0 && poll(p.data(), p.size(), -1) >= 0) {
    for (pollfd &x : p) {
      if (x.fd < 0 || !(x.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      if (!read_all(x.fd, in, sizeof in) || !write_all(x.fd, out, sizeof out)) {
        close(x.fd);
        x.fd = -1;
        open_count--;
      }
    }
  }
}

// The reference: the receiving thread reads each request and hands it on (queue, wake-up) to
// the answering thread, which writes the answer.
void raw_handoff_server(std::vector<int> fds)
{
  std::mutex mu;
  std::condition_variable cv;
  std::deque<int> to_answer;
  bool done = false;
  std::thread answerer([&] {
    char out[kRawAnswer] = {};
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      cv.wait(lock, [&] { return done || !to_answer.empty(); });
      if (to_answer.empty())
        return;
      int fd = to_answer.front();
      to_answer.pop_front();
      lock.unlock();
      write_all(fd, out, sizeof out);
      lock.lock();
    }
  });
  std::vector<pollfd> p;
  for (int fd : fds)
    p.push_back({fd, POLLIN, 0});
  size_t open_count = fds.size();
  char in[kRawRequest];
  while (open_count > 0 && poll(p.data(), p.size(), -1) >= 0) {
    for (pollfd &x : p) {
      if (x.fd < 0 || !(x.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      if (!read_all(x.fd, in, sizeof in)) {
        // Closed once the answering thread can no longer be writing to it: the client has read
        // every answer before it went.
        shutdown(x.fd, SHUT_RDWR);
        x.fd = -1;
        open_count--;
        continue;
      }
      std::lock_guard<std::mutex> lock(mu);
      to_answer.push_back(x.fd);
      cv.notify_one();
    }
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    cv.notify_one();
  }
  answerer.join();
  for (int fd : fds)
    close(fd);
}

enum class RawServer { thread_per_client, one_poll_thread, handoff };

Result run_raw(int clients, int per_client, RawServer kind)
{
  socklen_t len;
  sockaddr_un addr = abstract_addr(kRawName, &len);
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(listener, 64) != 0) {
    perror("vant-load: raw listener");
    exit(2);
  }
  std::vector<std::thread> servers;
  std::thread acceptor([&] {
    std::vector<int> fds;
    for (int i = 0; i < clients; i++) {
      int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0)
        break;
      if (kind == RawServer::thread_per_client)
        servers.emplace_back(raw_echo, fd);
      else
        fds.push_back(fd);
    }
    if (kind == RawServer::one_poll_thread)
      servers.emplace_back(raw_poll_server, fds);
    else if (kind == RawServer::handoff)
      servers.emplace_back(raw_handoff_server, fds);
  });
  std::vector<Result> per(static_cast<size_t>(clients));
  std::vector<std::thread> workers;
  int64_t t0 = now_ns();
  for (int c = 0; c < clients; c++) {
    workers.emplace_back([&, c] {
      Result &r = per[static_cast<size_t>(c)];
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
        r.failures = per_client;
        close(fd);
        return;
      }
      char req[kRawRequest] = {}, ans[kRawAnswer];
      for (int i = 0; i < per_client; i++) {
        int64_t s = now_ns();
        if (!write_all(fd, req, sizeof req) || !read_all(fd, ans, sizeof ans)) {
          r.failures++;
          break;
        }
        r.rtt_ns.push_back(now_ns() - s);
      }
      close(fd);
    });
  }
  for (auto &w : workers)
    w.join();
  int64_t wall = now_ns() - t0;
  acceptor.join();
  for (auto &s : servers)
    s.join();
  close(listener);
  Result all;
  all.wall_ns = wall;
  for (auto &r : per) {
    all.rtt_ns.insert(all.rtt_ns.end(), r.rtt_ns.begin(), r.rtt_ns.end());
    all.failures += r.failures;
  }
  return all;
}

Result run_daemon(int clients, int per_client, const std::string &command)
{
  std::vector<Result> per(static_cast<size_t>(clients));
  std::vector<std::thread> workers;
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  for (int c = 0; c < clients; c++) {
    workers.emplace_back([&, c] {
      Result &r = per[static_cast<size_t>(c)];
      vant_client client;
      bool ok = client.connect_to(VANT_CLIENT_SOCKET_NAME, 20000) == 0;
      ready++;
      while (!go)
        std::this_thread::yield();
      if (!ok) {
        r.failures = per_client;
        return;
      }
      vant_client_frame f;
      for (int i = 0; i < per_client; i++) {
        auto v = static_cast<uint32_t>(i + 1);
        int64_t s = now_ns();
        if (client.send_command(command, v) != 0 || client.wait_result(v, &f, 20000) != 1 ||
            f.code != 0) {
          r.failures++;
          break;
        }
        r.rtt_ns.push_back(now_ns() - s);
      }
    });
  }
  while (ready < clients)
    std::this_thread::yield();
  int64_t t0 = now_ns();
  go = true;
  for (auto &w : workers)
    w.join();
  Result all;
  all.wall_ns = now_ns() - t0;
  for (auto &r : per) {
    all.rtt_ns.insert(all.rtt_ns.end(), r.rtt_ns.begin(), r.rtt_ns.end());
    all.failures += r.failures;
  }
  return all;
}

struct Row {
  double p50, p99, rate;
  int failures;
};

Row report(const char *what, int clients, Result r)
{
  Row row;
  row.p50 = percentile_us(r.rtt_ns, 0.50);
  row.p99 = percentile_us(r.rtt_ns, 0.99);
  row.rate = r.wall_ns > 0 ? static_cast<double>(r.rtt_ns.size()) * 1e9 / static_cast<double>(r.wall_ns) : 0;
  row.failures = r.failures;
  printf("%-24s %7d %9zu %9.1f %9.1f %11.0f %8d\n", what, clients, r.rtt_ns.size(), row.p50, row.p99, row.rate,
         r.failures);
  return row;
}

pid_t start_daemon(const char *path)
{
  struct stat st;
  if (stat("/.sandbox", &st) != 0) {
    fprintf(stderr, "vant-load: --daemon only inside tests/sandbox (the daemon writes to /data, /vantnv, ...)\n");
    exit(2);
  }
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 1);
    dup2(null, 2);
    setenv("VANT_DIAG_LOG", "/tmp/vant-load-daemon.log", 1);
    execl(path, path, static_cast<char *>(nullptr));
    _exit(127);
  }
  // Ready when a command gets its answer.
  for (int i = 0; i < 200; i++) {
    vant_client c;
    vant_client_frame f;
    if (c.connect_to(VANT_CLIENT_SOCKET_NAME, 100) == 0 && c.send_command("AT", 1) == 0 &&
        c.wait_result(1, &f, 1000) == 1)
      return pid;
    usleep(50000);
  }
  fprintf(stderr, "vant-load: the daemon did not answer\n");
  kill(pid, SIGTERM);
  exit(2);
}

}  // namespace

int main(int argc, char **argv)
{
  const char *daemon = nullptr;
  int rounds = 20000;
  std::vector<int> counts = {1, 20};
  std::vector<std::string> commands = {"AT", "ATE?"};
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--daemon" && i + 1 < argc) {
      daemon = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(200, atoi(argv[++i]));
    } else if (a == "--commands" && i + 1 < argc) {
      commands.clear();
      for (char *t = strtok(argv[++i], ","); t; t = strtok(nullptr, ","))
        commands.push_back(t);
    } else if (a == "--clients" && i + 1 < argc) {
      counts.clear();
      for (char *t = strtok(argv[++i], ","); t; t = strtok(nullptr, ","))
        counts.push_back(std::min(20, std::max(1, atoi(t))));
    } else {
      fprintf(stderr, "usage: vant-load [--daemon PATH] [--rounds N] [--clients A,B,...] [--commands AT,...]\n");
      return 2;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = daemon ? start_daemon(daemon) : -1;

  printf("%-24s %7s %9s %9s %9s %11s %8s\n", "path", "clients", "requests", "p50 us", "p99 us", "msgs/s",
         "failed");
  int status = 0;
  for (int clients : counts) {
    int per_client = std::max(200, rounds / clients);
    Row raw = report("raw, thread per client", clients, run_raw(clients, per_client, RawServer::thread_per_client));
    Row one = report("raw, one poll thread", clients, run_raw(clients, per_client, RawServer::one_poll_thread));
    Row ref = report("reference, one hand-off", clients, run_raw(clients, per_client, RawServer::handoff));
    if (raw.failures || one.failures || ref.failures)
      status = 1;
    for (const std::string &command : commands) {
      std::string what = "daemon \"" + command + "\"";
      Row srv = report(what.c_str(), clients, run_daemon(clients, per_client, command));
      printf("  %s with %d client%s: p50 ratio to the reference %.2f, throughput ratio %.2f"
             " (p50 ratio to raw %.2f, to one poll thread %.2f)\n",
             command.c_str(), clients, clients == 1 ? "" : "s", ref.p50 > 0 ? srv.p50 / ref.p50 : 0.0,
             ref.rate > 0 ? srv.rate / ref.rate : 0.0, raw.p50 > 0 ? srv.p50 / raw.p50 : 0.0,
             one.p50 > 0 ? srv.p50 / one.p50 : 0.0);
      if (srv.failures)
        status = 1;
    }
  }
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  return status;
}
