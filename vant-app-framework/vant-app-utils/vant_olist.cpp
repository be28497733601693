/*
 * Keeps an intrusive doubly linked list sorted by key, with the order and tie rule taken from the
 * list's mode and applied through one of four Rule tables. Every call except init, destroy and the
 * two positional inserts takes the list's mutex through Locked, which first initialises a list
 * whose inited field is not 1. vant_olist_insert tests the tail, then the head, and only then
 * walks from the head, so keys that arrive in order are linked without a walk. Unlinked nodes have
 * both links cleared, and is_member relies on that to turn down a second removal.
 */
#include "vant_olist.h"

namespace {

void lazy_init(vant_olist *list)
{
  // Any value other than 1 counts as not initialised, including the 0 of a zero-filled list. This
  // check runs before the mutex exists, so no lock covers it.
  if (list->inited != 1)
    vant_olist_init(list, VANT_OLIST_ASCENDING, VANT_OLIST_TIE_BEFORE);
}

class Locked {
 public:
  explicit Locked(vant_olist *list) : list_(list)
  {
    lazy_init(list_);
    pthread_mutex_lock(&list_->mutex);
  }
  // The mutex is released when the guard leaves scope, which also covers the early returns of its
  // callers.
  ~Locked() { pthread_mutex_unlock(&list_->mutex); }
  // A copy would unlock the same mutex a second time.
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;

 private:
  vant_olist *list_;
};

// Where a new key goes, per mode: behind the tail, in front of the head, or in front of the first
// node for which stop() holds.
struct Rule {
  bool (*append)(uint32_t tail, uint32_t k);
  bool (*front)(uint32_t head, uint32_t k);
  bool (*stop)(uint32_t key, uint32_t k);
};

// Maps the four valid order|tie combinations to their rules. Any other mode, such as
// ASCENDING|DESCENDING|TIE_AFTER (0x2003), gets null, and vant_olist_insert then links nothing
// into a non-empty list.
const Rule *rule_of(int mode)
{
  // With ties before, an equal key fails the append test and passes the front and stop tests, so
  // it lands in front of the first equal node. In every rule the front test is the same as the
  // stop test, so the walk in vant_olist_insert never stops at the head.
  static const Rule asc_before = {
      [](uint32_t t, uint32_t k) { return t < k; },
      [](uint32_t h, uint32_t k) { return h >= k; },
      [](uint32_t n, uint32_t k) { return n >= k; },
  };
  static const Rule desc_before = {
      [](uint32_t t, uint32_t k) { return k < t; },
      [](uint32_t h, uint32_t k) { return k >= h; },
      [](uint32_t n, uint32_t k) { return n <= k; },
  };
  // With ties after, an equal key passes the append test (k >= t) and fails the stop test, so it
  // goes behind every node with the same key.
  static const Rule asc_after = {
      [](uint32_t t, uint32_t k) { return k >= t; },
      [](uint32_t h, uint32_t k) { return k < h; },
      [](uint32_t n, uint32_t k) { return n > k; },
  };
  static const Rule desc_after = {
      [](uint32_t t, uint32_t k) { return t >= k; },
      [](uint32_t h, uint32_t k) { return h < k; },
      [](uint32_t n, uint32_t k) { return n < k; },
  };
  switch (mode) {
    case VANT_OLIST_ASCENDING | VANT_OLIST_TIE_BEFORE: return &asc_before;
    case VANT_OLIST_DESCENDING | VANT_OLIST_TIE_BEFORE: return &desc_before;
    case VANT_OLIST_ASCENDING | VANT_OLIST_TIE_AFTER: return &asc_after;
    case VANT_OLIST_DESCENDING | VANT_OLIST_TIE_AFTER: return &desc_after;
    default: return nullptr;
  }
}

// Takes no lock and expects member to be linked in list. It moves the tail when member was the
// last node.
void link_after(vant_olist *list, vant_olist_node *node, vant_olist_node *member)
{
  node->prev = member;
  node->next = member->next;
  if (member->next)
    member->next->prev = node;
  else
    list->tail = node;
  member->next = node;
  list->count++;
}

// The mirror of link_after: it moves the head when member was the first node.
void link_before(vant_olist *list, vant_olist_node *node, vant_olist_node *member)
{
  node->next = member;
  node->prev = member->prev;
  if (member->prev)
    member->prev->next = node;
  else
    list->head = node;
  member->prev = node;
  list->count++;
}

// A node with no neighbour on a side must be the list's end on that side. Nodes leave a list with
// both links cleared, so removing one twice is caught here.
bool is_member(const vant_olist *list, const vant_olist_node *node)
{
  return node && (node->prev || list->head == node) && (node->next || list->tail == node);
}

}  // namespace

int vant_olist_init(vant_olist *list, int order, int tie)
{
  // Resets the list without touching any node that is still linked, and creates the mutex again.
  // It returns 1 in every case.
  list->head = list->tail = nullptr;
  list->count = 0;
  list->mode = order | tie;
  pthread_mutex_init(&list->mutex, nullptr);
  list->inited = 1;
  return 1;
}

