// Doubly linked intrusive list kept in order of an unsigned key, with its own mutex, for ordered
// queues. A node starts with a vant_olist_node; the caller's data follow and the caller owns it.
//
// Like safe_list, a zero-filled list initialises itself on first use (ascending, new nodes before
// equal keys); that first use must not race with another one.
#pragma once

#include <pthread.h>

#include <cstdint>

struct vant_olist_node {
  vant_olist_node *next;
  vant_olist_node *prev;
  uint32_t key;
};

// mode = order | tie rule
enum {
  VANT_OLIST_ASCENDING = 0x0001,
  VANT_OLIST_DESCENDING = 0x0002,
  VANT_OLIST_TIE_BEFORE = 0x1000,  // a new node goes in front of nodes with an equal key
  VANT_OLIST_TIE_AFTER = 0x2000,   // ... behind them
};

struct vant_olist {
  vant_olist_node *head;
  vant_olist_node *tail;
  int count;
  int mode;
  int inited;
  pthread_mutex_t mutex;
};

typedef int (*vant_olist_pred)(vant_olist_node *node, void *user);

// Returns 1.
int vant_olist_init(vant_olist *list, int order, int tie);
// Returns the result of destroying the mutex.
int vant_olist_destroy(vant_olist *list);

// Stores key in the node and links it in order. With a mode outside the four combinations only
// the first node of an empty list is linked.
void vant_olist_insert(vant_olist *list, vant_olist_node *node, uint32_t key);
// Positional links that ignore the order and take no lock: the caller keeps other users off.
vant_olist *vant_olist_insert_after(vant_olist *list, vant_olist_node *node, vant_olist_node *member);
vant_olist *vant_olist_insert_before(vant_olist *list, vant_olist_node *node, vant_olist_node *member);

vant_olist_node *vant_olist_pop_head(vant_olist *list);
vant_olist_node *vant_olist_pop_tail(vant_olist *list);
int vant_olist_count(vant_olist *list);
vant_olist_node *vant_olist_first(vant_olist *list);
vant_olist_node *vant_olist_last(vant_olist *list);
vant_olist_node *vant_olist_next(vant_olist *list, vant_olist_node *node);
vant_olist_node *vant_olist_prev(vant_olist *list, vant_olist_node *node);
void vant_olist_remove(vant_olist *list, vant_olist_node *member);
// The predicate runs under the list's mutex and must not call the list.
vant_olist_node *vant_olist_find(vant_olist *list, vant_olist_pred pred, void *user);
// Moves member and every node after it to the empty list dst. Locks list, then dst.
void vant_olist_split(vant_olist *list, vant_olist_node *member, vant_olist *dst);
