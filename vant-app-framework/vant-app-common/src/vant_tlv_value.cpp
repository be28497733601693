// TLV encoders and decoders of element values, one pair per value type.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vant_abort.h"
#include "vant_log.h"
#include "vant_tlv.h"
#include "vant_tlv_bytes.h"

namespace {

// Field widths of the value encodings.
constexpr uint32_t kMaxValueLen = 0xFFFF;                // an element's L field
// 0xFFFF - 3 = 65532: the u16 length field and the NUL take the other three bytes.
constexpr uint32_t kMaxStringChars = kMaxValueLen - 3;   // u16 n + 1, the text, its NUL
// (65535 - 2) / 4 = 16383 values after the u16 count.
constexpr int32_t kMaxInt32Values = (kMaxValueLen - 2) / 4;

// Allocates one T with malloc; VANT_CHECK_ALLOC handles a null result.
template <typename T>
T *new_block()
{
  T *p = static_cast<T *>(malloc(sizeof(T)));
  VANT_CHECK_ALLOC(p);
  return p;
}

}  // namespace

// Each encoder below works in two modes: with a null out it only measures, setting used; with out
// it also needs room for the whole value. Returns 0, or -1 on null value or used, too little room,
// or a value its fields cannot hold.
int vant_data_ele_int8_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used)
{
  if (!value || !used)
    return -1;
  if (out) {
    if (room < 1)
      return -1;
    out[0] = *static_cast<const uint8_t *>(value);
  }
  *used = 1;
  return 0;
}

int vant_data_ele_int16_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used)
{
  if (!value || !used)
    return -1;
  if (out) {
    if (room < 2)
      return -1;
    vant_tlv_put_u16(out, static_cast<uint16_t>(*static_cast<const int16_t *>(value)));
  }
  *used = 2;
  return 0;
}

int vant_data_ele_int32_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used)
{
  if (!value || !used)
    return -1;
  if (out) {
    if (room < 4)
      return -1;
    vant_tlv_put_u32(out, static_cast<uint32_t>(*static_cast<const int32_t *>(value)));
  }
  *used = 4;
  return 0;
}

// Doubles travel as the module keeps them in memory: IEEE 754, little-endian.
int vant_data_ele_double_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used)
{
  if (!value || !used)
    return -1;
  if (out) {
    if (room < 8)
      return -1;
    // Copied to bits to read the double's representation, then written low byte first by shifts,
    // so the wire order does not depend on the host's byte order.
    uint64_t bits;
    memcpy(&bits, value, sizeof bits);
    for (int i = 0; i < 8; i++)
      out[i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  *used = 8;
  return 0;
}

int vant_data_ele_string_val_serialize(const void *value, uint8_t *out, uint32_t room, uint32_t *used)
{
  if (!value || !used)
    return -1;
  const char *s = static_cast<const char *>(value);
  size_t n = strlen(s);
  if (n > kMaxStringChars) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:text len=%zu\n", n);
    return -1;
  }
  // u16 length, text, NUL: "OK" takes 2 + 2 + 1 = 5 bytes.
  uint32_t size = static_cast<uint32_t>(n) + 3;
  if (out) {
    if (size > room)
      return -1;
    // The length field counts the NUL, so "OK" is written as 3.
    vant_tlv_put_u16(out, static_cast<uint32_t>(n) + 1);
    memcpy(out + 2, s, n);
    out[2 + n] = 0;
  }
  *used = size;
  return 0;
}

int vant_data_ele_string_array_val_serialize(const void *value, uint8_t *out, uint32_t room,
                                             uint32_t *used)
{
  const auto *a = static_cast<const vant_data_str_array *>(value);
  if (!a || !used)
    return -1;
  // A negative count, or a positive one without a pointer array, cannot be encoded.
  if (a->count < 0 || (a->count > 0 && !a->strs)) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:count=%d\n", a->count);
    return -1;
  }
  // Measured before anything is written: each text costs strlen + 3, as in the string encoder, and
  // a null text fails.
  uint64_t total = 0;
  for (int32_t i = 0; i < a->count; i++) {
    if (!a->strs[i]) {
      VANT_LOG(VANT_LOG_ERR, "serialize error:no text %d\n", i);
      return -1;
    }
    total += strlen(a->strs[i]) + 3;
  }
  // 6 header bytes (u16 count, u32 text size) plus the texts must fit an element's L.
  if (total + 6 > kMaxValueLen) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:len=%llu\n", static_cast<unsigned long long>(total + 6));
    return -1;
  }
  if (out) {
    // The header needs 6 bytes; later texts are checked by the string encoder against room - pos.
    if (room <= 5) {
      VANT_LOG(VANT_LOG_ERR, "serialize error:len=%u\n", room);
      return -1;
    }
    uint32_t pos = 6;
    for (int32_t i = 0; i < a->count; i++) {
      uint32_t n = 0;
      if (vant_data_ele_string_val_serialize(a->strs[i], out + pos, room - pos, &n) != 0) {
        VANT_LOG(VANT_LOG_ERR, "serialize error%d\n", -1);
        return -1;
      }
      pos += n;
    }
    // The header goes last: count, then the texts' total size, which excludes the 6 header bytes.
    vant_tlv_put_u16(out, static_cast<uint32_t>(a->count));
    vant_tlv_put_u32(out + 2, static_cast<uint32_t>(total));
  }
  *used = static_cast<uint32_t>(total) + 6;
  return 0;
}

