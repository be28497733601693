// Intrusive FIFO queue with its own mutex. The header is the sentinel of a circular doubly linked
// list; a node is any record whose first member is a vant_queue_node. The queue never allocates
// or frees nodes, and a node is in at most one queue at a time.
//
//   struct job { vant_queue_node links; int id; };
//   queue_put(&q, &j->links);
//   job *next = queue_entry<job>(queue_get(&q));
#pragma once

#include <pthread.h>

#include <cstdint>
#include <type_traits>

struct vant_queue_node {
  vant_queue_node *next;  // cleared while the node is in no queue
  vant_queue_node *prev;
};

struct vant_queue {
  vant_queue_node head;  // head.next: first node, head.prev: last node; &head when empty
  int32_t count;
  pthread_mutex_t mutex;
};

// Predicate of the find and remove operations: true when the node matches the key.
typedef bool (*queue_match_fn)(vant_queue_node *node, const void *key);
// Release callback of the remove operations, called after the queue's lock is released.
typedef void (*queue_release_fn)(vant_queue_node *node, void *arg);

// Every operation takes the header first. A missing header or node prints an assertion line and
// changes nothing (result none or 0).
vant_queue *queue_init(vant_queue *q);
// Forgets the nodes still queued (they are not touched) and destroys the mutex.
void queue_destroy(vant_queue *q);
void queue_node_init(vant_queue_node *node);

void queue_put(vant_queue *q, vant_queue_node *node);
vant_queue_node *queue_get(vant_queue *q);
vant_queue_node *queue_get_tail(vant_queue *q);
vant_queue_node *queue_first(vant_queue *q);
vant_queue_node *queue_last(vant_queue *q);
vant_queue_node *queue_next(vant_queue *q, vant_queue_node *node);
// Read without the lock: a hint for the caller, not a promise about the next operation.
int32_t queue_count(vant_queue *q);

// A node that is in no queue (next link cleared) is left alone; queue_unlink then gives 0.
void queue_remove(vant_queue *q, vant_queue_node *node);
int queue_unlink(vant_queue *q, vant_queue_node *node);
void queue_insert_before(vant_queue *q, vant_queue_node *node, vant_queue_node *before);
// Moves every node of src, in order, to the tail of dst; src ends empty.
void queue_append_queue(vant_queue *dst, vant_queue *src);

// The walks release the lock around each predicate call, so a predicate may take other locks or
// log. A node they return may be unlinked by another thread at any time after; callers that
// remove nodes from a queue that others walk guard the walk themselves.
vant_queue_node *queue_find(vant_queue *q, queue_match_fn match, const void *key);
// Unlinks the first match and passes it to release (when given) before returning it.
vant_queue_node *queue_find_remove(vant_queue *q, queue_match_fn match, const void *key,
                                   queue_release_fn release, void *arg);
// Unlinks the first node matching (node, nullptr) and passes it to release (when given).
void queue_remove_if(vant_queue *q, queue_match_fn match, void *arg, queue_release_fn release);

// The record whose first member is the node; nullptr for nullptr.
template <typename T>
inline T *queue_entry(vant_queue_node *node)
{
  static_assert(std::is_standard_layout<T>::value, "queue records start with their links");
  return reinterpret_cast<T *>(node);
}
