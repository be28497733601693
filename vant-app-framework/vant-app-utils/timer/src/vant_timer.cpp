#include "vant_timer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "vant_log.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANT_TIMER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANT_TIMER_ASAN 1
#endif

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid  // not named by older C libraries
#endif

namespace {

#ifdef VANT_TIMER_ASAN
constexpr size_t kThreadStack = 0x8000 * 8;  // instrumented frames are several times larger
#else
constexpr size_t kThreadStack = 0x8000;
#endif

// The timer thread's id: every timer signals that thread alone, so the mask of threads that
// were created before the service (or by libraries) cannot catch an expiry.
std::atomic<pid_t> g_timer_tid{0};

struct thread_start {
  std::mutex mutex;
  std::condition_variable cond;
  bool ready = false;
};

sigset_t usr1_set()
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  return set;
}

// Expiries never reach a signal handler: SIGUSR1 is blocked in the timer thread, which takes
// them with sigwaitinfo, and each is addressed to that thread. This handler only keeps a stray
// SIGUSR1 sent to the process from ending it when a thread has not blocked the signal.
void timer_sigaction_handler(int, siginfo_t *, void *) {}

// The record of an expiry, when its handler is to run. Only the kernel's timer expiries count:
// the value of a SIGUSR1 queued by another process is not trusted as a pointer.
vant_timer *accept_expiry(const siginfo_t &info)
{
  if (info.si_signo != SIGUSR1 || info.si_code != SI_TIMER || !info.si_value.sival_ptr)
    return nullptr;
  vant_timer *t = static_cast<vant_timer *>(info.si_value.sival_ptr);
  if (!t->cb.handler) {
    VANT_LOG(VANT_LOG_ERR, "timer_sigaction_handler cb handler is NULL!!!!!\n");
    return nullptr;
  }
  if (t->magic != VANT_TIMER_MAGIC) {
    VANT_LOG(VANT_LOG_INFO, "timer_sigaction_handler vant Q error:0x%x\n", t->magic);
    return nullptr;
  }
  return t;
}

// Pending expiries wait in the kernel's signal queue of this thread in the order they came; a
// timer has at most one pending expiry, later ones only count as overruns.
void *vant_oem_timer_thread(void *arg)
{
  sigset_t set = usr1_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  {
    thread_start *start = static_cast<thread_start *>(arg);
    std::lock_guard<std::mutex> lock(start->mutex);
    g_timer_tid.store(gettid());
    start->ready = true;
    start->cond.notify_one();
  }
  for (;;) {
    siginfo_t info;
    if (sigwaitinfo(&set, &info) < 0)
      continue;  // interrupted by another signal's handler
    if (vant_timer *t = accept_expiry(info))
      t->cb.handler(t->cb.arg);
  }
  return nullptr;
}

void start_service()
{
  // Threads created from here on inherit the blocked signal.
  sigset_t set = usr1_set();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  pthread_attr_t attr;
  bool have_attr = pthread_attr_init(&attr) == 0;
  if (!have_attr) {
    VANT_LOG(VANT_LOG_ERR, "vant_timer_init init thread attribute failed\n");
  } else {
    if (pthread_attr_setstacksize(&attr, kThreadStack) != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_timer_init set stack size failed\n");
    if (pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0)
      VANT_LOG(VANT_LOG_ERR, "vant_timer_init set setdetachstate failed\n");
  }
  thread_start start;
  pthread_t thread;
  if (pthread_create(&thread, have_attr ? &attr : nullptr, vant_oem_timer_thread, &start) != 0) {
    VANT_LOG(VANT_LOG_ERR, "vant_timer_init create thread failed\n");
  } else {
    std::unique_lock<std::mutex> lock(start.mutex);
    start.cond.wait(lock, [&] { return start.ready; });
  }
  if (have_attr)
    pthread_attr_destroy(&attr);

  VANT_LOG(VANT_LOG_DEBUG, "timer handler init!\n");
  struct sigaction sa = {};
  sa.sa_sigaction = timer_sigaction_handler;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  if (sigaction(SIGUSR1, &sa, nullptr) != 0)
    VANT_LOG(VANT_LOG_ERR, "failed to sigaction SIGUSR1\n");
}

struct itimerspec timing_of(const vant_timer *t)
{
  struct itimerspec its = {};
  its.it_value.tv_sec = t->it_value.tv_sec;
  its.it_value.tv_nsec = t->it_value.tv_nsec;
  its.it_interval.tv_sec = t->it_interval.tv_sec;
  its.it_interval.tv_nsec = t->it_interval.tv_nsec;
  return its;
}

int arm(vant_timer *t, const struct itimerspec &its)
{
  int rc = timer_settime(t->timer_id, 0, &its, nullptr);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "failed to set time, rc=%d\n", rc);
  return rc;
}

}  // namespace

