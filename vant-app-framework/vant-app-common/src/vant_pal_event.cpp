#include "vant_pal_event.h"

#include <cstdlib>

#include "vant_abort.h"
#include "vant_log.h"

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
  for (auto *node = static_cast<vant_pal_event_node *>(safe_list_first(list)); node;
       node = static_cast<vant_pal_event_node *>(safe_list_next(list, node))) {
    if (node->cb == cb) {
      safe_list_remove(list, node);
      free(node);
      break;
    }
  }
  return 0;
}

void vant_pal_post_event(safe_list *list, int32_t event, void *data, int32_t len)
{
  if (event < 0)
    return;
  auto *node = list ? static_cast<vant_pal_event_node *>(safe_list_first(list)) : nullptr;
  if (!node) {
    VANT_LOG(VANT_LOG_ERR, "get list_node_link from event_list failed.\n");
  } else {
    VANT_LOG(VANT_LOG_DEBUG, "get list_node_link from event_list sucessfully.\n");
    for (; node; node = static_cast<vant_pal_event_node *>(safe_list_next(list, node))) {
      VANT_LOG(VANT_LOG_DEBUG, "*****list_node_link is non-empty.\n");
      if (node->cb) {
        VANT_LOG(VANT_LOG_DEBUG, "*****event_element.callback start.\n");
        node->cb(static_cast<uint32_t>(event), data, len, node->user);
      }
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