int vant_data_ele_int32_array_val_serialize(const void *value, uint8_t *out, uint32_t room,
                                            uint32_t *used)
{
  const auto *a = static_cast<const vant_data_int32_array *>(value);
  if (!a || !used)
    return -1;
  // Bounded by kMaxInt32Values so that 2 + 4 * count fits an element's L.
  if (a->count < 0 || a->count > kMaxInt32Values) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:count=%d\n", a->count);
    return -1;
  }
  if (a->count > 0 && !a->values) {
    VANT_LOG(VANT_LOG_ERR, "serialize error%d\n", -1);
    return -1;
  }
  if (out) {
    if (room < 2) {
      VANT_LOG(VANT_LOG_ERR, "serialize error:len=%u\n", room);
      return -1;
    }
    vant_tlv_put_u16(out, static_cast<uint32_t>(a->count));
    for (int32_t i = 0; i < a->count; i++) {
      // pos never exceeds room here: the previous pass proved 4 bytes free at pos - 4, so room -
      // pos cannot wrap.
      uint32_t pos = 2 + 4 * static_cast<uint32_t>(i);
      if (room - pos < 4) {
        VANT_LOG(VANT_LOG_ERR, "serialize error%d\n", -1);
        return -1;
      }
      vant_tlv_put_u32(out + pos, static_cast<uint32_t>(a->values[i]));
    }
  }
  *used = 2 + 4 * static_cast<uint32_t>(a->count);
  return 0;
}

// Each decoder below returns a new malloc'd value and sets used to the bytes it read; it returns
// null on null input or when room is too small.
void *vant_data_ele_int8_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 1) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u,%d\n", room, 1);
    return nullptr;
  }
  int8_t *v = new_block<int8_t>();
  *v = static_cast<int8_t>(in[0]);
  *used = 1;
  return v;
}

void *vant_data_ele_int16_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 2) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u,%d\n", room, 2);
    return nullptr;
  }
  int16_t *v = new_block<int16_t>();
  *v = static_cast<int16_t>(vant_tlv_get_u16(in));
  *used = 2;
  return v;
}

void *vant_data_ele_int32_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 4) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u,%d\n", room, 4);
    return nullptr;
  }
  int32_t *v = new_block<int32_t>();
  *v = static_cast<int32_t>(vant_tlv_get_u32(in));
  *used = 4;
  return v;
}

void *vant_data_ele_double_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 8) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u,%d\n", room, 8);
    return nullptr;
  }
  // Assembled low byte first, the mirror of the double encoder.
  uint64_t bits = 0;
  for (int i = 0; i < 8; i++)
    bits |= static_cast<uint64_t>(in[i]) << (8 * i);
  double *v = new_block<double>();
  memcpy(v, &bits, sizeof bits);
  *used = 8;
  return v;
}

