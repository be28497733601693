/*
 * Keeps caller-owned records in a singly linked list guarded by a mutex, with head, tail and count
 * held in the header. Every public call takes the lock through Locked, which first initialises a
 * list whose inited field is not 1, so a zero-filled header works on first use. Links are reached
 * only through next_of and set_next. Nodes have no back link, so every step that needs a
 * predecessor (tail pop, prev, insert before, remove, split) walks from the head with before.
 */
#include "safe_list.h"

#include <cstring>

namespace {

// A node is any record that starts with a next pointer of its own type; the link is read and
// written as bytes so that no record type is accessed through another.
void *next_of(const void *node)
{
  void *next;
  memcpy(&next, node, sizeof next);
  return next;
}

void set_next(void *node, void *next)
{
  memcpy(node, &next, sizeof next);
}

void lazy_init(safe_list *list)
{
  // Any value other than 1 counts as uninitialised. safe_list_destroy sets 0, so a destroyed list
  // starts over on its next use.
  if (list->inited != 1)
    safe_list_init(list);
}

class Locked {
 public:
  explicit Locked(safe_list *list) : list_(list)
  {
    // Initialise before locking, because the mutex of a zero-filled list is not valid until
    // safe_list_init runs.
    lazy_init(list_);
    pthread_mutex_lock(&list_->mutex);
  }
  ~Locked() { pthread_mutex_unlock(&list_->mutex); }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

 private:
  safe_list *list_;
};

// The node whose next is member; null when member is the head or not in the list.
void *before(safe_list *list, void *member)
{
  // Linear in the length of the list. A null member would match the tail, whose next is null.
  for (void *n = list->head; n; n = next_of(n))
    if (next_of(n) == member)
      return n;
  return nullptr;
}

}  // namespace

void safe_list_init(safe_list *list)
{
  list->head = list->tail = nullptr;
  list->count = 0;
  pthread_mutex_init(&list->mutex, nullptr);
  list->inited = 1;
}

void safe_list_destroy(safe_list *list)
{
  // The mutex is destroyed only if it was set up; the fields are then zeroed, returning the list
  // to its zero-filled state.
  if (list->inited == 1)
    pthread_mutex_destroy(&list->mutex);
  list->head = list->tail = nullptr;
  list->count = 0;
  list->inited = 0;
}

void safe_list_push_head(safe_list *list, void *node)
{
  Locked lock(list);
  set_next(node, list->head);
  list->head = node;
  if (!list->tail)
    list->tail = node;
  list->count++;
}

void safe_list_push_tail(safe_list *list, void *node)
{
  Locked lock(list);
  set_next(node, nullptr);
  // A count of 0 means there is no tail to link from.
  if (list->count == 0)
    list->head = node;
  else
    set_next(list->tail, node);
  list->tail = node;
  list->count++;
}

void *safe_list_pop_head(safe_list *list)
{
  Locked lock(list);
  if (list->count == 0)
    return nullptr;
  void *node = list->head;
  list->head = next_of(node);
  if (!list->head)
    list->tail = nullptr;
  list->count--;
  return node;
}

void *safe_list_pop_tail(safe_list *list)
{
  Locked lock(list);
  if (list->count == 0)
    return nullptr;
  void *node = list->tail;
  // With one node the list empties. Otherwise the predecessor is found by walking from the head,
  // so this pop costs the length of the list.
  if (list->head == node) {
    list->head = list->tail = nullptr;
  } else {
    void *prev = before(list, node);
    set_next(prev, nullptr);
    list->tail = prev;
  }
  list->count--;
  return node;
}

int safe_list_count(safe_list *list)
{
  Locked lock(list);
  return list->count;
}

void *safe_list_first(safe_list *list)
{
  Locked lock(list);
  return list->head;
}

void *safe_list_last(safe_list *list)
{
  Locked lock(list);
  return list->tail;
}

void *safe_list_next(safe_list *list, void *node)
{
  Locked lock(list);
  return next_of(node);
}

void *safe_list_prev(safe_list *list, void *node)
{
  Locked lock(list);
  return before(list, node);
}

void safe_list_insert_before(safe_list *list, void *node, void *member)
{
  Locked lock(list);
  // The tail never changes here, since the new node always lands in front of a member. If member
  // is neither the head nor linked, nothing changes and the count stays.
  if (list->head == member) {
    list->head = node;
  } else if (void *prev = before(list, member)) {
    set_next(prev, node);
  } else {
    return;  // not a member
  }
  set_next(node, member);
  list->count++;
}

void safe_list_insert_after(safe_list *list, void *node, void *member)
{
  Locked lock(list);
  // member must be in this list; it is not looked up.
  set_next(node, next_of(member));
  set_next(member, node);
  if (list->tail == member)
    list->tail = node;
  list->count++;
}

void safe_list_remove(safe_list *list, void *member)
{
  Locked lock(list);
  // Checked first because before(list, nullptr) would return the tail.
  if (!member)
    return;
  if (list->head == member) {
    list->head = next_of(member);
    // Removing the only node empties both ends.
    if (list->tail == member)
      list->tail = nullptr;
  } else if (void *prev = before(list, member)) {
    set_next(prev, next_of(member));
    // Removing the tail makes its predecessor the new tail.
    if (list->tail == member)
      list->tail = prev;
  } else {
    return;  // not a member
  }
  list->count--;
}

void *safe_list_find(safe_list *list, safe_list_pred pred, void *user)
{
  Locked lock(list);
  for (void *n = list->head; n; n = next_of(n))
    if (pred(n, user))
      return n;
  return nullptr;
}

void safe_list_concat(safe_list *list, safe_list *src)
{
  // Passing the same list twice would lock one mutex twice.
  if (list == src)
    return;
  Locked lock(list);
  Locked lock_src(src);
  if (src->count == 0)
    return;
  // An empty target takes src's head; otherwise src's chain hangs off the current tail.
  if (list->count == 0)
    list->head = src->head;
  else
    set_next(list->tail, src->head);
  list->tail = src->tail;
  list->count += src->count;
  src->head = src->tail = nullptr;
  src->count = 0;
}

void safe_list_split(safe_list *list, void *member, safe_list *dst)
{
  if (list == dst || !member)
    return;
  Locked lock(list);
  Locked lock_dst(dst);
  void *prev = nullptr;
  if (list->head != member) {
    prev = before(list, member);
    if (!prev)
      return;  // not a member
  }
  // Counts the nodes from member to the end. For A,B,C split at B, moved is 2, dst gets B..C, and
  // list keeps A with count 1.
  int moved = 0;
  for (void *n = member; n; n = next_of(n))
    moved++;
  // dst's previous head, tail and count are overwritten.
  dst->head = member;
  dst->tail = list->tail;
  dst->count = moved;
  if (prev) {
    set_next(prev, nullptr);
    list->tail = prev;
  } else {
    // No predecessor means member was the head, so everything moved and list is empty.
    list->head = list->tail = nullptr;
  }
  list->count -= moved;
}
