#include "vant_queue.h"

#include <cstdio>

namespace {

// Missing header or node: the caller's fault, reported and ignored.
bool missing(const void *a, const void *b = "")
{
  if (a && b)
    return false;
  puts("...in file vant-app-utils/queue/queue.cAssertion failed...");
  return true;
}

bool missing_walk(vant_queue *q, queue_match_fn match)
{
  return missing(q, match ? "" : nullptr);
}

class locked {
 public:
  explicit locked(vant_queue *q) : m_(&q->mutex) { pthread_mutex_lock(m_); }
  ~locked() { pthread_mutex_unlock(m_); }
  locked(const locked &) = delete;
  locked &operator=(const locked &) = delete;

 private:
  pthread_mutex_t *m_;
};

// queue_count reads the count without the lock, so every write is atomic.
void add_count(vant_queue *q, int32_t delta)
{
  __atomic_store_n(&q->count, q->count + delta, __ATOMIC_RELAXED);
}

// Caller holds the lock.
void link_before(vant_queue *q, vant_queue_node *node, vant_queue_node *before)
{
  node->next = before;
  node->prev = before->prev;
  before->prev->next = node;
  before->prev = node;
  add_count(q, 1);
}

// Caller holds the lock. A node whose next link is cleared is in no queue: nothing to do.
bool unlink_locked(vant_queue *q, vant_queue_node *node)
{
  if (!node->next || !node->prev)
    return false;
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->next = nullptr;
  node->prev = nullptr;
  add_count(q, -1);
  return true;
}

// Caller holds the lock.
vant_queue_node *end_node(vant_queue *q, bool first)
{
  if (q->count <= 0)
    return nullptr;
  return first ? q->head.next : q->head.prev;
}

// First node from the head for which match gives true. The lock is released around each call
// of match; a node unlinked meanwhile ends the walk, as its successor is no longer known.
vant_queue_node *walk(vant_queue *q, queue_match_fn match, const void *key)
{
  pthread_mutex_lock(&q->mutex);
  vant_queue_node *cur = q->count > 0 ? q->head.next : &q->head;
  while (cur && cur != &q->head) {
    pthread_mutex_unlock(&q->mutex);
    if (match(cur, key))
      return cur;
    pthread_mutex_lock(&q->mutex);
    cur = cur->next;
  }
  pthread_mutex_unlock(&q->mutex);
  return nullptr;
}

// Unlinks a node found by walk, unless another thread took it first.
bool take_found(vant_queue *q, vant_queue_node *node)
{
  locked lock(q);
  return unlink_locked(q, node);
}

}  // namespace

vant_queue *queue_init(vant_queue *q)
{
  if (missing(q))
    return nullptr;
  q->head.next = &q->head;
  q->head.prev = &q->head;
  q->count = 0;
  pthread_mutex_init(&q->mutex, nullptr);
  return q;
}

void queue_destroy(vant_queue *q)
{
  if (missing(q))
    return;
  {
    locked lock(q);
    __atomic_store_n(&q->count, 0, __ATOMIC_RELAXED);
    q->head.next = nullptr;
    q->head.prev = nullptr;
  }
  pthread_mutex_destroy(&q->mutex);
}

void queue_node_init(vant_queue_node *node)
{
  if (missing(node))
    return;
  node->next = nullptr;
  node->prev = nullptr;
}

void queue_put(vant_queue *q, vant_queue_node *node)
{
  if (missing(q, node))
    return;
  locked lock(q);
  link_before(q, node, &q->head);
}

vant_queue_node *queue_get(vant_queue *q)
{
  if (missing(q))
    return nullptr;
  locked lock(q);
  vant_queue_node *node = end_node(q, true);
  if (node)
    unlink_locked(q, node);
  return node;
}

vant_queue_node *queue_get_tail(vant_queue *q)
{
  if (missing(q))
    return nullptr;
  locked lock(q);
  vant_queue_node *node = end_node(q, false);
  if (node)
    unlink_locked(q, node);
  return node;
}

vant_queue_node *queue_first(vant_queue *q)
{
  if (missing(q))
    return nullptr;
  locked lock(q);
  return end_node(q, true);
}

vant_queue_node *queue_last(vant_queue *q)
{
  if (missing(q))
    return nullptr;
  locked lock(q);
  return end_node(q, false);
}

vant_queue_node *queue_next(vant_queue *q, vant_queue_node *node)
{
  if (missing(q, node))
    return nullptr;
  locked lock(q);
  vant_queue_node *next = node->next;
  return next == &q->head ? nullptr : next;
}

int32_t queue_count(vant_queue *q)
{
  if (missing(q))
    return 0;
  return __atomic_load_n(&q->count, __ATOMIC_RELAXED);
}

void queue_remove(vant_queue *q, vant_queue_node *node)
{
  queue_unlink(q, node);
}

int queue_unlink(vant_queue *q, vant_queue_node *node)
{
  if (missing(q, node))
    return 0;
  locked lock(q);
  return unlink_locked(q, node) ? 1 : 0;
}

void queue_insert_before(vant_queue *q, vant_queue_node *node, vant_queue_node *before)
{
  if (missing(q, node) || missing(before))
    return;
  locked lock(q);
  if (before->next)
    link_before(q, node, before);
}

void queue_append_queue(vant_queue *dst, vant_queue *src)
{
  if (missing(dst, src) || dst == src)
    return;
  // Both locks in address order, so two threads moving nodes in opposite directions cannot
  // deadlock.
  vant_queue *lo = dst < src ? dst : src;
  vant_queue *hi = dst < src ? src : dst;
  locked lock_lo(lo);
  locked lock_hi(hi);
  if (src->count <= 0)
    return;
  vant_queue_node *first = src->head.next;
  vant_queue_node *last = src->head.prev;
  first->prev = dst->head.prev;
  dst->head.prev->next = first;
  last->next = &dst->head;
  dst->head.prev = last;
  add_count(dst, src->count);
  src->head.next = &src->head;
  src->head.prev = &src->head;
  __atomic_store_n(&src->count, 0, __ATOMIC_RELAXED);
}

vant_queue_node *queue_find(vant_queue *q, queue_match_fn match, const void *key)
{
  if (missing_walk(q, match))
    return nullptr;
  return walk(q, match, key);
}

vant_queue_node *queue_find_remove(vant_queue *q, queue_match_fn match, const void *key,
                                   queue_release_fn release, void *arg)
{
  if (missing_walk(q, match))
    return nullptr;
  vant_queue_node *node = walk(q, match, key);
  if (!node || !take_found(q, node))
    return nullptr;
  if (release)
    release(node, arg);
  return node;
}

void queue_remove_if(vant_queue *q, queue_match_fn match, void *arg, queue_release_fn release)
{
  if (missing_walk(q, match))
    return;
  vant_queue_node *node = walk(q, match, nullptr);
  if (node && take_found(q, node) && release)
    release(node, arg);
}
