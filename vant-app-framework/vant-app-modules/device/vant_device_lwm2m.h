// LwM2M client settings. The LwM2M client is a process of its own listening on a local stream
// socket; each request is one connection carrying one request record and, for a query, one reply
// record back. Both records are 0x5E4 bytes, little-endian: u16 method, u8 set flag (1 set, 0
// query), u8 zero, then the payload (int32 lifetime, u16 value, or a NUL-terminated text).
#pragma once

#include <cstdint>

struct vant_act_ctx;

#define VANT_LWM2M_SOCKET_PATH "/data/vant_lwm2m_at_domain_socket"

enum {
  VANT_LWM2M_RECORD_SIZE = 0x5E4,
  VANT_LWM2M_PAYLOAD_OFFSET = 4,
  VANT_LWM2M_PAYLOAD_SIZE = 0x5E0,
  VANT_LWM2M_TEXT_MAX = 500,     // characters of a value text sent to the client
  VANT_LWM2M_ANSWER_SIZE = 500,  // the answer of a query, its NUL included
  VANT_LWM2M_TIMEOUT_DEFAULT = 5,  // seconds, when the DEVICE item LWM2M_TIMEOUT is unusable
};

// Methods: the first parameter of +GTLWMCONF=.
enum vant_lwm2m_method {
  LWM2M_AT_CFG_LIFETIME = 0,
  LWM2M_AT_CFG_BOOTSTRAP = 1,
  LWM2M_AT_CFG_OPER_SELECT = 2,
  LWM2M_AT_CFG_GET_CALL_INFO = 3,
  LWM2M_AT_CMD_A = 10,
  LWM2M_AT_CMD_B = 11,
  LWM2M_AT_GET_LWM2M_STATE = 12,
  LWM2M_AT_VZW_TEST_MODE = 13,
};

// Sends the request record (VANT_LWM2M_RECORD_SIZE bytes) over a new connection. Without answer
// (a set) that is all; with answer (VANT_LWM2M_ANSWER_SIZE bytes, zeroed by the caller) it reads
// one whole reply record and writes its value there as text. The whole exchange is bounded by the
// LWM2M_TIMEOUT setting. 0; 3 when the client cannot be reached, the record cannot be written or
// no whole reply arrives in time.
int vant_device_send_receive_lwm2m_ipc_data(const uint8_t *request, char *answer);

// Act 0x90034, +GTLWMCONF=<method>[,<value>].
int vant_device_act_lwm2m_config(vant_act_ctx *ctx);