// The text is copied with one extra NUL: a field of length 0 or without its final NUL still gives
// a terminated string.
void *vant_data_ele_string_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 2) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room);
    return nullptr;
  }
  // n is the number of bytes after the u16, counting the NUL when present.
  uint32_t n = vant_tlv_get_u16(in);
  // room is at least 2 here, so room - 2 cannot wrap.
  if (n > room - 2) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u %u \n", room - 2, n);
    return nullptr;
  }
  // One byte more than n for the added NUL: {0, 3, 'a', 'b', 0} gives "ab" followed by two NULs; n
  // = 0 gives "".
  char *s = static_cast<char *>(malloc(n + 1));
  VANT_CHECK_ALLOC(s);
  memcpy(s, in + 2, n);
  s[n] = 0;
  *used = n + 2;
  return s;
}

void *vant_data_ele_string_array_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 6) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room);
    return nullptr;
  }
  // count is a u16, so at most 65535 texts are read.
  uint32_t count = vant_tlv_get_u16(in);
  uint32_t size = vant_tlv_get_u32(in + 2);
  // Summed in 64 bits so that a size near 0xFFFFFFFF cannot wrap past the check.
  if (static_cast<uint64_t>(size) + 6 > room) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%llu,%u \n",
             static_cast<unsigned long long>(size) + 6, room);
    return nullptr;
  }
  // Texts are read from the rest of the buffer; the sum of what they took must equal size.
  std::vector<char *> texts;
  uint32_t pos = 6;
  bool ok = true;
  // Texts are bounded by the whole remaining buffer, not by size, so a mismatch is caught by the
  // check after the loop.
  for (uint32_t i = 0; i < count; i++) {
    uint32_t n = 0;
    char *s = static_cast<char *>(vant_data_ele_string_val_deserialize(in + pos, room - pos, &n));
    if (!s) {
      VANT_LOG(VANT_LOG_DEBUG, "deserialize error\n");
      ok = false;
      break;
    }
    texts.push_back(s);
    pos += n;
  }
  // Count 0 with size 3 gives pos - 6 = 0 against 3, logged as "3,0".
  if (pos - 6 != size) {
    VANT_LOG(VANT_LOG_DEBUG, "parsed obj val len error:%u,%u\n", size, pos - 6);
    ok = false;
  }
  *used = size + 6;
  // Texts read before the failure are freed; used has already been set to size + 6 even on this
  // path.
  if (!ok) {
    for (char *s : texts)
      free(s);
    return nullptr;
  }
  // The array owns the texts; with count 0 its pointer stays null.
  auto *a = new_block<vant_data_str_array>();
  a->count = static_cast<int32_t>(count);
  a->strs = nullptr;
  if (count > 0) {
    a->strs = static_cast<char **>(calloc(count, sizeof(char *)));
    VANT_CHECK_ALLOC(a->strs);
    memcpy(a->strs, texts.data(), count * sizeof(char *));
  }
  return a;
}

void *vant_data_ele_int32_array_val_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < 2) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room);
    return nullptr;
  }
  uint32_t count = vant_tlv_get_u16(in);
  // count is at most 65535, so 4 * count cannot wrap, and room is at least 2.
  if (4 * count > room - 2) {
    VANT_LOG(VANT_LOG_DEBUG, "less data len:%u,%u \n", room - 2, count);
    return nullptr;
  }
  auto *a = new_block<vant_data_int32_array>();
  a->count = static_cast<int32_t>(count);
  a->values = nullptr;
  // With count 0 no value block is allocated and values stays null.
  if (count > 0) {
    a->values = static_cast<int32_t *>(calloc(count, sizeof(int32_t)));
    VANT_CHECK_ALLOC(a->values);
    for (uint32_t i = 0; i < count; i++)
      a->values[i] = static_cast<int32_t>(vant_tlv_get_u32(in + 2 + 4 * i));
  }
  *used = 4 * count + 2;
  return a;
}
