// TLV encoding and decoding of elements, objects and arrays, and of whole buffers.
#include "vant_tlv.h"

#include <cstdio>
#include <cstdlib>

#include "vant_abort.h"
#include "vant_data_ops.h"
#include "vant_log.h"
#include "vant_tlv_bytes.h"

namespace {

// A 4-byte id, a 1-byte type and a 2-byte value length L come ahead of each element's value.
constexpr uint32_t kEleHead = 7;     // id, type, L
// A 4-byte magic, a 2-byte member count, a 1-byte member kind and a 4-byte payload length P.
constexpr uint32_t kArrayHead = 11;  // magic, count, kind, P
// An object's slot count is one byte on the wire, so it has 255 slots at most.
constexpr uint32_t kMaxSlots = 0xFF;
// An array's count field is 16 bits.
constexpr int32_t kMaxMembers = 0xFFFF;
// An element's L field is 16 bits.
constexpr uint32_t kMaxValueLen = 0xFFFF;

// Containers met on the way down, per thread: the walk recurses through the kind table.
thread_local int t_depth = 0;

// Each object and array encoder and decoder makes one on entry. t_depth therefore counts the
// containers open on this thread, and it drops again on every return, early ones included. With a
// limit of 32, the 33rd nested container is refused. Copying is deleted so that no copy can
// decrement twice.
struct DepthGuard {
  DepthGuard() { t_depth++; }
  ~DepthGuard() { t_depth--; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;
  bool too_deep() const { return t_depth > VANT_TLV_MAX_DEPTH; }
};

// A child is written after what its siblings took; the measuring pass writes nothing.
uint8_t *at(uint8_t *out, uint64_t offset) { return out ? out + offset : nullptr; }
// offset must not exceed room, or the subtraction wraps; the encoders check their head against
// room before adding children. Without output it gives 0, to match the null pointer from at.
uint32_t room_after(const uint8_t *out, uint32_t room, uint64_t offset)
{
  return out ? room - static_cast<uint32_t>(offset) : 0;
}

// Logs up to 16 bytes per line as "xx " triples: 16 × 3 characters plus the NUL make the 49-byte
// line. Nothing is formatted unless debug logging is on.
void dump(const uint8_t *buf, uint32_t len)
{
  if (!vant_log_enabled(VANT_LOG_DEBUG))
    return;
  char line[16 * 3 + 1];
  for (uint32_t i = 0; i < len; i += 16) {
    int n = 0;
    for (uint32_t j = i; j < len && j < i + 16; j++)
      n += snprintf(line + n, sizeof line - n, "%02x ", buf[j]);
    VANT_LOG(VANT_LOG_DEBUG, "data:%s\n", line);
  }
}

// Runs Serialize twice: once without output to learn the size, then into a zeroed buffer of
// exactly that size. A zero size counts as failure, so no empty buffer is returned. A different
// written count is only logged, and the measured size is returned.
template <int (*Serialize)(const void *, uint8_t *, uint32_t, uint32_t *)>
vant_tlv_buf serialize_whole(const void *item, const char *what)
{
  uint32_t size = 0;
  int rc = Serialize(item, nullptr, 0, &size);
  if (rc != 0 || size == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "data %s serialize err:%d, %u\n", what, rc, size);
    return {nullptr, 0};
  }
  auto *buf = static_cast<uint8_t *>(calloc(size, 1));
  VANT_CHECK_ALLOC(buf);
  uint32_t written = 0;
  rc = Serialize(item, buf, size, &written);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_DEBUG, "data %s serialize err:%d\n", what, rc);
    free(buf);
    return {nullptr, 0};
  }
  if (written != size)
    VANT_LOG(VANT_LOG_DEBUG, "len not consistend:%u, %u\n", size, written);
  return {buf, size};
}

// Parses count children laid one after another in the payload at in (room bytes readable), child
// i of kind kind_of(i), into slots. False when one cannot be parsed or they do not fill the payload
// exactly; the slots then hold what was parsed, for the caller to destroy.
template <typename KindOf>
bool parse_children(const uint8_t *in, uint32_t room, uint32_t count, uint32_t payload,
                    KindOf kind_of, void **slots)
{
  // Each child may read up to the end of the buffer (room - took), not only to the end of the
  // payload. A child that strays past P is therefore caught only by the took != payload check
  // below.
  bool ok = true;
  uint32_t took = 0;
  for (uint32_t i = 0; i < count; i++) {
    uint32_t len = 0;
    void *child = vant_data_deserialize(kind_of(i), in + took, room - took, &len);
    if (!child) {
      VANT_LOG(VANT_LOG_DEBUG, "deserialize error\n");
      ok = false;
      break;
    }
    slots[i] = child;
    took += len;
  }
  // This check also rejects children that leave payload bytes unread. For example, P = 20 with
  // children taking 7 and 9 bytes gives took 16 and a refusal.
  if (took != payload) {
    VANT_LOG(VANT_LOG_DEBUG, "parsed obj val len error:%u,%u\n", took, payload);
    ok = false;
  }
  return ok;
}

}  // namespace

