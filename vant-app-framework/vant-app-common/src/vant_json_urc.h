// Holder of a JSON URC: a data object the module fills with elements, sends with
// vant_module_send_json_urc and then releases.
#pragma once

#include <cstdint>

#include "vant_data.h"

struct json_urc_msg {
  vant_data_object *obj;
};

// Holder with an empty object of that capacity; none when the capacity is not above 0.
json_urc_msg *vant_build_json_urc_msg(int32_t capacity);
// 0 or the data model's code; 3 without holder or object.
int vant_add_json_urc_data_ele_int32(json_urc_msg *msg, uint32_t id, int32_t value);
int vant_add_json_urc_data_ele_str(json_urc_msg *msg, uint32_t id, const char *text);
void vant_free_json_urc_msg(json_urc_msg *msg);
