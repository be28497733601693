// Wire format of the IPC socket: every message travels as one or more packages, a 56-byte package
// header followed by at most 4096 bytes of the message. The last 24 bytes of the package header
// are the message header. All words are 32-bit little-endian.
//
// Sending: vant_ipc_server_build_sock_data builds package k of a message; vant_ipc_server_send_msg
// writes one package; vant_ipc_server_send_sock_data does both for a whole message.
// Receiving: a vant_ipc_joiner per connection takes whatever bytes arrived and hands back each
// whole package and each whole message; it refuses streams that break the format.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
  VANT_IPC_SOCK_HEAD = 0x7061636B,  // "kcap" on the wire
  VANT_IPC_SOCK_HEADER_LEN = 56,
  VANT_IPC_MSG_HEADER_LEN = 24,
  VANT_IPC_MAX_FRAGMENT = 4096,
  VANT_IPC_MAX_PACKAGE = VANT_IPC_SOCK_HEADER_LEN + VANT_IPC_MAX_FRAGMENT,  // 4152
  // Offset of the message header inside the package header.
  VANT_IPC_MSG_HEADER_OFFSET = VANT_IPC_SOCK_HEADER_LEN - VANT_IPC_MSG_HEADER_LEN,  // 32
};

// Largest total_length (message length + 56) a joiner accepts unless told otherwise.
constexpr uint32_t VANT_IPC_DEFAULT_MAX_TOTAL_LENGTH = 1u << 20;

// Message types (msg_type).
enum vant_ipc_msg_type {
  VANT_IPC_MSG_INVALID = -1,
  VANT_IPC_MSG_AT_REQ = 0,        // client: request for the AT module
  VANT_IPC_MSG_AT_HELLO = 1,      // client: first message makes it an AT client; never delivered
  VANT_IPC_MSG_RSP = 2,           // daemon: answer to an AT request
  VANT_IPC_MSG_IND = 3,           // daemon: indication
  VANT_IPC_MSG_TYPE1_HELLO = 4,   // client: first message sets client type 1; never delivered
  VANT_IPC_MSG_TYPE1_RSP = 5,     // daemon: answer of command type 3
  VANT_IPC_MSG_TARGET2_REQ = 7,   // client: request for the second client target (module 3)
  VANT_IPC_MSG_TARGET2_RSP = 8,   // daemon: answer of command type 4
};

// Client types, set from the msg_type of a connection's first package.
enum vant_ipc_client_type {
  VANT_IPC_CLIENT_UNKNOWN = -1,
  VANT_IPC_CLIENT_AT = 0,
  VANT_IPC_CLIENT_TYPE1 = 1,
  VANT_IPC_CLIENT_TARGET2 = 2,
};

// Message header (24 bytes on the wire).
struct vant_ipc_msg_package {
  int32_t msg_type;
  uint32_t msg_length;  // package: 24 + fragment length; joined message: 24 + message length
  uint32_t reserved;
  uint32_t tx_number_id;
  uint32_t value;
  uint32_t data_ptr;    // meaningless on the wire; we send 0 and ignore what we receive
};

// Package header (56 bytes on the wire), followed by the fragment.
struct vant_ipc_sock_package {
  uint32_t head;          // VANT_IPC_SOCK_HEAD
  uint32_t total_length;  // message length + 56, the same in every package of a message
  uint32_t sock_len;      // 56 + fragment length
  uint32_t reserved0;
  uint32_t tx_number_id;
  uint32_t seq_id;        // fragment index, 0 for the first
  uint8_t last;           // 1 in the last package of a message
  uint8_t reserved1[3];
  uint32_t value;
  vant_ipc_msg_package msg_header;
};

// Byte-exact conversion of the headers; decode reads exactly the header's size from in.
void vant_ipc_msg_package_encode(const vant_ipc_msg_package *msg, uint8_t out[VANT_IPC_MSG_HEADER_LEN]);
void vant_ipc_msg_package_decode(const uint8_t in[VANT_IPC_MSG_HEADER_LEN], vant_ipc_msg_package *msg);
void vant_ipc_sock_package_encode(const vant_ipc_sock_package *pkg, uint8_t out[VANT_IPC_SOCK_HEADER_LEN]);
void vant_ipc_sock_package_decode(const uint8_t in[VANT_IPC_SOCK_HEADER_LEN], vant_ipc_sock_package *pkg);

// Number of packages of a message of len bytes: ceil(len / 4096), and 1 for an empty message.
uint32_t vant_ipc_package_count(uint32_t len);

