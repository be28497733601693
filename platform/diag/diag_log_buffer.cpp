#include "diag_log_buffer.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

constexpr uint32_t kSize = DIAG_LOG_BUFFER_SIZE;
constexpr uint32_t kHalf = kSize / 2;
static_assert((kSize & (kSize - 1)) == 0, "the ring's counters wrap at a power of two");

const int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

// Never destroyed: other threads may still log while the process exits.
struct channel {
  int fd = -1;
  char ring[kSize];
  // Bytes put in and bytes written out since the start, both wrapping: head moves under mu, tail
  // only by the one writing out. 32 bits, so that a signal handler reads them lock-free anywhere.
  std::atomic<uint32_t> head{0};
  std::atomic<uint32_t> tail{0};
  std::atomic<pid_t> writing{0};  // the thread writing a range out, 0 when none
  std::atomic<bool> dying{false};
  std::mutex mu;
  std::condition_variable wake;  // for the writer: half full, room wanted, or stop
  std::condition_variable room;  // for callers waiting for room
  int waiting = 0;               // callers waiting for room
  bool stop = false;             // the process exits: the writer ends
  bool direct = false;           // no writer (after exit, in a forked child): callers write
  bool writer_runs = false;
  pthread_t writer{};
  struct sigaction previous[kFatalCount];
};

// Published once the channel is complete; read by callers, exit and fork hooks, signal handlers.
std::atomic<channel *> g_ch{nullptr};

pid_t this_thread()
{
  return static_cast<pid_t>(syscall(SYS_gettid));
}

uint32_t used(const channel *ch)
{
  return ch->head.load(std::memory_order_relaxed) - ch->tail.load(std::memory_order_acquire);
}

// Async-signal-safe.
void write_all(int fd, const char *p, size_t n)
{
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR)
      continue;
    if (w <= 0)
      return;  // nowhere to write to: the lines cannot be kept
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Async-signal-safe.
void write_range(const channel *ch, uint32_t from, uint32_t to)
{
  while (from != to) {
    uint32_t at = from & (kSize - 1);
    uint32_t n = std::min(to - from, kSize - at);
    write_all(ch->fd, ch->ring + at, n);
    from += n;
  }
}

// Writes out everything up to to. Once the process is dying, its signal handler writes instead:
// the two announce themselves (writing, dying) before looking at the other, so that never both
// write the same lines.
void write_out(channel *ch, uint32_t to)
{
  ch->writing.store(this_thread());
  if (!ch->dying.load()) {
    write_range(ch, ch->tail.load(std::memory_order_relaxed), to);
    ch->tail.store(to, std::memory_order_release);
  }
  ch->writing.store(0);
}

// Async-signal-safe: what is in the buffer goes out before the process ends.
void flush_at_death()
{
  channel *ch = g_ch.load();
  if (!ch || ch->dying.exchange(true))
    return;
  // A range being written out now is finished by its writer (unless that is this thread).
  const pid_t self = this_thread();
  for (int i = 0; i < 1000; i++) {
    pid_t w = ch->writing.load();
    if (w == 0 || w == self)
      break;
    struct timespec ms = {0, 1000000};
    nanosleep(&ms, nullptr);
  }
  write_range(ch, ch->tail.load(std::memory_order_acquire), ch->head.load(std::memory_order_acquire));
}

void on_fatal_signal(int sig, siginfo_t *info, void *context)
{
  flush_at_death();
  int i = 0;
  while (i < kFatalCount - 1 && kFatalSignals[i] != sig)
    i++;
  const struct sigaction &prev = g_ch.load()->previous[i];
  // A handler that was there before (a sanitizer's report) goes on as it would have.
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (!(prev.sa_flags & SA_SIGINFO) && prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(sig);
    return;
  }
  // Otherwise the disposition that was there acts once this handler returns.
  sigaction(sig, &prev, nullptr);
  raise(sig);
}