int vant_timer_init(void)
{
  static std::once_flag once;
  std::call_once(once, start_service);
  return 0;
}

int vant_timer_create(vant_timer *t)
{
  if (!t) {
    VANT_LOG(VANT_LOG_ERR, "invalid info %p\n", static_cast<void *>(t));
    return -1;
  }
  if (!t->cb.handler) {
    VANT_LOG(VANT_LOG_ERR, "handler is NULL!!");
    return -1;
  }
  if (t->state != VANT_TIMER_NONE) {
    VANT_LOG(VANT_LOG_ERR, "invalid state:%d\n", t->state);
    return -1;
  }
  t->magic = VANT_TIMER_MAGIC;

  struct sigevent sev = {};
  sev.sigev_notify = SIGEV_THREAD_ID;
  sev.sigev_signo = SIGUSR1;
  sev.sigev_value.sival_ptr = t;
  sev.sigev_notify_thread_id = g_timer_tid.load();  // 0 before vant_timer_init: refused by the kernel
  int rc = timer_create(CLOCK_MONOTONIC, &sev, &t->timer_id);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "failed to create timer, rc=%d\n", rc);
    return rc;
  }
  t->state = VANT_TIMER_CREATED;
  return 0;
}

int vant_timer_start(vant_timer *t)
{
  if (!t) {
    VANT_LOG(VANT_LOG_ERR, "invalid info %p\n", static_cast<void *>(t));
    return -1;
  }
  if (t->state != VANT_TIMER_CREATED && t->state != VANT_TIMER_RUNNING &&
      t->state != VANT_TIMER_STOPPED) {
    VANT_LOG(VANT_LOG_ERR, "invalid state:%d\n", t->state);
    return -1;
  }
  int rc = arm(t, timing_of(t));
  if (rc != 0)
    return rc;
  t->state = VANT_TIMER_RUNNING;
  return 0;
}

int vant_timer_settime(vant_timer *t)
{
  if (!t) {
    VANT_LOG(VANT_LOG_ERR, "invalid info %p\n", static_cast<void *>(t));
    return -1;
  }
  if (t->state != VANT_TIMER_RUNNING) {
    VANT_LOG(VANT_LOG_ERR, "invalid state:%d\n", t->state);
    return -1;
  }
  return arm(t, timing_of(t));
}

int vant_timer_stop(vant_timer *t)
{
  if (!t) {
    VANT_LOG(VANT_LOG_ERR, "info is null\n");
    return -1;
  }
  if (t->state != VANT_TIMER_RUNNING) {
    VANT_LOG(VANT_LOG_ERR, "not valid state:%d!\n", t->state);
    return -1;
  }
  // Disarming a timer that exists cannot fail; the failure is only logged.
  struct itimerspec zero = {};
  arm(t, zero);
  t->state = VANT_TIMER_STOPPED;
  return 0;
}

int vant_timer_delete(vant_timer *t)
{
  if (!t) {
    VANT_LOG(VANT_LOG_ERR, "invalid info %p\n", static_cast<void *>(t));
    return -1;
  }
  if (t->state != VANT_TIMER_CREATED && t->state != VANT_TIMER_RUNNING &&
      t->state != VANT_TIMER_STOPPED) {
    VANT_LOG(VANT_LOG_ERR, "invalid state:%d\n", t->state);
    return -1;
  }
  int rc = timer_delete(t->timer_id);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "failed to delete timer, rc=%d\n", rc);
    return -1;
  }
  t->state = VANT_TIMER_NONE;
  return 0;
}

int vant_timer_gettime(vant_timer *t)
{
  if (!t)
    return -1;
  // In state 0 the id is not this record's: it may name another record's timer.
  struct itimerspec its = {};
  int rc = t->state == VANT_TIMER_NONE ? -1 : timer_gettime(t->timer_id, &its);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "failed to get time, rc=%d\n", rc);
    return -1;
  }
  t->it_value.tv_sec = static_cast<int32_t>(its.it_value.tv_sec);
  t->it_value.tv_nsec = static_cast<int32_t>(its.it_value.tv_nsec);
  t->it_interval.tv_sec = static_cast<int32_t>(its.it_interval.tv_sec);
  t->it_interval.tv_nsec = static_cast<int32_t>(its.it_interval.tv_nsec);
  return 0;
}

int vant_timer_is_already_start(vant_timer *t)
{
  if (!t) {
    VANT_LOG(VANT_LOG_ERR, "NULL time handler\n");
    return 0;
  }
  return t->state == VANT_TIMER_RUNNING ? 1 : 0;
}
