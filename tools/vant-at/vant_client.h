// Client side of the daemon's IPC socket, as the AT console and the tests speak it: IPC packages
// on the stream, AT frames inside the messages (a frame longer than one message continues in the
// next ones), answers, URCs and the other frame types coming back.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "vant_ipc_package.h"

#define VANT_CLIENT_SOCKET_NAME "/dev/socket/socket_server"

enum {
  VANT_CLIENT_FRAME_MAGIC = 0x432EAEF8,
  VANT_CLIENT_FRAME_HEADER_LEN = 16,
};

// Frame types (the header's type field).
enum vant_client_frame_type {
  VANT_FRAME_COMMAND = 0,      // client: AT command line with its NUL
  VANT_FRAME_RESULT = 1,       // daemon: answer text with its NUL; code is the result code
  VANT_FRAME_DATA_PROMPT = 2,  // daemon: enter data mode
  VANT_FRAME_DATA_ANSWER = 3,  // client: answer to a data-mode prompt
  VANT_FRAME_DATA = 4,         // client: data for a module in data mode
  VANT_FRAME_DATA_STATUS = 5,  // daemon
  VANT_FRAME_DATA_EXIT = 6,    // daemon
  VANT_FRAME_URC = 7,          // daemon: u32 value, u32 text length with NUL, text, NUL
  VANT_FRAME_OPEN = 8,         // client: register; value is the client's context word
  VANT_FRAME_OPEN_ACK = 9,     // daemon: the AT settings
  VANT_FRAME_DATA_ECHO = 10,   // daemon
  VANT_FRAME_NOT_AT = 0xFFFF,  // stands for a message that carries no AT frame
};

struct vant_client_frame {
  uint32_t magic;
  int16_t code;
  uint16_t type;
  uint32_t value;
  std::string payload;
  // Words of the IPC message that carried the frame's first byte.
  int32_t msg_type;
  uint32_t tx_number_id;
  uint32_t msg_value;
};

// The 16-byte header and the payload, little-endian.
std::string vant_client_frame_encode(uint16_t type, uint32_t value, const std::string &payload,
                                     int16_t code = 0);
// Whole text of a result or URC frame as counted, NUL bytes inside included and the closing NUL
// left out, or the raw payload of any other frame.
std::string vant_client_frame_text(const vant_client_frame &f);

// The little-endian words inside frames.
inline std::string u32le(uint32_t v)
{
  std::string s(4, '\0');
  for (int i = 0; i < 4; i++)
    s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
inline uint32_t u32_at(const std::string &s, size_t off)
{
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--)
    v = v << 8 | static_cast<uint8_t>(s[off + i]);
  return v;
}

// Joins the data of successive answer messages into frames.
class vant_frame_joiner {
 public:
  // Adds one message's data; whole frames can then be taken.
  void add(const vant_ipc_msg_package &hdr, const std::string &data);
  bool take(vant_client_frame *out);
  bool pending() const { return !buf_.empty(); }

 private:
  std::string buf_;
  vant_ipc_msg_package first_ = {};  // header of the message that began buf_
};

class vant_client {
 public:
  vant_client();
  ~vant_client();
  vant_client(const vant_client &) = delete;
  vant_client &operator=(const vant_client &) = delete;

  // Connects to the abstract name, retrying until limit_ms has passed. 0, or -errno.
  int connect_to(const char *name = VANT_CLIENT_SOCKET_NAME, int limit_ms = 0);
  void close_connection();
  int fd() const { return fd_; }

  // Writes whole packages of one message. 0, or -errno.
  int send_message(const std::string &data, int32_t msg_type, uint32_t tx_number_id, uint32_t value);
  // AT command frame (a line end is added when missing) in one type-0 message; tx and value are
  // the value word given. 0, or -errno.
  int send_command(const std::string &line, uint32_t value);
  int send_open(uint32_t value);
  // Any frame in one type-0 message whose tx and value words are msg_value. 0, or -errno.
  int send_frame(uint16_t type, uint32_t value, const std::string &payload, uint32_t msg_value);

  // Next frame from the daemon (a message that is no AT answer comes as a frame of type
  // VANT_FRAME_NOT_AT with that message's data as payload). 1 frame, 0 nothing within limit_ms (negative: wait
  // for ever), -1 stream ended or broken.
  int recv_frame(vant_client_frame *out, int limit_ms);
  // Waits for the result frame whose value is value; other frames go to on_other when given.
  int wait_result(uint32_t value, vant_client_frame *out, int limit_ms,
                  void (*on_other)(const vant_client_frame &, void *) = nullptr, void *user = nullptr);

 private:
  static void on_message(void *user, const vant_ipc_msg_package *hdr, const uint8_t *data, uint32_t len);

  int fd_ = -1;
  vant_ipc_joiner joiner_;
  vant_frame_joiner frames_;
  std::deque<vant_client_frame> ready_;
  bool broken_ = false;
};