vant_tlv_buf vant_serialize_data_object(const vant_data_object *object)
{
  return serialize_whole<vant_data_object_serialize>(object, "object");
}

vant_tlv_buf vant_serialize_data_array(const vant_data_array *array)
{
  return serialize_whole<vant_data_array_serialize>(array, "array");
}

int vant_data_ele_serialize(const void *item, uint8_t *out, uint32_t room, uint32_t *used)
{
  const auto *e = static_cast<const vant_data_ele *>(item);
  // Refuses a missing value and a type outside 0..VANT_DATA_TYPE_COUNT-1.
  if (!e || !used || e->type < 0 || e->type >= VANT_DATA_TYPE_COUNT || !e->value)
    return -1;
  // Only the writing pass needs room for the head; the measuring pass has no output and room 0.
  if (out && room < kEleHead)
    return -1;
  uint32_t len = 0;
  // The value is written first, 7 bytes in, so its length is known when the header is filled in
  // afterwards.
  int rc = vant_data_value_serialize(e->type, e->value, at(out, kEleHead),
                                     room_after(out, room, kEleHead), &len);
  if (rc != 0)
    return rc;
  // L has 16 bits, so a value of 65536 bytes or more cannot be described. For example, a 4-byte
  // value gives *used = 11.
  if (len > kMaxValueLen) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:len=%u\n", len);
    return -1;
  }
  if (out) {
    vant_tlv_put_u32(out, e->id);
    out[4] = static_cast<uint8_t>(e->type);
    vant_tlv_put_u16(out + 5, len);
  }
  *used = kEleHead + len;
  return 0;
}

int vant_data_object_serialize(const void *item, uint8_t *out, uint32_t room, uint32_t *used)
{
  const auto *o = static_cast<const vant_data_object *>(item);
  if (!o || !used)
    return -1;
  // The capacity must be 1..255 because the count is one byte, and both the kind table and the
  // item table must exist.
  if (o->capacity < 1 || static_cast<uint32_t>(o->capacity) > kMaxSlots || !o->kinds || !o->items) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:capacity=%d\n", o->capacity);
    return -1;
  }
  // The guard is made only once the arguments pass, and it drops the count on every return below.
  DepthGuard depth;
  if (depth.too_deep()) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:depth=%d\n", t_depth);
    return -1;
  }
  const uint32_t n = static_cast<uint32_t>(o->capacity);
  // The head is 4 magic bytes, 1 count byte, n kind bytes and 4 bytes of P, so 10 slots give a
  // 19-byte head.
  const uint32_t head = n + 9;
  if (out && head > room)
    return -1;
  // total is 64-bit so that the sum of the children can be checked against the 32-bit P field
  // before it wraps.
  uint64_t total = 0;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t len = 0;
    // Child i goes right after the head and after children 0 to i-1; in the measuring pass it gets
    // no output and room 0.
    int rc = vant_data_serialize(o->kinds[i], o->items[i], at(out, head + total),
                                 room_after(out, room, head + total), &len);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_ERR, "serialize error%d\n", rc);
      return rc;
    }
    total += len;
    if (total > UINT32_MAX - head) {
      VANT_LOG(VANT_LOG_ERR, "serialize error:len=%llu\n", static_cast<unsigned long long>(total));
      return -1;
    }
  }
  // The header is written last, once the children have fixed P. The magic goes little-endian and P
  // goes big-endian.
  if (out) {
    vant_tlv_put_u32_le(out, VANT_TLV_OBJECT_MAGIC);
    out[4] = static_cast<uint8_t>(n);
    for (uint32_t i = 0; i < n; i++)
      out[5 + i] = static_cast<uint8_t>(o->kinds[i]);
    vant_tlv_put_u32(out + 5 + n, static_cast<uint32_t>(total));
  }
  *used = head + static_cast<uint32_t>(total);
  return 0;
}