// Builds package k of the message msg (len bytes) into out (out_size bytes, VANT_IPC_MAX_PACKAGE
// is always enough). Indications (VANT_IPC_MSG_IND) carry tx_number_id, value and seq_id 0.
// Returns the package length (56 to 4152), or -1 for k past the last package, a message too long
// for total_length, a missing message or a buffer too small.
int vant_ipc_server_build_sock_data(const void *msg, uint32_t len, int32_t msg_type,
                                    uint32_t tx_number_id, uint32_t value, uint32_t k, uint8_t *out,
                                    size_t out_size);

// Writes one whole package to fd (all of it, also after a short write). 0, or -1 when the socket
// refuses it ("send_async_msg_to_client failed:%d\n" with errno).
int vant_ipc_server_send_msg(int fd, const uint8_t *pkg, uint32_t len);

// Cuts the message into packages and writes them in order. A package that cannot be written is
// logged and the next one is tried all the same. 0 when every package went out, else -1.
int vant_ipc_server_send_sock_data(int fd, const void *msg, uint32_t len, int32_t msg_type,
                                   uint32_t tx_number_id, uint32_t value);

// Maps the msg_type of a received message to the command type and destination module it is
// delivered as: 0 -> command type 0 to module 2, 7 -> command type 4 to module 3. 0 on success,
// -1 for any other type ("invalid IPC msg type type: %d\n").
int vant_get_thread_cmd_info(int32_t msg_type, int *cmd_type, int *dest_module);

// Client type chosen by the msg_type of a connection's first package (VANT_IPC_CLIENT_UNKNOWN and
// "client_type invalid\n" for any type other than 0, 1, 4, 7).
int vant_ipc_client_type_from_msg_type(int32_t msg_type);

// Process-wide cap on total_length for joiners created afterwards; 0 restores the default.
void vant_ipc_set_max_total_length(uint32_t max_total_length);
uint32_t vant_ipc_get_max_total_length(void);

// Why a joiner refused the stream.
enum vant_ipc_join_error {
  VANT_IPC_JOIN_OK = 0,
  VANT_IPC_JOIN_BAD_HEAD = -1,      // head is not VANT_IPC_SOCK_HEAD
  VANT_IPC_JOIN_BAD_SOCK_LEN = -2,  // sock_len below 56 or above 4152
  VANT_IPC_JOIN_BAD_TOTAL = -3,     // total_length below 56, or not that of the message in assembly
  VANT_IPC_JOIN_TOO_LONG = -4,      // total_length above the cap
  VANT_IPC_JOIN_BAD_SEQ = -5,       // a message not starting at seq_id 0, or a package out of order
  VANT_IPC_JOIN_BAD_LENGTH = -6,    // fragments add up to more or less than the message length
};

// What the owner of a joiner is told. Both are optional; the pointers are valid during the call,
// which must not feed, reset or release the same joiner.
struct vant_ipc_join_ops {
  // A whole package arrived (for instance to learn the client type from the first one).
  void (*package)(void *user, const vant_ipc_sock_package *pkg);
  // A whole message: its header (msg_length = 24 + len, tx_number_id and value of its first
  // package, data_ptr 0) and its len data bytes, followed by one zero byte.
  void (*message)(void *user, const vant_ipc_msg_package *hdr, const uint8_t *data, uint32_t len);
};

// Incremental package joiner, one per connection. Its fields are its own; use the functions.
struct vant_ipc_joiner {
  uint32_t max_total_length;
  uint8_t head_buf[VANT_IPC_SOCK_HEADER_LEN];  // header of the package being received
  uint32_t head_have;
  vant_ipc_sock_package pkg;                   // decoded once head_have reaches 56
  uint32_t frag_left;                          // fragment bytes of pkg still to come
  bool in_message;                             // a message is in assembly
  vant_ipc_msg_package msg_header;
  uint32_t msg_total_length;
  uint32_t next_seq;
  uint8_t *data;                               // message bytes received so far (+1 for the zero)
  uint32_t data_len;
  uint32_t data_cap;
};

// Sets up an empty joiner that refuses total_length above max_total_length.
void vant_ipc_joiner_init(vant_ipc_joiner *j, uint32_t max_total_length);
// Drops any package or message in assembly; the next byte fed must start a package.
void vant_ipc_joiner_reset(vant_ipc_joiner *j);
// Releases what the joiner holds (it may be initialised again).
void vant_ipc_joiner_release(vant_ipc_joiner *j);
// Non-zero while part of a package or message is held.
int vant_ipc_joiner_pending(const vant_ipc_joiner *j);

// Takes len bytes as they came off the stream, in any cut. Calls ops for every package and
// message they complete, in order. Returns VANT_IPC_JOIN_OK when all were taken; on a refusal
// (logged) the joiner is reset, the rest of bytes is dropped and the error is returned.
int vant_ipc_joiner_feed(vant_ipc_joiner *j, const void *bytes, size_t len,
                         const vant_ipc_join_ops *ops, void *user);
