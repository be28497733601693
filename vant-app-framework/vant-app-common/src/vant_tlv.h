// TLV byte form of data objects and arrays: the only form in which they cross threads.
//
// Counts, lengths and integers are big-endian; the two magic numbers 0xBB2211AA (object) and
// 0xCC4433BB (array) and doubles are little-endian. Encoding measures first, then writes into one
// buffer of the exact size. Decoding checks every field against the bytes left and requires the
// whole buffer to be consumed.
//
// Encoders take (item or value, output or none, room, used): 0 and the bytes written (or, without
// output, the bytes they would write) in *used; anything else is a failure. They refuse counts and
// lengths that do not fit their fields. Decoders take (input, bytes to the end of the buffer,
// used) and return a new item or value, or none.
#pragma once

#include <cstdint>

#include "vant_data.h"

enum : uint32_t {
  VANT_TLV_OBJECT_MAGIC = 0xBB2211AAu,  // AA 11 22 BB on the wire
  VANT_TLV_ARRAY_MAGIC = 0xCC4433BBu,   // BB 33 44 CC on the wire
};

// Objects and arrays nested deeper than this are neither encoded nor decoded, so a crafted buffer
// cannot exhaust a thread's stack.
constexpr int VANT_TLV_MAX_DEPTH = 32;

// A new buffer the caller frees, or {none, 0}.
struct vant_tlv_buf {
  uint8_t *buf;
  uint32_t len;
};

vant_tlv_buf vant_serialize_data_object(const vant_data_object *object);
vant_tlv_buf vant_serialize_data_array(const vant_data_array *array);

// A new object or array (destroy with vant_data_destroy), or none. When the magic is known and
// kind is given, 1 (object) or 2 (array) is stored there before decoding.
void *vant_deserialize_tlv_data(const void *buf, uint32_t len, int32_t *kind);

// Kind dispatchers; a kind outside 0..2 gives 3 or none.
int vant_data_serialize(int32_t kind, const void *item, uint8_t *out, uint32_t room, uint32_t *used);
void *vant_data_deserialize(int32_t kind, const uint8_t *in, uint32_t room, uint32_t *used);

int vant_data_ele_serialize(const void *ele, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_object_serialize(const void *object, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_array_serialize(const void *array, uint8_t *out, uint32_t room, uint32_t *used);
void *vant_data_ele_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_object_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_array_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);

// Value dispatchers: -1 (none) for a type outside 0..6; serialize also -1 for an empty value.
int vant_data_value_serialize(int32_t type, const void *value, uint8_t *out, uint32_t room,
                              uint32_t *used);
void *vant_data_value_deserialize(int32_t type, const uint8_t *in, uint32_t room, uint32_t *used);

int vant_data_ele_int8_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_ele_int16_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_ele_int32_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_ele_double_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_ele_string_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used);
int vant_data_ele_string_array_val_serialize(const void *value, uint8_t *out, uint32_t room,
                                             uint32_t *used);
int vant_data_ele_int32_array_val_serialize(const void *value, uint8_t *out, uint32_t room,
                                            uint32_t *used);
void *vant_data_ele_int8_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_ele_int16_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_ele_int32_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_ele_double_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
// Always NUL-terminated, also when the bytes on the wire are not.
void *vant_data_ele_string_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_ele_string_array_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
void *vant_data_ele_int32_array_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used);
