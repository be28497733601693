// Singly linked intrusive list with head, tail and its own mutex, for records several threads
// share. A node is any record whose first field is its next pointer (a safe_list_node will do).
// The caller allocates and frees nodes; the list only links them.
//
// A zero-filled list works without safe_list_init (it initialises itself on first use), but that
// first use must not race with another one. Each operation holds the list's mutex throughout.
// Reading links outside the operations (safe_list_first/next walks) is the caller's to guard.
#pragma once

#include <pthread.h>

struct safe_list_node {
  safe_list_node *next;
};

struct safe_list {
  void *head;
  void *tail;
  int count;
  int inited;
  pthread_mutex_t mutex;
};

// Returns non-zero for the node sought; runs under the list's mutex and must not call the list.
typedef int (*safe_list_pred)(void *node, void *user);

void safe_list_init(safe_list *list);
void safe_list_destroy(safe_list *list);

void safe_list_push_head(safe_list *list, void *node);
void safe_list_push_tail(safe_list *list, void *node);
void *safe_list_pop_head(safe_list *list);
void *safe_list_pop_tail(safe_list *list);

int safe_list_count(safe_list *list);
void *safe_list_first(safe_list *list);
void *safe_list_last(safe_list *list);
void *safe_list_next(safe_list *list, void *node);
// Null for the head or a node not in the list.
void *safe_list_prev(safe_list *list, void *node);

void safe_list_insert_before(safe_list *list, void *node, void *member);
void safe_list_insert_after(safe_list *list, void *node, void *member);
void safe_list_remove(safe_list *list, void *member);
void *safe_list_find(safe_list *list, safe_list_pred pred, void *user);

// Moves every node of src to the end of list; src is left empty. Locks list, then src.
void safe_list_concat(safe_list *list, safe_list *src);
// Moves member and every node after it to the empty list dst. Locks list, then dst.
void safe_list_split(safe_list *list, void *member, safe_list *dst);
