// Acts: one unit of work of a module, named (module id << 16) | handler index. The sender puts a
// vant_act_req with a TLV request into a type-6 node; the module thread decodes it, runs the
// handler with a vant_act_ctx and stores the handler's result and TLV response back into the
// vant_act_req. Handlers read their parameters with the getters and build their answer with
// vant_build_act_rsp_msg and the adders.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "vant_data.h"
#include "vant_tlv.h"

struct vant_module;

// Payload of a type-6 node; belongs to the sender (the AT command context), buffers included.
struct vant_act_req {
  uint32_t m_id;    // destination module: the node's destination is taken from this word
  uint32_t act_id;  // (module id << 16) | handler index
  uint8_t *req;     // TLV of a data object or array
  uint32_t req_len;
  uint8_t *rsp;     // TLV of the response, set by the module thread when the handler gave 0
  uint32_t rsp_len;
  int32_t result;   // the handler's result code
};

// A decoded request.
struct vant_act_data {
  int32_t kind;  // 1 data object, 2 data array
  void *handle;
};

// The answer a handler builds: one object (count 1) or an array of count objects. Every slot of
// every object must be filled for the answer to encode.
struct vant_act_rsp_msg {
  int32_t count;
  void *handle;  // vant_data_object * when count is 1, else vant_data_array *
};

// The single argument of an act handler, valid during the call.
struct vant_act_ctx {
  vant_act_data *req;     // none when the request did not decode
  vant_act_rsp_msg *rsp;  // set by the handler
  vant_module *module;    // the module running the act
  int32_t detail;         // -1 none; a CME error code the AT engine reports
  int32_t client_fd;      // the client whose request caused the act (generation 0: none)
  uint64_t client_gen;
};

struct vant_at_cmd;

// The context of one AT command in flight, allocated zeroed by the AT engine and released with
// vant_free_act_params.
struct vant_module_act_data {
  pthread_mutex_t mutex;
  int32_t total;        // acts of the command
  int32_t done;         // acts that reported completion
  int32_t error;        // 0 none
  int32_t cme_code;     // -1 none
  vant_act_req *acts;   // total entries
  vant_at_cmd *cmd;     // the parsed command; the AT engine frees it
  // The client request slot the command holds until it is answered (holds_slot 0: none).
  int32_t slot_fd;
  uint64_t slot_gen;
  uint32_t holds_slot;
};

// Handler side.
vant_act_rsp_msg *vant_build_act_rsp_msg(int32_t count, int32_t capacity);
int vant_add_act_data_ele_int32(vant_act_rsp_msg *msg, int32_t index, uint32_t id, int32_t value);
int vant_add_act_data_ele_double(vant_act_rsp_msg *msg, int32_t index, uint32_t id, double value);
int vant_add_act_data_ele_str(vant_act_rsp_msg *msg, int32_t index, uint32_t id, const char *text);
int vant_add_act_data_ele_str_array(vant_act_rsp_msg *msg, int32_t index, uint32_t id,
                                    const char *const *texts, int32_t count);
int vant_add_act_data_ele_int32_array(vant_act_rsp_msg *msg, int32_t index, uint32_t id,
                                      const int32_t *values, int32_t count);

// Getters; what they return stays owned by the request and is valid until the handler returns.
int vant_get_act_data_ele_num(const vant_act_data *req);
int vant_get_act_data_ele_int32(const vant_act_data *req, uint32_t id, int32_t *out);
int vant_get_act_data_ele_double(const vant_act_data *req, uint32_t id, double *out);
const char *vant_get_act_data_ele_str(const vant_act_data *req, uint32_t id);
vant_data_str_array *vant_get_act_data_ele_str_array(const vant_act_data *req, uint32_t id);
vant_data_int32_array *vant_get_act_data_ele_int32_array(const vant_act_data *req, uint32_t id);

// 0 when text is at least two characters long and starts and ends with a double quote, else 3.
int vant_check_quoted_string(const char *text);
// New copy of the text between the quotes (the caller frees it), or none when not quoted.
char *vant_dup_unquoted_string(const char *text);

// Framework side.
vant_act_data *vant_act_req_decode(const uint8_t *buf, uint32_t len);
// {none, 0} without a message, with a count below 1 or when the answer does not encode.
vant_tlv_buf vant_act_rsp_encode(const vant_act_rsp_msg *msg);
void vant_free_act_req_data(vant_act_data *req);
void vant_free_act_rsp_msg(vant_act_rsp_msg *msg);

// The first entry with that module and act id, or none.
vant_act_req *vant_find_act_req(vant_act_req *reqs, int32_t count, uint32_t m_id, uint32_t act_id);
// Frees and clears both buffers. 0.
int vant_free_act_req_buffers(vant_act_req *req);
// Releases an AT command context: every act's buffers, the mutex, the act array, the context.
void vant_free_act_params(vant_module_act_data *ctx);
