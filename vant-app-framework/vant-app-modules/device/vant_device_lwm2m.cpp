// LwM2M client settings over the client's local socket.
#include "vant_device_lwm2m.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_act.h"
#include "vant_device_internal.h"
#include "vant_log.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The client may be slow or stuck: nothing of the exchange may hold the module thread longer.
int exchange_timeout_ms(void)
{
  // The DEVICE item counts only when it reads back as exactly four bytes holding 1 to 3600
  // seconds; anything else, a zero or an unreadable item included, falls back to
  // VANT_LWM2M_TIMEOUT_DEFAULT, so the result runs from 1000 to 3600000 ms, 5000 by default.
  int32_t seconds = 0;
  if (vant_dm_read(&g_device_dm, DEVICE_DATA_LWM2M_TIMEOUT_ID, &seconds, sizeof seconds) !=
          static_cast<int>(sizeof seconds) ||
      seconds <= 0 || seconds > 3600)
    seconds = VANT_LWM2M_TIMEOUT_DEFAULT;
  return seconds * 1000;
}

int ms_left(clock_type::time_point deadline)
{
  // Clamped at zero once the deadline has passed, so poll returns at once instead of getting a
  // negative time-out, which would make it wait without limit.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until fd is ready for events; false on time-out or error.
bool wait_ready(int fd, short events, clock_type::time_point deadline)
{
  for (;;) {
    pollfd p = {fd, events, 0};
    int n = poll(&p, 1, ms_left(deadline));
    if (n > 0)
      return true;
    // Only a signal interrupting poll leads to another round, with the time still left; a time-out
    // or any other error ends the wait.
    if (n == 0 || errno != EINTR)
      return false;
  }
}

bool send_all(int fd, const uint8_t *data, size_t len, clock_type::time_point deadline)
{
  size_t done = 0;
  while (done < len) {
    if (!wait_ready(fd, POLLOUT, deadline))
      return false;
    // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error instead of a SIGPIPE for the
    // process; MSG_DONTWAIT keeps the call from blocking, so only wait_ready spends time against
    // the deadline.
    ssize_t n = send(fd, data + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A readiness that yields nothing or an interrupted call goes back to wait_ready, which still
    // counts against the same deadline.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly len bytes; false when the peer closes early, on error or at the deadline.
bool recv_all(int fd, uint8_t *data, size_t len, clock_type::time_point deadline)
{
  size_t done = 0;
  while (done < len) {
    if (!wait_ready(fd, POLLIN, deadline))
      return false;
    ssize_t n = recv(fd, data + done, len - done, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    // Zero means the peer closed before len bytes arrived, which fails the read just like an
    // error.
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

uint16_t get_le16(const uint8_t *p)
{
  // Low byte first: bytes 0x34 0x12 give 0x1234.
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int32_t get_le32(const uint8_t *p)
{
  // Assembled in uint32_t so the shift into the top byte stays defined; bytes FF FF FF FF give -1.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void put_le16(uint8_t *p, uint16_t v)
{
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put_le32(uint8_t *p, int32_t value)
{
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reply's value as answer text.
void decode_reply(const uint8_t *reply, char *answer)
{
  const uint8_t *payload = reply + VANT_LWM2M_PAYLOAD_OFFSET;
  uint16_t type = get_le16(reply);
  // The reply's own method field chooses the decoding, not the request's method; an unknown type
  // leaves answer as the caller zeroed it.
  switch (type) {
    case LWM2M_AT_CFG_LIFETIME: {
      int32_t lifetime = get_le32(payload);
      VANT_LOG(VANT_LOG_INFO, "[vant]receive Lifetime %d\n", lifetime);
      snprintf(answer, VANT_LWM2M_ANSWER_SIZE, "%d", lifetime);
      break;
    }
    case LWM2M_AT_CFG_OPER_SELECT:
    case LWM2M_AT_VZW_TEST_MODE: {
      uint16_t value = get_le16(payload);
      VANT_LOG(VANT_LOG_INFO, type == LWM2M_AT_CFG_OPER_SELECT
                                  ? "[vant]receive LWM2M_AT_CFG_OPER_SELECT %d\n"
                                  : "[vant]receive LWM2M_AT_VZW_TEST_MODE %d\n",
               value);
      // The 16-bit value is printed unsigned, so 0xFFFF reads 65535.
      snprintf(answer, VANT_LWM2M_ANSWER_SIZE, "%u", value);
      break;
    }
    case LWM2M_AT_CFG_BOOTSTRAP:
    case LWM2M_AT_CFG_GET_CALL_INFO:
    case LWM2M_AT_GET_LWM2M_STATE: {
      // The text need not be terminated in the record; the answer always is.
      size_t n = strnlen(reinterpret_cast<const char *>(payload), VANT_LWM2M_ANSWER_SIZE - 1);
      memcpy(answer, payload, n);
      answer[n] = 0;
      if (type == LWM2M_AT_CFG_BOOTSTRAP)  // may carry server credentials: never in the log
        VANT_LOG(VANT_LOG_INFO, "[vant]receive LWM2M_AT_CFG_BOOTSTRAP (%zu characters)\n", n);
      else if (type == LWM2M_AT_CFG_GET_CALL_INFO)
        VANT_LOG(VANT_LOG_INFO, "[vant]receive LWM2M_AT_CFG_GET_CALL_INFO %s\n", answer);
      else
        VANT_LOG(VANT_LOG_INFO, "[vant]receive LWM2M_AT_GET_LWM2M_STATE %s\n", answer);
      break;
    }
    default:
      VANT_LOG(VANT_LOG_ERR, "[vant]receive unknow message\n");
      break;
  }
}

// Parses a whole decimal int32; false for anything else (empty, trailing text, out of range).
bool parse_int32(const char *text, int32_t *out)
{
  errno = 0;
  char *end = nullptr;
  long v = strtol(text, &end, 10);
  // end == text rejects an empty or non-numeric text, *end rejects trailing characters such as a
  // closing quote, errno catches overflow of long, and the range check catches values that fit a
  // long but not an int32, such as 99999999999.
  if (end == text || *end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX)
    return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// Fills the set record's payload from the value text. 0; 3 a value the method cannot take.
int fill_set(int32_t method, const char *value, uint8_t *record)
{
  uint8_t *payload = record + VANT_LWM2M_PAYLOAD_OFFSET;
  // Byte 2 is the set flag; byte 3 and the rest of the payload keep the zeros of the caller's
  // initialisation.
  record[2] = 1;
  int32_t number = 0;
  switch (method) {
    case LWM2M_AT_CFG_LIFETIME:
      if (!parse_int32(value, &number)) {
        VANT_LOG(VANT_LOG_ERR, "Invalid lifetime.\n");
        return 3;
      }
      put_le32(payload, number);
      VANT_LOG(VANT_LOG_INFO, "gtlifetime:%d\n", number);
      return 0;
    case LWM2M_AT_CFG_OPER_SELECT:
    case LWM2M_AT_VZW_TEST_MODE:
      if (!parse_int32(value, &number)) {
        VANT_LOG(VANT_LOG_ERR, "Invalid value.\n");
        return 3;
      }
      // Truncated to the low 16 bits: 70000 goes out as 4464.
      put_le16(payload, static_cast<uint16_t>(number));  // the client takes 16 bits
      VANT_LOG(VANT_LOG_INFO, method == LWM2M_AT_CFG_OPER_SELECT ? "OPER:%d\n" : "vzw mode:%d\n",
               static_cast<uint16_t>(number));
      return 0;
    default: {  // bootstrap and the two command texts
      // A text of exactly VANT_LWM2M_TEXT_MAX characters is still accepted; the payload leaves
      // room for it and a terminating zero.
      size_t len = strlen(value);
      if (len > VANT_LWM2M_TEXT_MAX) {
        VANT_LOG(VANT_LOG_ERR, "value too long: %zu characters\n", len);
        return 3;
      }
      memcpy(payload, value, len);  // the zeroed record terminates it
      VANT_LOG(VANT_LOG_INFO, method == LWM2M_AT_CFG_BOOTSTRAP ? "BS: %zu characters\n"
                                                               : "command: %zu characters\n",
               len);
      return 0;
    }
  }
}

// Query: the client's answer as string 0x90033.
int run_query(vant_act_ctx *ctx, const uint8_t *record)
{
  // The response is built before the client is contacted, so a context that cannot hold it costs
  // no exchange.
  vant_act_rsp_msg *rsp = vant_device_new_rsp(ctx, 1);
  if (!rsp)
    return 1;
  // Zeroed so an unknown reply type gives an empty answer.
  char answer[VANT_LWM2M_ANSWER_SIZE] = {};
  if (vant_device_send_receive_lwm2m_ipc_data(record, answer) != 0)
    return 3;
  if (vant_add_act_data_ele_str(rsp, 0, E_DEVICE_LWM2M_METHOD, answer) != 0)
    return -1;
  return 0;
}

}  // namespace

int vant_device_send_receive_lwm2m_ipc_data(const uint8_t *request, char *answer)
{
  VANT_LOG(VANT_LOG_INFO, "[vant]vant_device_send_receive_lwm2m_ipc_data\n");
  if (!request)
    return 3;
  int timeout_ms = exchange_timeout_ms();
  // One deadline covers sending and receiving together, not each step separately.
  auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "[vant]create socket error\n");
    return 3;
  }
  // A listener whose backlog is full would hold a blocking connect: bound it too.
  timeval tv = {timeout_ms / 1000, 0};
  // Its result is not checked; the exchange goes on without this bound if it cannot be set.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // snprintf cuts the path to fit sun_path and always terminates it.
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", VANT_LWM2M_SOCKET_PATH);
  int rc = 0;
  if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    VANT_LOG(VANT_LOG_ERR, "[vant]socket connect error\n");
    rc = 3;
  } else if (!send_all(fd, request, VANT_LWM2M_RECORD_SIZE, deadline)) {
    VANT_LOG(VANT_LOG_ERR, "[vant]socket send error\n");
    rc = 3;
  } else if (answer) {
    VANT_LOG(VANT_LOG_INFO, "[vant]start receive\n");
    uint8_t reply[VANT_LWM2M_RECORD_SIZE] = {};
    if (!recv_all(fd, reply, sizeof reply, deadline)) {
      VANT_LOG(VANT_LOG_ERR, "[vant]no whole reply from the LwM2M client\n");
      rc = 3;
    } else {
      decode_reply(reply, answer);
    }
  }
  // Reached on every path once the socket exists, success or failure alike.
  close(fd);
  return rc;
}

int vant_device_act_lwm2m_config(vant_act_ctx *ctx)
{
  uint8_t record[VANT_LWM2M_RECORD_SIZE] = {};
  VANT_LOG(VANT_LOG_DEBUG, "Device SET/QUERY LwM2M config.\n");
  if (!ctx->req) {
    VANT_LOG(VANT_LOG_ERR, "parameter table is NULL!\n");
    return 3;
  }
  if (vant_get_act_data_ele_num(ctx->req) <= 0) {
    VANT_LOG(VANT_LOG_ERR, "INVALID param count!\n");
    return 3;
  }
  int32_t method = 0;
  if (vant_get_act_data_ele_int32(ctx->req, E_DEVICE_LWM2M_METHOD, &method) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Get param failed.\n");
    return 502;
  }
  // Only the low 16 bits go into the record, but the switch below uses the full int32, so 65536 or
  // -1 match no case.
  put_le16(record, static_cast<uint16_t>(method));

  int rc = 0;
  switch (method) {
    case LWM2M_AT_CFG_LIFETIME:
    case LWM2M_AT_CFG_BOOTSTRAP:
    case LWM2M_AT_CFG_OPER_SELECT:
    case LWM2M_AT_VZW_TEST_MODE:
    case LWM2M_AT_CMD_A:
    case LWM2M_AT_CMD_B: {
      const char *value = vant_get_act_data_ele_str(ctx->req, E_DEVICE_LWM2M_VALUE);
      // Bootstrap texts, the two command texts and the test-mode value are kept out of the log;
      // lifetime and operator values are logged.
      bool secret = method == LWM2M_AT_CFG_BOOTSTRAP || method >= LWM2M_AT_CMD_A;
      if (value && !secret)
        VANT_LOG(VANT_LOG_INFO, "lwm2m config value:%s\n", value);
      // Without a value the four settings become queries with the empty-payload record; the two
      // commands have nothing to query and are refused with 3.
      if (!value) {
        if (method == LWM2M_AT_CMD_A || method == LWM2M_AT_CMD_B)
          return 3;
        rc = run_query(ctx, record);
        break;
      }
      rc = fill_set(method, value, record);
      // The record goes out only when fill_set accepted the value; a failed exchange of a set is
      // reported as 3.
      if (rc == 0 && vant_device_send_receive_lwm2m_ipc_data(record, nullptr) != 0)
        rc = 3;
      break;
    }
    case LWM2M_AT_CFG_GET_CALL_INFO:
    case LWM2M_AT_GET_LWM2M_STATE:
      rc = run_query(ctx, record);
      break;
    // These methods return 0 without contacting the client.
    default:  // 4 to 9, above 13: nothing the client serves
      break;
  }
  // The method is logged only when the request succeeded.
  if (rc != 0)
    return rc;
  VANT_LOG(VANT_LOG_INFO, "lwm2m config method:%d\n", method);
  return 0;
}