int vant_data_array_serialize(const void *item, uint8_t *out, uint32_t room, uint32_t *used)
{
  const auto *a = static_cast<const vant_data_array *>(item);
  if (!a || !used)
    return -1;
  // count must be 1..65535 to fit the 16-bit field.
  if (a->count < 1 || a->count > kMaxMembers || !a->members) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:count=%d\n", a->count);
    return -1;
  }
  DepthGuard depth;
  if (depth.too_deep()) {
    VANT_LOG(VANT_LOG_ERR, "serialize error:depth=%d\n", t_depth);
    return -1;
  }
  // The head is 11 bytes and is filled after the members: magic at offset 0, count at 4, kind at 6
  // and payload length at 7.
  if (out && room < kArrayHead) {
    VANT_LOG(VANT_LOG_DEBUG, "serialize error:len %u,%u \n", room, kArrayHead);
    return -1;
  }
  uint64_t total = 0;
  // Every member is encoded with the array's single kind.
  for (int32_t i = 0; i < a->count; i++) {
    uint32_t len = 0;
    int rc = vant_data_serialize(a->kind, a->members[i], at(out, kArrayHead + total),
                                 room_after(out, room, kArrayHead + total), &len);
    if (rc != 0) {
      VANT_LOG(VANT_LOG_DEBUG, "serialize error:%d, type=%d \n", rc, a->kind);
      return rc;
    }
    total += len;
    if (total > UINT32_MAX - kArrayHead) {
      VANT_LOG(VANT_LOG_ERR, "serialize error:len=%llu\n", static_cast<unsigned long long>(total));
      return -1;
    }
  }
  if (out) {
    vant_tlv_put_u32_le(out, VANT_TLV_ARRAY_MAGIC);
    vant_tlv_put_u16(out + 4, static_cast<uint32_t>(a->count));
    out[6] = static_cast<uint8_t>(a->kind);
    vant_tlv_put_u32(out + 7, static_cast<uint32_t>(total));
  }
  *used = kArrayHead + static_cast<uint32_t>(total);
  return 0;
}

void *vant_data_ele_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  if (room < kEleHead) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room);
    return nullptr;
  }
  uint32_t id = vant_tlv_get_u32(in);
  // The type is one byte, so it cannot be negative; only the upper bound needs a check.
  int32_t type = in[4];
  if (type >= VANT_DATA_TYPE_COUNT) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid ele type:%d \n", type);
    return nullptr;
  }
  uint32_t len = vant_tlv_get_u16(in + 5);
  // len is at most 65535, so len + 7 cannot wrap.
  if (len + kEleHead > room) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u,%u \n", len + kEleHead, room);
    return nullptr;
  }
  // The value reads from the rest of the buffer and must take exactly L bytes of it.
  uint32_t took = 0;
  // The value decoder sees the rest of the buffer, not just L bytes, hence the took == len check
  // below. For example, L = 4 with a value taking 6 bytes is refused, and the value is released
  // through its type's ops.
  void *value = vant_data_value_deserialize(type, in + kEleHead, room - kEleHead, &took);
  if (!value) {
    VANT_LOG(VANT_LOG_DEBUG, "ele val deserialize error\n");
    return nullptr;
  }
  if (took != len) {
    vant_data_value_ops[type].release(value);
    VANT_LOG(VANT_LOG_DEBUG, "ele val deserialize len error:0x%x %d %u,%u\n", id, type, took, len);
    return nullptr;
  }
  *used = kEleHead + len;
  // *used covers the 7-byte header and exactly L value bytes.
  return vant_data_new_ele(id, type, value);
}

void *vant_data_object_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  DepthGuard depth;
  if (depth.too_deep()) {
    VANT_LOG(VANT_LOG_DEBUG, "nesting too deep:%d\n", t_depth);
    return nullptr;
  }
  // The magic and the count take the first 5 bytes.
  if (room < 5) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room);
    return nullptr;
  }
  if (vant_tlv_get_u32_le(in) != VANT_TLV_OBJECT_MAGIC) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid hdr magic:0x%x \n", vant_tlv_get_u32(in));
    return nullptr;
  }
  const uint32_t n = in[4];
  if (n == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "no member count\n");
    return nullptr;
  }
  // The n kind bytes and the 4-byte P field must fit after those 5 bytes, so n = 3 needs room of
  // at least 12. room is at least 5 here, so room - 5 does not wrap.
  if (n + 4 > room - 5) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room - 5);
    return nullptr;
  }
  // n comes from one byte, so 255 entries always hold it.
  int32_t kinds[kMaxSlots];
  for (uint32_t i = 0; i < n; i++) {
    kinds[i] = in[5 + i];
    // Only kinds up to VANT_DATA_KIND_ARRAY are known, and a byte value is never negative.
    if (kinds[i] > VANT_DATA_KIND_ARRAY) {
      VANT_LOG(VANT_LOG_DEBUG, "invalid data type:%u,%d \n", i, kinds[i]);
      return nullptr;
    }
  }
  const uint32_t head = n + 9;
  const uint32_t payload = vant_tlv_get_u32(in + 5 + n);
  // The sum is taken in 64 bits so that a P near 4 GiB cannot wrap past room.
  if (static_cast<uint64_t>(head) + payload > room) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%llu,%u \n",
             static_cast<unsigned long long>(head) + payload, room);
    return nullptr;
  }
  vant_data_object *object = vant_new_data_object(static_cast<int32_t>(n), kinds);
  VANT_CHECK_ALLOC(object);
  // Children fill object->items in slot order, child i with kind byte i. On failure the object is
  // destroyed together with the children parsed so far.
  if (!parse_children(in + head, room - head, n, payload, [&](uint32_t i) { return kinds[i]; },
                      object->items)) {
    vant_data_object_destroy(object);
    object = nullptr;
  }
  *used = head + payload;
  return object;
}

