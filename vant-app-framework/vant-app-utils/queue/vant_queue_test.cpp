/*
 * Exercises the intrusive queue through its public calls. A fixture of five items checks order at
 * both ends, removal and insertion, moving whole queues, predicate walks and the lines printed for
 * missing arguments. Two threaded tests check that nodes passed between threads arrive once and in
 * order, and that opposite queue_append_queue calls finish. Most checks read the queue back
 * through ids(), which walks it both ways and compares the result with the count, so links,
 * backward links and count are checked together.
 */
#include "vant_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The links come first so queue_entry can turn a node pointer back into the item.
struct item {
  vant_queue_node links;
  int id;
};

class QueueTest : public ::testing::Test {
 protected:
  // Each test starts with an empty queue and five items with cleared links. queue_unlink on an
  // item not yet queued therefore gives 0, and queue_insert_before refuses such an item as the
  // anchor.
  void SetUp() override
  {
    queue_init(&q);
    for (int i = 0; i < 5; i++) {
      items[i].id = i;
      queue_node_init(&items[i].links);
    }
  }
  // queue_destroy does not touch nodes still queued, so a test may end with items left in the
  // queue.
  void TearDown() override { queue_destroy(&q); }

  void put(std::initializer_list<int> ids)
  {
    for (int id : ids)
      queue_put(&q, &items[id].links);
  }

  // Ids from the head, walked with queue_first/queue_next; checked against the count and against
  // the backward links.
  std::vector<int> ids()
  {
    std::vector<int> out;
    // The forward walk goes through the locked calls. The backward walk below reads prev links
    // directly, from head.prev to the sentinel, and prepends, so both vectors list ids from the
    // head.
    for (vant_queue_node *n = queue_first(&q); n; n = queue_next(&q, n))
      out.push_back(queue_entry<item>(n)->id);
    std::vector<int> back;
    for (vant_queue_node *n = q.head.prev; n != &q.head; n = n->prev)
      back.insert(back.begin(), queue_entry<item>(n)->id);
    EXPECT_EQ(out, back) << "backward links disagree";
    EXPECT_EQ(queue_count(&q), static_cast<int32_t>(out.size()));
    return out;
  }

  vant_queue q;
  item items[5];
};

// -1 for none lets a failed lookup show as a value in the expectation instead of a crash.
int id_of(vant_queue_node *n) { return n ? queue_entry<item>(n)->id : -1; }

// key points to an int id, as passed by queue_find and queue_find_remove.
bool id_equals(vant_queue_node *n, const void *key)
{
  return queue_entry<item>(n)->id == *static_cast<const int *>(key);
}

TEST_F(QueueTest, EmptyQueueGivesNothing)
{
  EXPECT_EQ(queue_get(&q), nullptr);
  EXPECT_EQ(queue_get_tail(&q), nullptr);
  EXPECT_EQ(queue_first(&q), nullptr);
  EXPECT_EQ(queue_last(&q), nullptr);
  EXPECT_EQ(queue_count(&q), 0);
  EXPECT_EQ(q.head.next, &q.head);
  EXPECT_EQ(q.head.prev, &q.head);
}

TEST_F(QueueTest, BothEndsAndFifoOrder)
{
  put({0, 1, 2, 3});
  EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(id_of(queue_first(&q)), 0);
  EXPECT_EQ(id_of(queue_last(&q)), 3);
  EXPECT_EQ(queue_count(&q), 4);  // peeking takes nothing

  vant_queue_node *head = queue_get(&q);
  EXPECT_EQ(id_of(head), 0);
  // A taken node has its links cleared, which is how later calls tell it is in no queue.
  EXPECT_EQ(head->next, nullptr);
  EXPECT_EQ(id_of(queue_get_tail(&q)), 3);
  EXPECT_EQ(ids(), (std::vector<int>{1, 2}));
  EXPECT_EQ(id_of(queue_get(&q)), 1);
  EXPECT_EQ(id_of(queue_get(&q)), 2);
  EXPECT_EQ(queue_get(&q), nullptr);
  EXPECT_EQ(ids(), std::vector<int>{});

  // A taken node can be queued again.
  put({0});
  EXPECT_EQ(ids(), std::vector<int>{0});
}

