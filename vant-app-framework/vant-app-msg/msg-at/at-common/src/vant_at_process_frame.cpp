// The frame writer and the open acknowledgement.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_at_process_internal.h"
#include "vant_ipc_server.h"
#include "vant_log.h"

// Little-endian, like every field of the frame header.
void vant_at_put_u16(uint8_t *p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void vant_at_put_u32(uint8_t *p, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t vant_at_get_u32(const uint8_t *p)
{
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int32_t vant_at_send_frame(uint16_t type, int16_t code, uint32_t value, const void *payload,
                           uint32_t length, const vant_cmd_q_data *node)
{
  VANT_LOG(VANT_LOG_DEBUG, "error code:%d.\n", code);
  // A null payload sends a header-only frame.
  if (!payload)
    length = 0;
  size_t total = static_cast<size_t>(length) + VANT_AT_FRAME_HEADER_LEN;
  auto *frame = static_cast<uint8_t *>(malloc(total));
  VANT_CHECK_ALLOC(frame);
  vant_at_put_u32(frame, VANT_AT_FRAME_MAGIC);
  vant_at_put_u16(frame + 4, static_cast<uint16_t>(code));
  vant_at_put_u16(frame + 6, type);
  vant_at_put_u32(frame + 8, length);
  vant_at_put_u32(frame + 12, value);
  if (length > 0)
    memcpy(frame + VANT_AT_FRAME_HEADER_LEN, payload, length);
  int32_t first_failure = 0;
  // Example: a 5000-byte payload makes 5016 bytes, sent as pieces of 4096 and 920. A failing piece
  // does not stop the rest; the first failure code is returned.
  for (size_t off = 0; off < total; off += VANT_AT_FRAME_PIECE) {
    size_t piece = std::min<size_t>(total - off, VANT_AT_FRAME_PIECE);
    int rc = vant_send_rsp_to_sock(0, frame + off, static_cast<uint32_t>(piece), node);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "at rsp send failed,error: %d.\n", rc);
      if (first_failure == 0)
        first_failure = rc;
    }
  }
  free(frame);
  return first_failure;
}

int32_t vant_at_cmd_sent_rsp(uint16_t type, int16_t code, uint32_t value, const void *payload,
                             int32_t length, const vant_cmd_q_data *node)
{
  // A negative length is sent as 0; the writer's result is discarded.
  vant_at_send_frame(type, code, value, payload, length > 0 ? static_cast<uint32_t>(length) : 0,
                     node);
  return 0;
}

// A node carrying only a listed server's client fields, enough for vant_at_send_frame to address
// it.
vant_cmd_q_data vant_at_client_of(const vant_at_server *server)
{
  vant_cmd_q_data client = {};
  client.client_fd = server->client_fd;
  client.client_gen = server->client_gen;
  client.value = server->value;
  return client;
}

void vant_at_open_ack_fill(uint8_t out[VANT_AT_OPEN_ACK_LEN])
{
  vant_at_state &st = vant_at_state_get();
  // Layout: echo, verbose, log level, diag mode and URC mode as words at 0 to 19, the filter count
  // at 20, then 11-byte filter slots from 21; ten slots end at 131. The zero fill ends each filter
  // copied without its NUL.
  memset(out, 0, VANT_AT_OPEN_ACK_LEN);
  vant_at_put_u32(out, st.echo.load());
  vant_at_put_u32(out + 4, st.verbose.load());
  vant_at_put_u32(out + 8, static_cast<uint32_t>(vant_log_get_level()));
  vant_at_put_u32(out + 12, static_cast<uint32_t>(vant_log_get_diag_mode()));
  vant_at_put_u32(out + 16, st.urc.urc_mode);
  uint8_t count = std::min<uint8_t>(st.urc.filter_count, VANT_AT_URC_FILTER_MAX);
  out[20] = count;
  for (uint8_t i = 0; i < count; i++)
    memcpy(out + 21 + i * (VANT_AT_URC_FILTER_LEN + 1), st.urc.filters[i],
           strnlen(st.urc.filters[i], VANT_AT_URC_FILTER_LEN));
}

void vant_at_send_open_ack(const vant_cmd_q_data *node)
{
  uint8_t ack[VANT_AT_OPEN_ACK_LEN];
  vant_at_open_ack_fill(ack);
  vant_at_send_frame(VANT_AT_FRAME_OPEN_ACK, 0, 0, ack, sizeof ack, node);
}

void vant_at_resend_open_ack(void)
{
  vant_at_state &st = vant_at_state_get();
  if (!st.ready)
    return;
  uint8_t ack[VANT_AT_OPEN_ACK_LEN];
  // The ack is built before the mutex is taken, so every client gets the same bytes.
  vant_at_open_ack_fill(ack);
  std::lock_guard<std::mutex> lock(st.mutex);
  for (vant_queue_node *n = queue_first(&st.servers); n; n = queue_next(&st.servers, n)) {
    vant_cmd_q_data client = vant_at_client_of(queue_entry<vant_at_server>(n));
    vant_at_send_frame(VANT_AT_FRAME_OPEN_ACK, 0, 0, ack, sizeof ack, &client);
  }
}
