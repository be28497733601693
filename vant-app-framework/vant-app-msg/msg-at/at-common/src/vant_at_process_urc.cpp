// URCs to the AT clients: sent at once to every client, or cached while no client is connected
// and for 2 seconds after the first one connects; and the data-mode echo.
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_at_process_internal.h"
#include "vant_log.h"

namespace {

// Frame 7 carries the URC message as it came: {value, length, text and its NUL}.
uint32_t urc_frame_len(const vant_cmd_urc *msg)
{
  return static_cast<uint32_t>(sizeof(vant_cmd_urc)) + msg->len;
}

// Under the AT mutex: the URC to every AT server, in the order they were added.
void send_to_servers(vant_at_state &st, const vant_cmd_urc *msg)
{
  for (vant_queue_node *n = queue_first(&st.servers); n; n = queue_next(&st.servers, n)) {
    vant_cmd_q_data client = vant_at_client_of(queue_entry<vant_at_server>(n));
    int32_t rc = vant_at_send_frame(VANT_AT_FRAME_URC, 0, 0, msg, urc_frame_len(msg), &client);
    if (rc == 0)
      VANT_LOG(VANT_LOG_DEBUG, "send urc to ipc ok:%d\n", client.client_fd);
  }
}

void free_cached(vant_at_urc_cache *c)
{
  free(c->msg);
  free(c);
}

}  // namespace

void vant_at_urc_arrived(vant_cmd_q_data *node)
{
  auto *msg = static_cast<vant_cmd_urc *>(node->payload);
  if (!msg) {
    VANT_LOG(VANT_LOG_ERR, "no urc msg.\n");
    return;
  }
  vant_at_state &st = vant_at_state_get();
  std::lock_guard<std::mutex> lock(st.mutex);
  if (queue_first(&st.servers) == nullptr || vant_timer_is_already_start(&st.urc_timer)) {
    VANT_LOG(VANT_LOG_DEBUG, "add urc:%s\n", msg->len > 0 ? msg->text : "");
    if (queue_count(&st.urc_cache) >= VANT_AT_URC_CACHE_MAX) {
      vant_queue_node *oldest = queue_get(&st.urc_cache);
      if (oldest)
        free_cached(queue_entry<vant_at_urc_cache>(oldest));
    }
    auto *c = static_cast<vant_at_urc_cache *>(calloc(1, sizeof(vant_at_urc_cache)));
    VANT_CHECK_ALLOC(c);
    c->msg = msg;
    node->payload = nullptr;  // the cache owns the message now
    queue_put(&st.urc_cache, &c->links);
    return;
  }
  send_to_servers(st, msg);
}

int vant_at_urc_timer_hander(void)
{
  VANT_LOG(VANT_LOG_INFO, "at_urc_timer out\n");
  vant_at_state &st = vant_at_state_get();
  std::lock_guard<std::mutex> lock(st.mutex);
  // URCs arriving from now on go out directly.
  if (vant_timer_is_already_start(&st.urc_timer))
    vant_timer_stop(&st.urc_timer);
  if (queue_first(&st.servers) == nullptr)
    return 0;  // kept for the next client
  while (vant_queue_node *n = queue_get(&st.urc_cache)) {
    auto *c = queue_entry<vant_at_urc_cache>(n);
    send_to_servers(st, c->msg);
    free_cached(c);
  }
  return 0;
}

void vant_at_data_echo(const vant_cmd_q_data *node)
{
  auto *msg = static_cast<const vant_cmd_data_to_at *>(node->payload);
  if (!msg)
    return;
  if (vant_at_get_echo_mode() != 1 && msg->echo == 0) {
    VANT_LOG(VANT_LOG_ERR, "unecho mode:do not echo msg.\n");
    return;
  }
  uint8_t head[12];
  vant_at_put_u32(head, msg->m_id);
  vant_at_put_u32(head + 4, msg->echo);
  vant_at_put_u32(head + 8, msg->len);
  // Header words little-endian, then the bytes as given.
  size_t total = sizeof head + msg->len;
  auto *payload = static_cast<uint8_t *>(malloc(total));
  VANT_CHECK_ALLOC(payload);
  memcpy(payload, head, sizeof head);
  memcpy(payload + sizeof head, msg->bytes, msg->len);
  vant_at_send_frame(VANT_AT_FRAME_DATA_ECHO, 0, 0, payload, static_cast<uint32_t>(total), node);
  free(payload);
}

int32_t vant_at_urc_cache_count(void)
{
  vant_at_state &st = vant_at_state_get();
  if (!st.ready)
    return 0;
  std::lock_guard<std::mutex> lock(st.mutex);
  return queue_count(&st.urc_cache);
}