TEST_F(QueueTest, RemoveUnlinkAndInsertKeepLinksWhole)
{
  put({0, 1, 2});
  queue_remove(&q, &items[1].links);
  EXPECT_EQ(items[1].links.next, nullptr);
  // After the removal, item 0 links straight to 2. Item 2 gives null because its next is the
  // sentinel.
  EXPECT_EQ(id_of(queue_next(&q, &items[0].links)), 2);
  EXPECT_EQ(queue_next(&q, &items[2].links), nullptr);
  EXPECT_EQ(ids(), (std::vector<int>{0, 2}));

  // A node in no queue is left alone, whoever took it first.
  queue_remove(&q, &items[1].links);
  // The second queue_remove and this unlink both see a cleared next and return without touching
  // the count.
  EXPECT_EQ(queue_unlink(&q, &items[1].links), 0);
  EXPECT_EQ(ids(), (std::vector<int>{0, 2}));

  // Item 2 is linked, so item 1 goes in front of it (0,1,2). Item 3 then goes in front of the head
  // item 0 and becomes the first node (3,0,1,2).
  queue_insert_before(&q, &items[1].links, &items[2].links);
  queue_insert_before(&q, &items[3].links, &items[0].links);
  EXPECT_EQ(ids(), (std::vector<int>{3, 0, 1, 2}));

  EXPECT_EQ(queue_unlink(&q, &items[3].links), 1);
  EXPECT_EQ(queue_unlink(&q, &items[2].links), 1);
  EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

TEST_F(QueueTest, AppendQueueMovesEverythingInOrder)
{
  struct Case {
    std::vector<int> dst, src, want;
  } cases[] = {
      {{0, 1}, {2, 3, 4}, {0, 1, 2, 3, 4}},
      {{}, {2, 3}, {2, 3}},
      {{0, 1}, {}, {0, 1}},
      {{}, {}, {}},
  };
  // Each case uses a fresh src and drains q at the end. Taken nodes have cleared links, so the
  // same items can be queued again in the next case.
  for (const Case &c : cases) {
    vant_queue src;
    queue_init(&src);
    for (int id : c.dst)
      queue_put(&q, &items[id].links);
    for (int id : c.src)
      queue_put(&src, &items[id].links);

    // In the first case dst holds 0,1 and src holds 2,3,4. src's chain is spliced after item 1,
    // dst's count rises by 3, and src's header points back to itself with count 0.
    queue_append_queue(&q, &src);
    EXPECT_EQ(ids(), c.want);
    EXPECT_EQ(queue_count(&src), 0);
    EXPECT_EQ(queue_get(&src), nullptr);
    EXPECT_EQ(src.head.next, &src.head);

    while (queue_get(&q)) {
    }
    queue_destroy(&src);
  }

  // Into itself: nothing moves, nothing hangs.
  put({0, 1});
  // dst == src is rejected before any lock is taken; with a single queue, both locks would be the
  // same mutex.
  queue_append_queue(&q, &q);
  EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
}

TEST_F(QueueTest, FindAndRemoveByPredicate)
{
  items[3].id = 1;  // a second node with id 1
  put({0, 1, 2, 3});
  const int one = 1, missing = 9;
  // The walk stops at the first match from the head, so the earlier of the two id-1 nodes is
  // found.
  EXPECT_EQ(queue_find(&q, id_equals, &one), &items[1].links);
  EXPECT_EQ(queue_find(&q, id_equals, &missing), nullptr);
  // With no match, no node is taken and nothing is released.
  EXPECT_EQ(queue_find_remove(&q, id_equals, &missing, nullptr, nullptr), nullptr);
  EXPECT_EQ(ids(), (std::vector<int>{0, 1, 2, 1}));

  // The release callback sees the node after it left the queue and after the lock was released:
  // it may use the queue itself.
  struct seen {
    vant_queue *q;
    std::vector<int> released;
    int count_seen = -1;
  } s{&q, {}};
  queue_release_fn release = [](vant_queue_node *n, void *arg) {
    seen *s = static_cast<seen *>(arg);
    s->released.push_back(queue_entry<item>(n)->id);
    s->count_seen = queue_count(s->q);
    EXPECT_EQ(n->next, nullptr);
    queue_first(s->q);  // takes the lock
  };
  const int two = 2;
  EXPECT_EQ(queue_find_remove(&q, id_equals, &two, release, &s), &items[2].links);
  EXPECT_EQ(s.released, std::vector<int>{2});
  // The count seen inside release is already 3, down from 4, because take_found unlinks under the
  // lock before release runs.
  EXPECT_EQ(s.count_seen, 3);
  EXPECT_EQ(ids(), (std::vector<int>{0, 1, 1}));

  // remove_if hands the predicate no key and removes only the first match.
  queue_match_fn odd = [](vant_queue_node *n, const void *key) {
    EXPECT_EQ(key, nullptr);
    return queue_entry<item>(n)->id % 2 == 1;
  };
  // The first odd id from the head is item 1 (id 1); item 3, also id 1, stays.
  queue_remove_if(&q, odd, &s, release);
  EXPECT_EQ(s.released, (std::vector<int>{2, 1}));
  EXPECT_EQ(ids(), (std::vector<int>{0, 1}));
  // Without a release callback the node is still unlinked; item 3 is now the first odd node.
  queue_remove_if(&q, odd, nullptr, nullptr);
  EXPECT_EQ(ids(), std::vector<int>{0});
}

TEST_F(QueueTest, PredicateRunsWithoutTheLock)
{
  put({0, 1, 2});
  // A predicate that uses the queue (and would deadlock under its lock) and stops at id 2.
  struct ctx {
    vant_queue *q;
    int calls;
  } c{&q, 0};
  // key carries the context, not an id; queue_find passes it through unchanged.
  queue_match_fn uses_queue = [](vant_queue_node *n, const void *key) {
    ctx *c = static_cast<ctx *>(const_cast<void *>(key));
    c->calls++;
    return queue_first(c->q) != nullptr && queue_entry<item>(n)->id == 2;
  };
  EXPECT_EQ(queue_find(&q, uses_queue, &c), &items[2].links);
  // The walk calls the predicate for items 0, 1 and 2 and stops at 2, so three calls.
  EXPECT_EQ(c.calls, 3);
}

TEST_F(QueueTest, MissingHeaderOrNodeChangesNothing)
{
  put({0});
  // Each call below meets a missing header, node or predicate and prints exactly one line. Where
  // two arguments are checked, the first missing one returns at once, so no call prints twice.
  testing::internal::CaptureStdout();
  EXPECT_EQ(queue_init(nullptr), nullptr);
  queue_destroy(nullptr);
  queue_node_init(nullptr);
  queue_put(nullptr, &items[1].links);
  queue_put(&q, nullptr);
  EXPECT_EQ(queue_get(nullptr), nullptr);
  EXPECT_EQ(queue_get_tail(nullptr), nullptr);
  EXPECT_EQ(queue_first(nullptr), nullptr);
  EXPECT_EQ(queue_last(nullptr), nullptr);
  EXPECT_EQ(queue_next(&q, nullptr), nullptr);
  EXPECT_EQ(queue_count(nullptr), 0);
  queue_remove(&q, nullptr);
  EXPECT_EQ(queue_unlink(nullptr, &items[0].links), 0);
  queue_insert_before(&q, &items[1].links, nullptr);
  queue_insert_before(&q, nullptr, &items[0].links);
  queue_append_queue(&q, nullptr);
  queue_append_queue(nullptr, &q);
  EXPECT_EQ(queue_find(&q, nullptr, nullptr), nullptr);
  EXPECT_EQ(queue_find_remove(nullptr, id_equals, nullptr, nullptr, nullptr), nullptr);
  queue_remove_if(&q, nullptr, nullptr, nullptr);
  std::string out = testing::internal::GetCapturedStdout();

  const std::string line = "...in file vant-app-utils/queue/queue.cAssertion failed...\n";
  size_t lines = 0;
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
    lines++;
  // There are 20 calls above with one line each; the size check shows nothing else was printed.
  EXPECT_EQ(lines, 20u);
  EXPECT_EQ(out.size(), lines * line.size());
  // The one queued item is still there, so none of the rejected calls changed the queue.
  EXPECT_EQ(ids(), std::vector<int>{0});
}

// Threads fed through a queue: a module-style receiver sleeps on a wake record (flag, mutex,
// condition) and drains its queue whenever it is woken; senders append and wake it. Every node
// must arrive exactly once, and in each sender's order, however the wake-ups interleave.
struct wake_record {
  std::mutex mutex;
  std::condition_variable cond;
  // A sender sets the flag after each hand-over, and the receiver clears it before looking again.
  // A wake-up sent while the receiver is busy is therefore not lost: wait returns at once while
  // the flag is set.
  bool flag = false;
};

struct msg {
  vant_queue_node links;
  int sender;
  int seq;
};

TEST(QueueThreads, ReceiverWakesForEveryNode)
{
  struct Case {
    int senders;
    int per_sender;
    bool batch;  // senders move their nodes in with queue_append_queue
  } cases[] = {
      {1, 2000, false},
      {4, 2000, false},
      {8, 500, false},
      {4, 2000, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("senders " + std::to_string(c.senders) + (c.batch ? " batch" : ""));
    vant_queue inbox;
    queue_init(&inbox);
    wake_record wake;
    // All messages live in one vector sized up front, so node addresses stay fixed while queued.
    std::vector<msg> msgs(static_cast<size_t>(c.senders * c.per_sender));
    const int total = static_cast<int>(msgs.size());

    std::vector<int> next_seq(static_cast<size_t>(c.senders), 0);
    // received, in_order and next_seq are touched only by the receiver and are read after it is
    // joined.
    int received = 0;
    bool in_order = true;
    std::thread receiver([&] {
      while (received < total) {
        vant_queue_node *n = queue_get(&inbox);
        // An empty get sends the receiver to sleep. Senders queue a node before they set the flag
        // under the mutex, so once woken, the next get sees it.
        if (!n) {
          std::unique_lock<std::mutex> lock(wake.mutex);
          wake.cond.wait(lock, [&] { return wake.flag; });
          wake.flag = false;
          continue;
        }
        msg *m = queue_entry<msg>(n);
        // Each sender's seq must arrive as 0,1,2 and so on; next_seq holds the value expected next
        // from that sender.
        in_order = in_order && m->seq == next_seq[static_cast<size_t>(m->sender)]++;
        received++;
      }
    });

    std::vector<std::thread> senders;
    for (int s = 0; s < c.senders; s++) {
      senders.emplace_back([&, s] {
        vant_queue batch;
        queue_init(&batch);
        for (int i = 0; i < c.per_sender; i++) {
          msg *m = &msgs[static_cast<size_t>(s * c.per_sender + i)];
          m->sender = s;
          m->seq = i;
          queue_node_init(&m->links);
          if (c.batch) {
            queue_put(&batch, &m->links);
            // Nodes collect in a private queue until there are 7 or the sender's last message is
            // in. With 2000 messages that is 285 moves of 7 and a final move of 5.
            if (queue_count(&batch) < 7 && i + 1 < c.per_sender)
              continue;
            queue_append_queue(&inbox, &batch);
          } else {
            queue_put(&inbox, &m->links);
          }
          std::lock_guard<std::mutex> lock(wake.mutex);
          wake.flag = true;
          wake.cond.notify_one();
        }
        // batch is empty here, because the last message always triggers a move.
        queue_destroy(&batch);
      });
    }
    for (std::thread &t : senders)
      t.join();
    receiver.join();

    EXPECT_EQ(received, total);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(queue_count(&inbox), 0);
    queue_destroy(&inbox);
  }
}

TEST(QueueThreads, OppositeAppendsDoNotDeadlock)
{
  vant_queue a, b;
  queue_init(&a);
  queue_init(&b);
  std::vector<item> items(64);
  for (size_t i = 0; i < items.size(); i++) {
    items[i].id = static_cast<int>(i);
    // Odd ids go to a and even ids to b, 32 each.
    queue_put(i % 2 ? &a : &b, &items[i].links);
  }
  auto mover = [](vant_queue *dst, vant_queue *src) {
    for (int i = 0; i < 20000; i++)
      queue_append_queue(dst, src);
  };
  // The two threads move nodes in opposite directions. Both queues are locked in address order, so
  // each call finishes, and the total of 64 nodes is kept however the moves interleave.
  std::thread t1(mover, &a, &b);
  std::thread t2(mover, &b, &a);
  t1.join();
  t2.join();
  EXPECT_EQ(queue_count(&a) + queue_count(&b), 64);
  queue_destroy(&a);
  queue_destroy(&b);
}

}  // namespace
