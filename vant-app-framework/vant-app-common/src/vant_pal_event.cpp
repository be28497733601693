#include "vant_pal_event.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "vant_abort.h"
#include "vant_log.h"

namespace {

struct listener {
  vant_pal_event_cb cb;
  int32_t user;
};

// Both run under the list's mutex and only read the node.
int collect(void *node, void *out)
{
  auto *n = static_cast<vant_pal_event_node *>(node);
  if (n->cb)
    static_cast<std::vector<listener> *>(out)->push_back({n->cb, n->user});
  return 0;
}

int has_callback(void *node, void *cb)
{
  return reinterpret_cast<void *>(static_cast<vant_pal_event_node *>(node)->cb) == cb;
}

}  // namespace

int vant_pal_event_register(safe_list *list, vant_pal_event_cb cb, int32_t user)
{
  if (!list || !cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL.\n");
    return 3;
  }
  auto *node = static_cast<vant_pal_event_node *>(calloc(1, sizeof(vant_pal_event_node)));
  VANT_CHECK_ALLOC(node);
  node->cb = cb;
  node->user = user;
  safe_list_push_tail(list, node);
  if (safe_list_count(list) >= 1)
    VANT_LOG(VANT_LOG_DEBUG, "push new_event_node to vant_module_event_list sucessfully.\n");
  else
    VANT_LOG(VANT_LOG_ERR, "put new_event_node to vant_module_event_list failed.\n");
  return 0;
}

int vant_pal_event_unregister(safe_list *list, vant_pal_event_cb cb)
{
  if (!list || !cb) {
    VANT_LOG(VANT_LOG_ERR, "Error, callback pointer is NULL.\n");
    return 3;
  }
  // Finding and unlinking happen as one step, so two removals never free the same node.
  static std::mutex removing;
  std::lock_guard<std::mutex> lock(removing);
  void *node = safe_list_find(list, has_callback, reinterpret_cast<void *>(cb));
  if (node) {
    safe_list_remove(list, node);
    free(node);
  }
  return 0;
}

void vant_pal_post_event(safe_list *list, int32_t event, void *data, int32_t len)
{
  if (event < 0)
    return;
  // Callbacks run from a copy taken under the list's lock: a callback may then unregister
  // (itself or another) without freeing a node this walk still stands on.
  std::vector<listener> listeners;
  if (list)
    safe_list_find(list, collect, &listeners);
  if (listeners.empty()) {
    VANT_LOG(VANT_LOG_ERR, "get list_node_link from event_list failed.\n");
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "get list_node_link from event_list sucessfully.\n");
    for (const listener &l : listeners) {
      VANT_LOG(VANT_LOG_DEBUG, "*****list_node_link is non-empty.\n");
      VANT_LOG(VANT_LOG_DEBUG, "*****event_element.callback start.\n");
      l.cb(static_cast<uint32_t>(event), data, len, l.user);
    }
  }
  free(data);
}

void vant_pal_event_list_clear(safe_list *list)
{
  if (!list)
    return;
  while (safe_list_count(list) > 0)
    free(safe_list_pop_head(list));
}
