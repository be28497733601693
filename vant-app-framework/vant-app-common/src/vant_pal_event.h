// Platform-event lists: a platform adapter owns one list per kind of event source; modules
// register callbacks; the adapter posts decoded library callbacks, on the library's thread, to
// every callback in registration order.
#pragma once

#include <cstdint>

#include "safe_list.h"

typedef int (*vant_pal_event_cb)(uint32_t event, void *data, int32_t len, int32_t user);

struct vant_pal_event_node {
  vant_pal_event_node *next;
  vant_pal_event_cb cb;
  int32_t user;
};

// 0; 3 without list or callback.
int vant_pal_event_register(safe_list *list, vant_pal_event_cb cb, int32_t user);
// Removes and frees the first node with that callback, if any. 0; 3 without list or callback.
int vant_pal_event_unregister(safe_list *list, vant_pal_event_cb cb);
// Calls every callback with (event, data, len, its user value), then frees data: data must be a
// heap block the poster gives up; callbacks copy what they keep. A negative event does nothing
// and leaves data with the caller.
void vant_pal_post_event(safe_list *list, int32_t event, void *data, int32_t len);
// Frees every node; the list is empty afterwards.
void vant_pal_event_list_clear(safe_list *list);