void *vant_data_array_deserialize(const uint8_t *in, uint32_t room, uint32_t *used)
{
  if (!in || !used)
    return nullptr;
  DepthGuard depth;
  if (depth.too_deep()) {
    VANT_LOG(VANT_LOG_DEBUG, "nesting too deep:%d\n", t_depth);
    return nullptr;
  }
  if (room < kArrayHead) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", room);
    return nullptr;
  }
  if (vant_tlv_get_u32_le(in) != VANT_TLV_ARRAY_MAGIC) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid hdr magic:0x%x \n", vant_tlv_get_u32(in));
    return nullptr;
  }
  // count is 16 bits, and an array with no members is refused, as an object with none is.
  const uint32_t count = vant_tlv_get_u16(in + 4);
  if (count == 0) {
    VANT_LOG(VANT_LOG_DEBUG, "no member count\n");
    return nullptr;
  }
  const int32_t kind = in[6];
  if (kind > VANT_DATA_KIND_ARRAY) {
    VANT_LOG(VANT_LOG_DEBUG, "item type error:%d\n", kind);
    return nullptr;
  }
  const uint32_t payload = vant_tlv_get_u32(in + 7);
  // The sum is taken in 64 bits, as for objects.
  if (static_cast<uint64_t>(payload) + kArrayHead > room) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%llu,%u \n",
             static_cast<unsigned long long>(payload) + kArrayHead, room);
    return nullptr;
  }
  vant_data_array *array = new_vant_data_array(kind, static_cast<int32_t>(count));
  VANT_CHECK_ALLOC(array);
  // Every member is decoded with the array's single kind.
  if (!parse_children(in + kArrayHead, room - kArrayHead, count, payload,
                      [&](uint32_t) { return kind; }, array->members)) {
    vant_data_array_destroy(array);
    array = nullptr;
  }
  *used = kArrayHead + payload;
  return array;
}

void *vant_deserialize_tlv_data(const void *buf, uint32_t len, int32_t *kind)
{
  const auto *in = static_cast<const uint8_t *>(buf);
  if (!in || len < 4) {
    VANT_LOG(VANT_LOG_DEBUG, "invalid data len:%u \n", len);
    return nullptr;
  }
  int32_t k;
  // The magic is read little-endian, as the encoders write it, and it alone picks the kind.
  uint32_t magic = vant_tlv_get_u32_le(in);
  if (magic == VANT_TLV_ARRAY_MAGIC) {
    k = VANT_DATA_KIND_ARRAY;
  } else if (magic == VANT_TLV_OBJECT_MAGIC) {
    k = VANT_DATA_KIND_OBJECT;
  } else {
    // The two extra values are the magics as a big-endian read of their wire bytes shows them,
    // logged beside the header read the same way.
    VANT_LOG(VANT_LOG_DEBUG, "invalid hdr magic:0x%x 0x%x 0x%x\n", vant_tlv_get_u32(in),
             0xBB3344CCu, 0xAA1122BBu);
    return nullptr;
  }
  // kind is stored before decoding, so the caller learns it even when decoding fails.
  if (kind)
    *kind = k;
  uint32_t used = 0;
  void *result = vant_data_deserialize(k, in, len, &used);
  // Trailing bytes, or a decode that stopped short, fail the call: any tree is destroyed and the
  // bytes are dumped.
  if (used != len) {
    vant_data_destroy(k, result);
    VANT_LOG(VANT_LOG_DEBUG, "invalid parse len:%u,%u\n", used, len);
    dump(in, len);
    return nullptr;
  }
  // A failed decode whose reported length matched the buffer is dumped here and still returns
  // null.
  if (!result)
    dump(in, len);
  return result;
}