int vant_olist_destroy(vant_olist *list)
{
  // A list that was never used has no mutex, so nothing is destroyed and 0 is returned. Resetting
  // inited makes the next locked call initialise the list again.
  int rc = list->inited == 1 ? pthread_mutex_destroy(&list->mutex) : 0;
  list->head = list->tail = nullptr;
  list->count = 0;
  list->inited = 0;
  return rc;
}

void vant_olist_insert(vant_olist *list, vant_olist_node *node, uint32_t key)
{
  Locked lock(list);
  node->key = key;
  // The empty case comes before the mode check, so even an unknown mode links the first node.
  if (!list->head) {
    node->next = node->prev = nullptr;
    list->head = list->tail = node;
    list->count = 1;
    return;
  }
  const Rule *rule = rule_of(list->mode);
  if (!rule)
    return;
  // Example, ascending with ties before, list 1 5 9, new key 5: append fails (9 < 5 is false) and
  // front fails (1 >= 5 is false). The walk then stops at the existing 5, and the new node goes in
  // front of it.
  if (rule->append(list->tail->key, key)) {
    link_after(list, node, list->tail);
  } else if (rule->front(list->head->key, key)) {
    link_before(list, node, list->head);
  } else {
    // The tail always stops the walk: its key failed the append test.
    vant_olist_node *n = list->head;
    while (n->next && !rule->stop(n->key, key))
      n = n->next;
    link_before(list, node, n);
  }
}

vant_olist *vant_olist_insert_after(vant_olist *list, vant_olist_node *node, vant_olist_node *member)
{
  // Neither positional insert stores a key, so the node keeps whatever key it already had.
  link_after(list, node, member);
  return list;
}

vant_olist *vant_olist_insert_before(vant_olist *list, vant_olist_node *node, vant_olist_node *member)
{
  link_before(list, node, member);
  return list;
}

vant_olist_node *vant_olist_pop_head(vant_olist *list)
{
  Locked lock(list);
  vant_olist_node *node = list->head;
  if (!node)
    return nullptr;
  list->head = node->next;
  if (list->head)
    list->head->prev = nullptr;
  else
    list->tail = nullptr;
  list->count--;
  // A head has no prev, so clearing next leaves the popped node with both links null, as is_member
  // expects.
  node->next = nullptr;
  return node;
}

vant_olist_node *vant_olist_pop_tail(vant_olist *list)
{
  Locked lock(list);
  vant_olist_node *node = list->tail;
  if (!node)
    return nullptr;
  list->tail = node->prev;
  if (list->tail)
    list->tail->next = nullptr;
  else
    list->head = nullptr;
  list->count--;
  // The tail's next is already null, so clearing prev leaves both links null.
  node->prev = nullptr;
  return node;
}

int vant_olist_count(vant_olist *list)
{
  Locked lock(list);
  // The value is read under the lock but may change once the lock is released. The same holds for
  // the nodes returned by first, last, next and prev.
  return list->count;
}

vant_olist_node *vant_olist_first(vant_olist *list)
{
  Locked lock(list);
  return list->head;
}

vant_olist_node *vant_olist_last(vant_olist *list)
{
  Locked lock(list);
  return list->tail;
}

vant_olist_node *vant_olist_next(vant_olist *list, vant_olist_node *node)
{
  Locked lock(list);
  return node->next;
}

vant_olist_node *vant_olist_prev(vant_olist *list, vant_olist_node *node)
{
  Locked lock(list);
  return node->prev;
}

void vant_olist_remove(vant_olist *list, vant_olist_node *member)
{
  Locked lock(list);
  // A node already removed or popped has both links cleared and is neither head nor tail, so the
  // call does nothing.
  if (!is_member(list, member))
    return;
  if (member->prev)
    member->prev->next = member->next;
  else
    list->head = member->next;
  if (member->next)
    member->next->prev = member->prev;
  else
    list->tail = member->prev;
  list->count--;
  member->next = member->prev = nullptr;
}

vant_olist_node *vant_olist_find(vant_olist *list, vant_olist_pred pred, void *user)
{
  Locked lock(list);
  // Returns the first node from the head for which pred returns nonzero.
  for (vant_olist_node *n = list->head; n; n = n->next)
    if (pred(n, user))
      return n;
  return nullptr;
}

void vant_olist_split(vant_olist *list, vant_olist_node *member, vant_olist *dst)
{
  // Going on would lock the same mutex twice.
  if (list == dst)
    return;
  Locked lock(list);
  Locked lock_dst(dst);
  if (!is_member(list, member))
    return;
  int moved = 0;
  // Counts member and every node behind it. Example: splitting list 1 2 3 at 2 moves 2 nodes, so
  // dst becomes 2 3 and list keeps 1 with a count of 1.
  for (vant_olist_node *n = member; n; n = n->next)
    moved++;
  vant_olist_node *prev = member->prev;
  // dst's old head, tail and count are overwritten, not unlinked.
  dst->head = member;
  dst->tail = list->tail;
  dst->count = moved;
  member->prev = nullptr;
  if (prev) {
    prev->next = nullptr;
    list->tail = prev;
  } else {
    // When member was the head, the whole list moves and the source is left empty.
    list->head = list->tail = nullptr;
  }
  list->count -= moved;
}
