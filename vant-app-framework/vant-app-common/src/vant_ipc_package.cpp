/*
 * Turns messages into packages and back: each package is a 56-byte little-endian header followed
 * by at most 4096 message bytes. On the send side, vant_ipc_server_build_sock_data builds package
 * k and vant_ipc_server_send_msg writes it, and vant_ipc_server_send_sock_data repeats the pair
 * for every k. On the receive side, vant_ipc_joiner_feed fills head_buf to 56 bytes, decodes it
 * and checks it in accept_header, then copies frag_left fragment bytes into the growing data
 * buffer. finish_package reports the package and, when last is 1, the whole message, after which
 * end_message clears the message state. Any refusal resets the joiner, so the next byte must begin
 * a fresh package.
 */
#include "vant_ipc_package.h"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_log.h"

namespace {

// Read and written only through vant_ipc_get/set_max_total_length; joiners take their cap at init
// and check j->max_total_length instead. Relaxed order is enough because no other data is
// published along with the value.
std::atomic<uint32_t> g_max_total_length{VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH};

void put_u32(uint8_t *p, uint32_t v)
{
  // Least significant byte first, so the wire order is little-endian whatever the host order; 59
  // becomes 59, 0, 0, 0.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t get_u32(const uint8_t *p)
{
  // Each byte is widened before shifting; otherwise p[3] would be promoted to int and a value of
  // 128 or more shifted by 24 would overflow it.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Keeps a small buffer between messages so that short AT traffic does not allocate each time.
constexpr uint32_t kKeptCapacity = VANT_IPC_MAX_FRAGMENT + 1;

void end_message(vant_ipc_joiner *j)
{
  // Only message state is cleared; head_have and frag_left belong to the package and are cleared
  // by finish_package or vant_ipc_joiner_reset.
  j->in_message = false;
  j->data_len = 0;
  j->next_seq = 0;
  j->msg_total_length = 0;
  j->msg_header = vant_ipc_msg_package{};
  // A buffer of up to 4097 bytes is kept for reuse, with data_len back at 0. A 10000-byte message
  // grows past that and is freed here, while a 10-byte message keeps its 64-byte buffer.
  if (j->data_cap > kKeptCapacity) {
    free(j->data);
    j->data = nullptr;
    j->data_cap = 0;
  }
}

// Room for need bytes of message plus the trailing zero; grows geometrically up to the message's
// own size so that a total_length that lies costs only what actually arrives.
void reserve(vant_ipc_joiner *j, uint32_t need, uint32_t message_len)
{
  // The extra byte is for the trailing zero. The sum is done in 64 bits so a need near UINT32_MAX
  // cannot wrap.
  uint64_t want = static_cast<uint64_t>(need) + 1;
  if (want <= j->data_cap)
    return;
  // Traced for a 10000-byte message: first need 4096 gives cap 4097; need 8192 gives max(8193,
  // min(8194, 10001)) = 8194; need 10000 gives max(10001, min(16388, 10001)) = 10001.
  uint64_t cap = std::max<uint64_t>(want, std::min<uint64_t>(2ull * j->data_cap, message_len + 1ull));
  // The floor of 64 gives tiny and empty messages a usable buffer; reserve(j, 0, 0) from
  // finish_package ends up here.
  cap = std::max<uint64_t>(cap, 64);
  auto *p = static_cast<uint8_t *>(realloc(j->data, cap));
  VANT_CHECK_ALLOC(p);
  j->data = p;
  // The narrowing fits because accept_header keeps need at or below message_len, so cap never
  // exceeds max(message_len + 1, 64).
  j->data_cap = static_cast<uint32_t>(cap);
}

// Checks a whole package header against the rules and the message in assembly; on success the
// package's fragment is expected next.
int accept_header(vant_ipc_joiner *j)
{
  const vant_ipc_sock_package &p = j->pkg;
  if (p.head != VANT_IPC_SOCK_HEAD) {
    VANT_LOG(VANT_LOG_ERR, "sock head error:%08x\n", p.head);
    return VANT_IPC_JOIN_BAD_HEAD;
  }
  if (p.sock_len < VANT_IPC_SOCK_HEADER_LEN || p.sock_len > VANT_IPC_MAX_PACKAGE) {
    VANT_LOG(VANT_LOG_ERR, "sock_len out of range:%u\n", p.sock_len);
    return VANT_IPC_JOIN_BAD_SOCK_LEN;
  }
  if (!j->in_message) {
    if (p.seq_id != 0) {
      VANT_LOG(VANT_LOG_ERR, "message does not begin with seq_id 0:%u\n", p.seq_id);
      return VANT_IPC_JOIN_BAD_SEQ;
    }
    // Below 56, the subtraction that computes message_len further down would wrap.
    if (p.total_length < VANT_IPC_SOCK_HEADER_LEN) {
      VANT_LOG(VANT_LOG_ERR, "total_length too small:%u\n", p.total_length);
      return VANT_IPC_JOIN_BAD_TOTAL;
    }
    // The cap is checked on the first package only; later packages must repeat the same
    // total_length, so the cap holds for the whole message.
    if (p.total_length > j->max_total_length) {
      VANT_LOG(VANT_LOG_ERR, "total_length too large:%u, max:%u\n", p.total_length, j->max_total_length);
      return VANT_IPC_JOIN_TOO_LONG;
    }
  } else {
    // Indications number every package 0; any other message counts its packages up.
    bool in_order = p.seq_id == j->next_seq ||
                    (p.seq_id == 0 && j->msg_header.msg_type == VANT_IPC_MSG_IND);
    if (!in_order) {
      VANT_LOG(VANT_LOG_ERR, "package out of order, seq_id:%u, expected:%u\n", p.seq_id, j->next_seq);
      return VANT_IPC_JOIN_BAD_SEQ;
    }
    if (p.total_length != j->msg_total_length) {
      VANT_LOG(VANT_LOG_ERR, "total_length changed within a message:%u, was:%u\n", p.total_length,
               j->msg_total_length);
      return VANT_IPC_JOIN_BAD_TOTAL;
    }
  }

  // Neither subtraction can wrap, because sock_len and total_length were both checked to be at
  // least 56.
  uint32_t message_len = p.total_length - VANT_IPC_SOCK_HEADER_LEN;
  uint32_t frag = p.sock_len - VANT_IPC_SOCK_HEADER_LEN;
  uint32_t have = j->in_message ? j->data_len : 0;
  // Written as message_len - have so that have + frag cannot overflow; have never exceeds
  // message_len. For a 5000-byte message, 4096 then 904 passes, but a last fragment of 844 leaves
  // 4940 and is refused.
  if (frag > message_len - have || (p.last == 1 && have + frag != message_len)) {
    VANT_LOG(VANT_LOG_ERR, "fragments do not add up to the message, have:%u, fragment:%u, length:%u\n",
             have, frag, message_len);
    return VANT_IPC_JOIN_BAD_LENGTH;
  }

  if (!j->in_message) {
    j->in_message = true;
    j->msg_total_length = p.total_length;
    j->msg_header = p.msg_header;
    // The joined header reports 24 plus the whole message rather than one fragment: total 5056
    // gives 5024, that is 24 + 5000.
    j->msg_header.msg_length = p.total_length - VANT_IPC_MSG_HEADER_OFFSET;
    // Whatever data_ptr the peer sent is dropped.
    j->msg_header.data_ptr = 0;
    j->data_len = 0;
    j->next_seq = 0;
  }
  // Indications always arrive with seq 0, so for them next_seq stays 1; other messages expect k +
  // 1 next.
  j->next_seq = p.seq_id + 1;
  j->frag_left = frag;
  // An empty fragment needs no room now; finish_package allocates for the terminator if the buffer
  // is still null.
  if (frag > 0)
    reserve(j, j->data_len + frag, message_len);
  return VANT_IPC_JOIN_OK;
}

void finish_package(vant_ipc_joiner *j, const vant_ipc_join_ops *ops, void *user)
{
  // Resetting head_have makes the next fed byte start a new package header.
  j->head_have = 0;
  if (ops && ops->package)
    ops->package(user, &j->pkg);
  if (j->pkg.last != 1)
    return;
  // An empty first message reaches this point with no buffer at all.
  if (!j->data)
    reserve(j, 0, 0);
  // In range because reserve always leaves data_cap at least data_len + 1.
  j->data[j->data_len] = 0;
  if (ops && ops->message)
    ops->message(user, &j->msg_header, j->data, j->data_len);
  // The buffer is cleared only after the message callback returns, so the pointers it was given
  // stay valid for the whole call.
  end_message(j);
}

}  // namespace

void vant_ipc_msg_package_encode(const vant_ipc_msg_package *msg, uint8_t out[VANT_IPC_MSG_HEADER_LEN])
{
  put_u32(out + 0, static_cast<uint32_t>(msg->msg_type));
  put_u32(out + 4, msg->msg_length);
  put_u32(out + 8, msg->reserved);
  put_u32(out + 12, msg->tx_number_id);
  put_u32(out + 16, msg->value);
  put_u32(out + 20, msg->data_ptr);
}

void vant_ipc_msg_package_decode(const uint8_t in[VANT_IPC_MSG_HEADER_LEN], vant_ipc_msg_package *msg)
{
  msg->msg_type = static_cast<int32_t>(get_u32(in + 0));
  msg->msg_length = get_u32(in + 4);
  msg->reserved = get_u32(in + 8);
  msg->tx_number_id = get_u32(in + 12);
  msg->value = get_u32(in + 16);
  msg->data_ptr = get_u32(in + 20);
}

void vant_ipc_sock_package_encode(const vant_ipc_sock_package *pkg, uint8_t out[VANT_IPC_SOCK_HEADER_LEN])
{
  // Fixed layout: words at 0 through 20, last at 24, reserved1 at 25 to 27, value at 28, and the
  // message header at 32 to 55.
  put_u32(out + 0, pkg->head);
  put_u32(out + 4, pkg->total_length);
  put_u32(out + 8, pkg->sock_len);
  put_u32(out + 12, pkg->reserved0);
  put_u32(out + 16, pkg->tx_number_id);
  put_u32(out + 20, pkg->seq_id);
  out[24] = pkg->last;
  memcpy(out + 25, pkg->reserved1, sizeof pkg->reserved1);
  put_u32(out + 28, pkg->value);
  vant_ipc_msg_package_encode(&pkg->msg_header, out + VANT_IPC_MSG_HEADER_OFFSET);
}

void vant_ipc_sock_package_decode(const uint8_t in[VANT_IPC_SOCK_HEADER_LEN], vant_ipc_sock_package *pkg)
{
  pkg->head = get_u32(in + 0);
  pkg->total_length = get_u32(in + 4);
  pkg->sock_len = get_u32(in + 8);
  pkg->reserved0 = get_u32(in + 12);
  pkg->tx_number_id = get_u32(in + 16);
  pkg->seq_id = get_u32(in + 20);
  pkg->last = in[24];
  memcpy(pkg->reserved1, in + 25, sizeof pkg->reserved1);
  pkg->value = get_u32(in + 28);
  vant_ipc_msg_package_decode(in + VANT_IPC_MSG_HEADER_OFFSET, &pkg->msg_header);
}

uint32_t vant_ipc_package_count(uint32_t len)
{
  // len 4096 gives 1 and 4097 gives 2. The form (len - 1) / 4096 + 1 avoids the overflow of len +
  // 4095, and an empty message still needs one package to carry its header.
  return len == 0 ? 1 : (len - 1) / VANT_IPC_MAX_FRAGMENT + 1;
}

int vant_ipc_server_build_sock_data(const void *msg, uint32_t len, int32_t msg_type,
                                    uint32_t tx_number_id, uint32_t value, uint32_t k, uint8_t *out,
                                    size_t out_size)
{
  // This bound keeps total_length = len + 56 from wrapping.
  if (!out || (!msg && len > 0) || len > UINT32_MAX - VANT_IPC_SOCK_HEADER_LEN)
    return -1;
  uint32_t count = vant_ipc_package_count(len);
  if (k >= count)
    return -1;
  // Since k < count, offset is below len, or 0 for an empty message, and cannot overflow.
  uint32_t offset = k * static_cast<uint32_t>(VANT_IPC_MAX_FRAGMENT);
  // len 9000 with k 2 gives offset 8192 and frag 808, so sock_len is 864.
  uint32_t frag = std::min<uint32_t>(VANT_IPC_MAX_FRAGMENT, len - offset);
  if (out_size < VANT_IPC_SOCK_HEADER_LEN + static_cast<size_t>(frag))
    return -1;

  if (msg_type == VANT_IPC_MSG_IND) {
    tx_number_id = 0;
    value = 0;
  }
  vant_ipc_sock_package pkg{};
  pkg.head = VANT_IPC_SOCK_HEAD;
  pkg.total_length = len + VANT_IPC_SOCK_HEADER_LEN;
  pkg.sock_len = frag + VANT_IPC_SOCK_HEADER_LEN;
  pkg.tx_number_id = tx_number_id;
  pkg.seq_id = msg_type == VANT_IPC_MSG_IND ? 0 : k;
  pkg.last = k + 1 == count ? 1 : 0;
  pkg.value = value;
  pkg.msg_header.msg_type = msg_type;
  // Per package, msg_length counts only this fragment; the joiner rewrites it for the whole
  // message.
  pkg.msg_header.msg_length = frag + VANT_IPC_MSG_HEADER_LEN;
  pkg.msg_header.tx_number_id = tx_number_id;
  pkg.msg_header.value = value;
  // The sender's own buffer address means nothing to the peer and is not handed out.
  pkg.msg_header.data_ptr = 0;
  vant_ipc_sock_package_encode(&pkg, out);
  if (frag > 0)
    memcpy(out + VANT_IPC_SOCK_HEADER_LEN, static_cast<const uint8_t *>(msg) + offset, frag);
  // The value fits an int because sock_len is at most 4152.
  return static_cast<int>(pkg.sock_len);
}

int vant_ipc_server_send_msg(int fd, const uint8_t *pkg, uint32_t len)
{
  // A signal or a full socket buffer may cut a send short; the rest must follow or the peer loses
  // its place in the stream.
  uint32_t done = 0;
  while (done < len) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of SIGPIPE, which by default
    // ends the process.
    ssize_t n = send(fd, pkg + done, len - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    // A return of 0 is counted as a failure, so the loop cannot spin without making progress.
    if (n <= 0) {
      VANT_LOG(VANT_LOG_ERR, "send_async_msg_to_client failed:%d\n", n < 0 ? errno : 0);
      return -1;
    }
    done += static_cast<uint32_t>(n);
  }
  return 0;
}

int vant_ipc_server_send_sock_data(int fd, const void *msg, uint32_t len, int32_t msg_type,
                                   uint32_t tx_number_id, uint32_t value)
{
  // VANT_IPC_MAX_PACKAGE bytes are enough for any package k of any message.
  uint8_t pkg[VANT_IPC_MAX_PACKAGE];
  if (!msg && len > 0)
    return -1;
  int rc = 0;
  uint32_t count = vant_ipc_package_count(len);
  for (uint32_t k = 0; k < count; k++) {
    int n = vant_ipc_server_build_sock_data(msg, len, msg_type, tx_number_id, value, k, pkg, sizeof pkg);
    if (n < 0 || vant_ipc_server_send_msg(fd, pkg, static_cast<uint32_t>(n)) != 0) {
      VANT_LOG(VANT_LOG_ERR, "server_send_msg return failed\n");
      // Once any package fails, rc stays -1, but the remaining packages are still attempted.
      rc = -1;
    }
  }
  return rc;
}

int vant_get_thread_cmd_info(int32_t msg_type, int *cmd_type, int *dest_module)
{
  int type = -1, dest = -1;
  switch (msg_type) {
    case VANT_IPC_MSG_AT_REQ:
      type = 0;
      dest = 2;
      break;
    case VANT_IPC_MSG_TARGET2_REQ:
      type = 4;
      dest = 3;
      break;
    default:
      VANT_LOG(VANT_LOG_ERR, "invalid IPC msg type type: %d\n", msg_type);
      return -1;
  }
  // The type is checked first, so an unknown type fails with its log line even when the pointers
  // are valid, and the outputs are written only on success.
  if (!cmd_type || !dest_module)
    return -1;
  *cmd_type = type;
  *dest_module = dest;
  return 0;
}

int vant_ipc_client_type_from_msg_type(int32_t msg_type)
{
  switch (msg_type) {
    case VANT_IPC_MSG_AT_REQ:
    // Both the request and the hello message mark an AT client.
    case VANT_IPC_MSG_AT_HELLO:
      return VANT_IPC_CLIENT_AT;
    case VANT_IPC_MSG_TYPE1_HELLO:
      return VANT_IPC_CLIENT_TYPE1;
    case VANT_IPC_MSG_TARGET2_REQ:
      return VANT_IPC_CLIENT_TARGET2;
    default:
      VANT_LOG(VANT_LOG_ERR, "client_type invalid\n");
      return VANT_IPC_CLIENT_UNKNOWN;
  }
}

void vant_ipc_set_max_total_length(uint32_t max_total_length)
{
  // Zero is not a usable cap, so it selects the default.
  g_max_total_length.store(max_total_length ? max_total_length : VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH,
                           std::memory_order_relaxed);
}

uint32_t vant_ipc_get_max_total_length(void)
{
  return g_max_total_length.load(std::memory_order_relaxed);
}

void vant_ipc_joiner_init(vant_ipc_joiner *j, uint32_t max_total_length)
{
  *j = vant_ipc_joiner{};
  j->max_total_length = max_total_length;
}

void vant_ipc_joiner_reset(vant_ipc_joiner *j)
{
  j->head_have = 0;
  j->frag_left = 0;
  // Clears the partial header and fragment as well as the message; end_message alone would leave
  // the package state in place.
  end_message(j);
}

void vant_ipc_joiner_release(vant_ipc_joiner *j)
{
  // Frees the buffer whatever its size, unlike end_message, then reinitialises with the same cap
  // so the joiner can be fed again.
  free(j->data);
  vant_ipc_joiner_init(j, j->max_total_length);
}

int vant_ipc_joiner_pending(const vant_ipc_joiner *j)
{
  return j->head_have > 0 || j->in_message;
}

int vant_ipc_joiner_feed(vant_ipc_joiner *j, const void *bytes, size_t len,
                         const vant_ipc_join_ops *ops, void *user)
{
  const auto *p = static_cast<const uint8_t *>(bytes);
  // A null pointer with bytes claimed is taken as nothing to feed.
  if (!p && len > 0)
    return VANT_IPC_JOIN_OK;
  while (len > 0) {
    if (j->head_have < VANT_IPC_SOCK_HEADER_LEN) {
      size_t n = std::min<size_t>(len, VANT_IPC_SOCK_HEADER_LEN - j->head_have);
      memcpy(j->head_buf + j->head_have, p, n);
      j->head_have += static_cast<uint32_t>(n);
      p += n;
      len -= n;
      // The header is still incomplete; wait for the next feed.
      if (j->head_have < VANT_IPC_SOCK_HEADER_LEN)
        break;
      vant_ipc_sock_package_decode(j->head_buf, &j->pkg);
      int rc = accept_header(j);
      if (rc != VANT_IPC_JOIN_OK) {
        // Reset before returning, so the bytes left in this call are dropped and the next feed
        // must start a package.
        vant_ipc_joiner_reset(j);
        return rc;
      }
      // A package with an empty fragment is complete as soon as its header is.
      if (j->frag_left == 0)
        finish_package(j, ops, user);
      continue;
    }
    size_t n = std::min<size_t>(len, j->frag_left);
    // There is room because accept_header reserved data_len + frag bytes plus the terminator.
    memcpy(j->data + j->data_len, p, n);
    j->data_len += static_cast<uint32_t>(n);
    j->frag_left -= static_cast<uint32_t>(n);
    p += n;
    len -= n;
    if (j->frag_left == 0)
      finish_package(j, ops, user);
  }
  return VANT_IPC_JOIN_OK;
}