void *writer_main(void *arg)
{
  auto *ch = static_cast<channel *>(arg);
  std::unique_lock<std::mutex> lock(ch->mu);
  for (;;) {
    ch->wake.wait_for(lock, std::chrono::milliseconds(DIAG_LOG_FLUSH_MS),
                      [ch] { return ch->stop || ch->waiting > 0 || used(ch) >= kHalf; });
    const bool stop = ch->stop;
    const uint32_t to = ch->head.load(std::memory_order_relaxed);
    lock.unlock();
    write_out(ch, to);
    lock.lock();
    if (ch->waiting > 0)
      ch->room.notify_all();
    if (stop)
      return nullptr;
  }
}

// At exit the writer ends and callers write their lines themselves, after what was buffered.
void flush_at_exit()
{
  channel *ch = g_ch.load();
  bool join = false;
  {
    std::lock_guard<std::mutex> lock(ch->mu);
    ch->stop = true;
    join = ch->writer_runs;
    ch->writer_runs = false;
    ch->wake.notify_one();
  }
  if (join)
    pthread_join(ch->writer, nullptr);
  std::lock_guard<std::mutex> lock(ch->mu);
  write_out(ch, ch->head.load(std::memory_order_relaxed));
  ch->direct = true;
  ch->room.notify_all();
}

// A forked child has no writer; the lines buffered before the fork are the parent's to write.
void before_fork()
{
  g_ch.load()->mu.lock();
}
void after_fork_parent()
{
  g_ch.load()->mu.unlock();
}
void after_fork_child()
{
  channel *ch = g_ch.load();
  // Threads that waited on these in the parent do not exist here.
  new (&ch->wake) std::condition_variable;
  new (&ch->room) std::condition_variable;
  ch->writer_runs = false;
  ch->direct = true;
  ch->waiting = 0;
  ch->tail.store(ch->head.load());
  ch->mu.unlock();
}

void start_writer(channel *ch)
{
  // Signals meant for the process go to other threads; faults in this one still reach the handler.
  sigset_t mask, old;
  sigfillset(&mask);
  for (int sig : kFatalSignals)
    sigdelset(&mask, sig);
  pthread_sigmask(SIG_SETMASK, &mask, &old);
  ch->writer_runs = pthread_create(&ch->writer, nullptr, writer_main, ch) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (ch->writer_runs)
    pthread_setname_np(ch->writer, "vant_diag_log");
  else
    ch->direct = true;
}

}  // namespace

void diag_log_buffer_start(int fd)
{
  static std::once_flag once;
  std::call_once(once, [fd] {
    auto *ch = new channel;
    ch->fd = fd;
    start_writer(ch);
    g_ch.store(ch);
    pthread_atfork(before_fork, after_fork_parent, after_fork_child);
    atexit(flush_at_exit);
    struct sigaction sa = {};
    sa.sa_sigaction = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kFatalCount; i++)
      sigaction(kFatalSignals[i], &sa, &ch->previous[i]);
  });
}

void diag_log_buffer_put(const char *line, size_t len)
{
  channel *ch = g_ch.load(std::memory_order_acquire);
  if (!ch || len == 0 || len > kSize)
    return;
  std::unique_lock<std::mutex> lock(ch->mu);
  while (!ch->direct && kSize - used(ch) < len) {
    ch->waiting++;
    ch->wake.notify_one();
    ch->room.wait(lock);
    ch->waiting--;
  }
  if (ch->direct) {
    write_all(ch->fd, line, len);
    return;
  }
  const uint32_t head = ch->head.load(std::memory_order_relaxed);
  const uint32_t before = head - ch->tail.load(std::memory_order_acquire);
  uint32_t at = head & (kSize - 1);
  size_t first = std::min<size_t>(len, kSize - at);
  memcpy(ch->ring + at, line, first);
  memcpy(ch->ring, line + first, len - first);
  ch->head.store(head + static_cast<uint32_t>(len), std::memory_order_release);
  if (before < kHalf && before + len >= kHalf)
    ch->wake.notify_one();
}
