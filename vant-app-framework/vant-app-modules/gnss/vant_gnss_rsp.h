// Answer helpers shared by the positioning acts.
#pragma once

#include <cstdint>

struct vant_act_ctx;
struct vant_act_rsp_msg;

// The act's answer of one object (capacity elements), owned by the context; none without memory.
vant_act_rsp_msg *vant_gnss_new_rsp(vant_act_ctx *ctx, int32_t capacity);
// One-element answers: 0, 1 without memory, or the add's code.
int vant_gnss_answer_int32(vant_act_ctx *ctx, uint32_t id, int32_t value);
// Non-zero when the adapter reports GNSS disabled (logged).
bool vant_gnss_disabled(void);
// A request integer: 0, or -1 when missing.
int vant_gnss_req_int(vant_act_ctx *ctx, uint32_t id, int32_t *out);
