#include "vant_cmn_sem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "vant_queue.h"

namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

struct timeval tv(long sec, long usec)
{
  struct timeval t;
  t.tv_sec = sec;
  t.tv_usec = usec;
  return t;
}

TEST(CmnSem, MissingSemaphoreIsRefused)
{
  struct timeval t = tv(0, 1000);
  EXPECT_EQ(vant_cmn_sem_init(nullptr), 1);
  EXPECT_EQ(vant_cmn_sem_post(nullptr), 1);
  EXPECT_EQ(vant_cmn_sem_timedwait(nullptr, &t), 1);
  EXPECT_EQ(vant_cmn_sem_timedwait(nullptr, nullptr), 1);
  EXPECT_EQ(vant_cmn_sem_reset(nullptr), 1);
  EXPECT_EQ(vant_cmn_sem_destroy(nullptr), 1);
}

TEST(CmnSem, CountsPostsAndResets)
{
  vant_cmn_sem sem;
  ASSERT_EQ(vant_cmn_sem_init(&sem), 0);
  struct timeval short_wait = tv(0, 1000), zero = tv(0, 0);

  EXPECT_EQ(vant_cmn_sem_timedwait(&sem, &short_wait), 2);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(vant_cmn_sem_post(&sem), 0);
  // A count is taken at once, whatever the time-out.
  EXPECT_EQ(vant_cmn_sem_timedwait(&sem, &short_wait), 0);
  EXPECT_EQ(vant_cmn_sem_timedwait(&sem, nullptr), 0);
  EXPECT_EQ(vant_cmn_sem_timedwait(&sem, &zero), 0);
  EXPECT_EQ(sem.count, 1);

  EXPECT_EQ(vant_cmn_sem_reset(&sem), 0);
  EXPECT_EQ(sem.count, 0);
  EXPECT_EQ(vant_cmn_sem_timedwait(&sem, &short_wait), 2);
  EXPECT_EQ(vant_cmn_sem_destroy(&sem), 0);
  EXPECT_EQ(sem.count, 0);
}

TEST(CmnSem, TimeOutWaitsItsTime)
{
  vant_cmn_sem sem;
  ASSERT_EQ(vant_cmn_sem_init(&sem), 0);
  struct timeval half = tv(0, 500000);
  auto start = clock_type::now();
  EXPECT_EQ(vant_cmn_sem_timedwait(&sem, &half), 2);
  EXPECT_GE(clock_type::now() - start, 500ms);
  vant_cmn_sem_destroy(&sem);
}

// Wake-ups without a count (forced here by a broadcast that posts nothing) never end a timed
// wait early: it ends with the deadline, or with the count a later post brings.
TEST(CmnSem, WakeUpsWithoutACountWaitOn)
{
  for (bool post : {false, true}) {
    SCOPED_TRACE(post ? "posted" : "deadline");
    vant_cmn_sem sem;
    ASSERT_EQ(vant_cmn_sem_init(&sem), 0);
    // The posted wait's deadline is only a ceiling, far beyond the post.
    struct timeval limit = post ? tv(60, 0) : tv(0, 300000);
    std::atomic<int> rc{-1};
    auto start = clock_type::now();
    std::thread waiter([&] { rc = vant_cmn_sem_timedwait(&sem, &limit); });
    // Wake-ups until the waiter ends, so many of them land while it waits. The post follows a
    // tenth of a second of them, not a number of them: on a busy machine each yield waits for
    // every other runnable task, and a fixed number could outlast any deadline.
    bool posted = false;
    while (rc == -1) {
      pthread_mutex_lock(&sem.mutex);
      pthread_cond_broadcast(&sem.cond);
      pthread_mutex_unlock(&sem.mutex);
      if (post && !posted && clock_type::now() - start >= 100ms) {
        vant_cmn_sem_post(&sem);
        posted = true;
      }
      std::this_thread::yield();
    }
    waiter.join();
    if (post) {
      EXPECT_EQ(rc, 0);
    } else {
      EXPECT_EQ(rc, 2);
      EXPECT_GE(clock_type::now() - start, 300ms);
    }
    EXPECT_EQ(sem.count, 0);
    vant_cmn_sem_destroy(&sem);
  }
}

TEST(CmnSem, PostWakesAWaiter)
{
  struct Case {
    const char *name;
    bool has_timeout;
    struct timeval timeout;
  } cases[] = {
      {"no time-out", false, {}},
      {"zero time-out", true, tv(0, 0)},
      {"long time-out", true, tv(30, 0)},
      {"microseconds carried into seconds", true, tv(29, 999999)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    vant_cmn_sem sem;
    ASSERT_EQ(vant_cmn_sem_init(&sem), 0);
    std::atomic<int> rc{-1};
    std::thread waiter([&] { rc = vant_cmn_sem_timedwait(&sem, c.has_timeout ? &c.timeout : nullptr); });
    std::this_thread::sleep_for(50ms);  // let it wait; a post that comes first is fine too
    EXPECT_EQ(vant_cmn_sem_post(&sem), 0);
    waiter.join();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(sem.count, 0);
    vant_cmn_sem_destroy(&sem);
  }
}

// Workers fed through a queue sleep on the semaphore; each post stands for one queued node, so a
// woken worker always finds one, and every node is taken exactly once.
TEST(CmnSem, WorkersFedThroughAQueueWakeForEveryNode)
{
  struct job {
    vant_queue_node links;
    int id;  // -1: stop
  };
  struct Case {
    int producers, workers, per_producer;
  } cases[] = {{1, 1, 3000}, {1, 4, 3000}, {4, 1, 1000}, {4, 4, 1000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.producers) + " producers, " + std::to_string(c.workers) +
                 " workers");
    vant_queue q;
    queue_init(&q);
    vant_cmn_sem sem;
    ASSERT_EQ(vant_cmn_sem_init(&sem), 0);
    const int total = c.producers * c.per_producer;
    std::vector<job> jobs(static_cast<size_t>(total + c.workers));
    std::vector<std::atomic<int>> taken(static_cast<size_t>(total));
    std::atomic<int> empty_wakes{0};

    std::vector<std::thread> workers;
    for (int w = 0; w < c.workers; w++) {
      workers.emplace_back([&] {
        for (;;) {
          if (vant_cmn_sem_timedwait(&sem, nullptr) != 0)
            continue;
          vant_queue_node *n = queue_get(&q);
          if (!n) {
            empty_wakes++;
            continue;
          }
          job *j = queue_entry<job>(n);
          if (j->id < 0)
            return;
          taken[static_cast<size_t>(j->id)]++;
        }
      });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < c.producers; p++) {
      producers.emplace_back([&, p] {
        for (int i = 0; i < c.per_producer; i++) {
          job *j = &jobs[static_cast<size_t>(p * c.per_producer + i)];
          j->id = p * c.per_producer + i;
          queue_node_init(&j->links);
          queue_put(&q, &j->links);
          vant_cmn_sem_post(&sem);
        }
      });
    }
    for (std::thread &t : producers)
      t.join();
    for (int w = 0; w < c.workers; w++) {
      job *stop = &jobs[static_cast<size_t>(total + w)];
      stop->id = -1;
      queue_put(&q, &stop->links);
      vant_cmn_sem_post(&sem);
    }
    for (std::thread &t : workers)
      t.join();

    EXPECT_EQ(empty_wakes, 0);
    int wrong = 0;
    for (const std::atomic<int> &n : taken)
      wrong += n != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(queue_count(&q), 0);
    vant_cmn_sem_destroy(&sem);
    queue_destroy(&q);
  }
}

}  // namespace
