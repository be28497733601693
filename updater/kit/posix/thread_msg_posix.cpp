/*
 * Keeps one message queue per thread id in a process-wide map, guarded by a single mutex. Posts
 * append to a queue and wake every waiter through one shared condition variable, and peeks take
 * the oldest message in a number range. Ids come from an atomic counter: a thread started here
 * gets one up front, any other thread gets one on its first CurrentThreadId call. StartThread
 * creates the queue and holds the new thread at a gate until the caller's id and handle are
 * stored.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "thread_msg.h"

namespace kit {

namespace {

// Starts at 1, so 0 stays free to mean "no id yet" in t_id and "no thread" from a failed
// StartThread.
std::atomic<uint32_t> g_nextId{1};
thread_local uint32_t t_id = 0;

// Queues live for the process: a post to a thread that has ended stays unread, as on Windows.
std::mutex g_mutex;
std::map<uint32_t, std::deque<ThreadMsg>> g_queues;
std::condition_variable g_posted;  // any post: waiters check their own queue

struct PosixThread {
  std::thread thread;
  // Makes a second WaitThread on the same handle return at once instead of joining again.
  bool waited = false;
};

}  // namespace

uint32_t CurrentThreadId()
{
  if (t_id == 0)
    t_id = g_nextId.fetch_add(1);
  return t_id;
}

void EnsureThreadQueue()
{
  uint32_t id = CurrentThreadId();
  std::lock_guard<std::mutex> hold(g_mutex);
  // operator[] creates an empty queue if there is none; an existing queue keeps its messages.
  g_queues[id];
}

bool PostThreadMsg(uint32_t threadId, unsigned message, uintptr_t wParam, intptr_t lParam)
{
  std::lock_guard<std::mutex> hold(g_mutex);
  auto it = g_queues.find(threadId);
  // A thread that never made its queue gets nothing: the post is dropped and the caller sees
  // false.
  if (it == g_queues.end())
    return false;
  it->second.push_back(ThreadMsg{message, wParam, lParam});
  g_posted.notify_all();
  return true;
}

void WaitThreadMsg(unsigned ms)
{
  uint32_t id = CurrentThreadId();
  std::unique_lock<std::mutex> hold(g_mutex);
  std::deque<ThreadMsg> &q = g_queues[id];
  const size_t before = q.size();
  // Compares against the size at entry, so messages already waiting do not end the wait; any new
  // message, whatever its number, does.
  g_posted.wait_for(hold, std::chrono::milliseconds(ms), [&] { return q.size() > before; });
}

bool PeekThreadMsg(unsigned first, unsigned last, ThreadMsg &msg)
{
  uint32_t id = CurrentThreadId();
  std::lock_guard<std::mutex> hold(g_mutex);
  std::deque<ThreadMsg> &q = g_queues[id];
  // The deque holds posts in arrival order, so the first match is the oldest one in range; the
  // others stay queued.
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (it->message >= first && it->message <= last) {
      msg = *it;
      q.erase(it);
      return true;
    }
  }
  return false;
}

uintptr_t StartThread(ThreadProc proc, void *arg, uint32_t *id, uintptr_t *handle)
{
  const uint32_t newId = g_nextId.fetch_add(1);
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    // The queue exists before the thread, so posts to newId succeed as soon as the caller has the
    // id.
    g_queues[newId];
  }
  auto t = std::make_unique<PosixThread>();
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  try {
    t->thread = std::thread([proc, arg, newId, opened] {
      // Blocks until set_value below, after *id and *handle are written.
      opened.wait();
      t_id = newId;
      proc(arg);
    });
  } catch (const std::system_error &) {
    *id = 0;
    *handle = 0;
    return 0;
  }
  // The PosixThread now lives until CloseThreadHandle deletes it; the pointer is the handle.
  uintptr_t h = reinterpret_cast<uintptr_t>(t.release());
  *id = newId;
  *handle = h;
  gate->set_value();
  return h;
}

void WaitThread(uintptr_t handle)
{
  auto *t = reinterpret_cast<PosixThread *>(handle);
  if (t && !t->waited && t->thread.joinable()) {
    t->thread.join();
    t->waited = true;
  }
}

void CloseThreadHandle(uintptr_t handle)
{
  auto *t = reinterpret_cast<PosixThread *>(handle);
  if (!t)
    return;
  // A std::thread that is still joinable must not be destroyed, so it is detached first.
  if (t->thread.joinable())
    t->thread.detach();  // a closed handle leaves the thread running
  delete t;
}

// POSIX has no safe way to end another thread: it runs on, detached.
void KillThread(uintptr_t handle) { CloseThreadHandle(handle); }

}  // namespace kit
