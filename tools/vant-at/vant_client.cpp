/*
 * Client side of the daemon's socket: frames (a little-endian header of magic, code, type, payload
 * length and value, then the payload) are encoded and cut into IPC packages on send, and on
 * receive the IPC joiner yields messages whose bytes a frame joiner rebuilds into frames, queued
 * until recv_frame hands them out one at a time. connect_to must come first; close_connection
 * drops every buffer, so nothing read on one connection reaches the next.
 */
#include "vant_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace {

void put_u32(std::string &s, uint32_t v)
{
  for (int i = 0; i < 4; i++)
    s.push_back(static_cast<char>(v >> (8 * i)));
}

uint32_t get_u32(const std::string &s, size_t off)
{
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--)
    v = v << 8 | static_cast<uint8_t>(s[off + static_cast<size_t>(i)]);
  return v;
}

int64_t now_ms()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::string vant_client_frame_encode(uint16_t type, uint32_t value, const std::string &payload, int16_t code)
{
  std::string f;
  f.reserve(VANT_CLIENT_FRAME_HEADER_LEN + payload.size());
  put_u32(f, VANT_CLIENT_FRAME_MAGIC);
  f.push_back(static_cast<char>(code & 0xFF));
  f.push_back(static_cast<char>((code >> 8) & 0xFF));
  f.push_back(static_cast<char>(type & 0xFF));
  f.push_back(static_cast<char>(type >> 8));
  put_u32(f, static_cast<uint32_t>(payload.size()));
  put_u32(f, value);
  f += payload;
  return f;
}

std::string vant_client_frame_text(const vant_client_frame &f)
{
  const std::string &p = f.payload;
  if (f.type != VANT_FRAME_RESULT && f.type != VANT_FRAME_URC)
    return p;
  std::string text = p;
  if (f.type == VANT_FRAME_URC) {
    if (p.size() < 8)
      return "";
    // The URC's own length counts its text and the NUL after it.
    uint32_t len = get_u32(p, 4);
    // The length must leave room within the payload: with "\x02\0\0\0\x03\0\0\0A\0\0x", len 3 fits
    // the 4 bytes after offset 8 and the text is "A\0", whose inner NUL stays.
    if (len >= 1 && len <= p.size() - 8)
      return p.substr(8, len - 1);
    text = p.substr(8);
  }
  // Counted text: a NUL inside is a character ("@" under the GSM set); only the closing one goes.
  if (!text.empty() && text.back() == '\0')
    text.pop_back();
  return text;
}

void vant_frame_joiner::add(const vant_ipc_msg_package &hdr, const std::string &data)
{
  // A frame keeps the IPC header of the message that started it, even when its bytes span later
  // messages.
  if (buf_.empty())
    first_ = hdr;
  buf_ += data;
}

bool vant_frame_joiner::take(vant_client_frame *out)
{
  if (buf_.size() < VANT_CLIENT_FRAME_HEADER_LEN)
    return false;
  // A frame is taken only once its header and all len payload bytes are in; until then buf_ grows
  // with each add.
  uint32_t len = get_u32(buf_, 8);
  if (buf_.size() - VANT_CLIENT_FRAME_HEADER_LEN < len)
    return false;
  out->magic = get_u32(buf_, 0);
  out->code = static_cast<int16_t>(static_cast<uint8_t>(buf_[4]) | static_cast<uint8_t>(buf_[5]) << 8);
  out->type = static_cast<uint16_t>(static_cast<uint8_t>(buf_[6]) | static_cast<uint8_t>(buf_[7]) << 8);
  out->value = get_u32(buf_, 12);
  out->payload = buf_.substr(VANT_CLIENT_FRAME_HEADER_LEN, len);
  out->msg_type = first_.msg_type;
  out->tx_number_id = first_.tx_number_id;
  out->msg_value = first_.value;
  // Bytes past this frame stay, so one message may give several frames and a frame may start
  // mid-message.
  buf_.erase(0, VANT_CLIENT_FRAME_HEADER_LEN + static_cast<size_t>(len));
  return true;
}

vant_client::vant_client()
{
  vant_ipc_joiner_init(&joiner_, 64u << 20);
}

vant_client::~vant_client()
{
  close_connection();
  vant_ipc_joiner_release(&joiner_);
}

int vant_client::connect_to(const char *name, int limit_ms)
{
  close_connection();
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  // The name goes at sun_path + 1 behind a zero first byte, the abstract namespace; the address
  // length counts no trailing NUL, and a longer name is cut to fit.
  size_t n = strnlen(name, sizeof addr.sun_path - 1);
  memcpy(addr.sun_path + 1, name, n);
  auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  int64_t end = now_ms() + limit_ms;
  // Tries again every 20 ms until limit_ms has passed, so a daemon that starts late is still
  // reached; the last connect error comes back as a negative errno.
  for (;;) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return -errno;
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
      fd_ = fd;
      broken_ = false;
      return 0;
    }
    int err = errno;
    close(fd);
    if (now_ms() >= end)
      return -err;
    usleep(20000);
  }
}

void vant_client::close_connection()
{
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  vant_ipc_joiner_reset(&joiner_);
  frames_ = vant_frame_joiner();
  ready_.clear();
}

