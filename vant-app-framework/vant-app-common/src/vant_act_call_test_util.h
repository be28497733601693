// Test helper: one act handler called as the module thread calls it, with a request built from
// values (decoded from TLV) and the answer's elements to look at (used by the *_test.cpp files
// only).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_data_find.h"
#include "vant_tlv.h"

namespace act_test {

// One element of a request.
struct param {
  uint32_t id;
  bool is_text;
  int32_t number;
  std::string text;
};
inline param num(uint32_t id, int32_t v) { return {id, false, v, ""}; }
inline param str(uint32_t id, const std::string &v) { return {id, true, 0, v}; }

// Runs one act handler as the module thread does: request decoded from TLV, answer encoded. The
// request comes from the daemon itself unless a client connection (generation) is given.
class act_call {
 public:
  act_call(int (*handler)(vant_act_ctx *), const std::vector<param> &params = {}, uint64_t client_gen = 0)
  {
    ctx_.detail = -1;
    ctx_.client_fd = client_gen ? 5 : 0;
    ctx_.client_gen = client_gen;
    if (!params.empty()) {
      vant_data_object *obj = vant_new_data_object(static_cast<int32_t>(params.size()), nullptr);
      for (const param &p : params) {
        int rc = p.is_text ? vant_data_object_add_item_str(obj, p.id, p.text.c_str())
                           : vant_data_object_add_item_int32(obj, p.id, p.number);
        EXPECT_EQ(rc, 0);
      }
      vant_tlv_buf tlv = vant_serialize_data_object(obj);
      ctx_.req = vant_act_req_decode(tlv.buf, tlv.len);
      free(tlv.buf);
      vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
    }
    result = handler(&ctx_);
    if (result == 0 && ctx_.rsp) {
      // What the module thread would send: the answer must encode.
      vant_tlv_buf out = vant_act_rsp_encode(ctx_.rsp);
      encoded = out.buf != nullptr;
      free(out.buf);
    }
  }
  ~act_call()
  {
    vant_free_act_req_data(ctx_.req);
    vant_free_act_rsp_msg(ctx_.rsp);
  }
  act_call(const act_call &) = delete;
  act_call &operator=(const act_call &) = delete;

  bool has(uint32_t id) const { return str_of(id) != nullptr || int_of(id, nullptr); }
  // The answer's text element, or none.
  const char *str_of(uint32_t id) const
  {
    return object() ? vant_data_object_get_item_str_byid(object(), id) : nullptr;
  }
  std::string text(uint32_t id) const
  {
    const char *s = str_of(id);
    return s ? s : "<none>";
  }
  bool int_of(uint32_t id, int32_t *out) const
  {
    int32_t v = 0;
    if (!object() || vant_data_get_item_int32_byid(VANT_DATA_KIND_OBJECT, object(), id, &v) != 0)
      return false;
    if (out)
      *out = v;
    return true;
  }

  int result = -1000;
  bool encoded = false;

 private:
  vant_data_object *object() const
  {
    return ctx_.rsp && ctx_.rsp->count == 1 ? static_cast<vant_data_object *>(ctx_.rsp->handle)
                                            : nullptr;
  }
  vant_act_ctx ctx_ = {};
};

}  // namespace act_test