int vant_client::send_message(const std::string &data, int32_t msg_type, uint32_t tx_number_id, uint32_t value)
{
  if (fd_ < 0)
    return -ENOTCONN;
  // Packages go out in batches: one write per package would make the daemon wake for every 4 KiB.
  constexpr size_t kBatch = 16 * VANT_IPC_MAX_PACKAGE;
  auto len = static_cast<uint32_t>(data.size());
  uint32_t count = vant_ipc_package_count(len);
  std::string out;
  out.reserve(std::min<size_t>(kBatch, size_t{count} * VANT_IPC_MAX_PACKAGE));
  for (uint32_t k = 0; k < count; k++) {
    uint8_t pkg[VANT_IPC_MAX_PACKAGE];
    int n = vant_ipc_server_build_sock_data(data.data(), len, msg_type, tx_number_id, value, k, pkg, sizeof pkg);
    if (n < 0)
      return -EINVAL;
    out.append(reinterpret_cast<const char *>(pkg), static_cast<size_t>(n));
    // Packages gather until one more might overflow kBatch or this is the last; then the batch is
    // written whole, looping over partial sends.
    if (out.size() + VANT_IPC_MAX_PACKAGE <= kBatch && k + 1 < count)
      continue;
    for (size_t done = 0; done < out.size();) {
      // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
      ssize_t w = send(fd_, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0)
        return -errno;
      done += static_cast<size_t>(w);
    }
    out.clear();
  }
  return 0;
}

int vant_client::send_command(const std::string &line, uint32_t value)
{
  std::string text = line;
  // A CR ends the line unless it already ends in CR or LF, and a NUL closes the text: "AT" goes
  // out as "AT\r\0".
  if (text.empty() || (text.back() != '\r' && text.back() != '\n'))
    text += '\r';
  text.push_back('\0');
  return send_message(vant_client_frame_encode(VANT_FRAME_COMMAND, value, text), VANT_IPC_MSG_AT_REQ, value,
                      value);
}

int vant_client::send_open(uint32_t value)
{
  return send_frame(VANT_FRAME_OPEN, value, "", value);
}

int vant_client::send_frame(uint16_t type, uint32_t value, const std::string &payload, uint32_t msg_value)
{
  return send_message(vant_client_frame_encode(type, value, payload), VANT_IPC_MSG_AT_REQ, msg_value, msg_value);
}

void vant_client::on_message(void *user, const vant_ipc_msg_package *hdr, const uint8_t *data, uint32_t len)
{
  auto *self = static_cast<vant_client *>(user);
  std::string bytes(reinterpret_cast<const char *>(data), len);
  // Messages of other types skip the frame joiner; each becomes one NOT_AT frame holding its bytes
  // whole.
  if (hdr->msg_type != VANT_IPC_MSG_RSP) {
    vant_client_frame f = {};
    f.type = VANT_FRAME_NOT_AT;
    f.payload = bytes;
    f.msg_type = hdr->msg_type;
    f.tx_number_id = hdr->tx_number_id;
    f.msg_value = hdr->value;
    self->ready_.push_back(f);
    return;
  }
  // One response message can complete zero, one or several frames; each goes to ready_ in order.
  self->frames_.add(*hdr, bytes);
  vant_client_frame f;
  while (self->frames_.take(&f))
    self->ready_.push_back(f);
}

int vant_client::recv_frame(vant_client_frame *out, int limit_ms)
{
  static const vant_ipc_join_ops ops = {nullptr, on_message};
  // A limit below zero waits without end; zero polls once without blocking, which is how the
  // console reads after its own poll.
  int64_t end = now_ms() + (limit_ms < 0 ? 0 : limit_ms);
  while (ready_.empty()) {
    if (broken_ || fd_ < 0)
      return -1;
    int wait = -1;
    if (limit_ms >= 0) {
      int64_t left = end - now_ms();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd p = {fd_, POLLIN, 0};
    int rc = poll(&p, 1, wait);
    if (rc < 0 && errno == EINTR)
      continue;
    if (rc == 0)
      return 0;
    char buf[16384];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR)
      continue;
    // On a read error, a closed peer or a join failure the connection is marked broken, yet frames
    // already queued still come out first; -1 follows only once ready_ is empty.
    if (n <= 0 || vant_ipc_joiner_feed(&joiner_, buf, static_cast<size_t>(n), &ops, this) != VANT_IPC_JOIN_OK) {
      broken_ = true;
      if (ready_.empty())
        return -1;
    }
  }
  *out = ready_.front();
  ready_.pop_front();
  return 1;
}

int vant_client::wait_result(uint32_t value, vant_client_frame *out, int limit_ms,
                             void (*on_other)(const vant_client_frame &, void *), void *user)
{
  int64_t end = now_ms() + limit_ms;
  for (;;) {
    // The budget covers all frames read while waiting, not each one; other frames go to on_other
    // and the wait goes on.
    int left = limit_ms < 0 ? -1 : static_cast<int>(end - now_ms());
    if (limit_ms >= 0 && left <= 0)
      return 0;
    int rc = recv_frame(out, left);
    if (rc <= 0)
      return rc;
    if (out->type == VANT_FRAME_RESULT && out->value == value)
      return 1;
    if (on_other)
      on_other(*out, user);
  }
}
