// Bit writer and reader of the 3GPP2 bearer data: fields of 1 to 32 bits, most significant first.
#include "sms_cdma_internal.h"

namespace {

uint64_t low_bits(uint64_t value, uint32_t n)
{
  return n >= 64 ? value : value & ((uint64_t(1) << n) - 1);
}

}  // namespace

void WriteBits(sms_ts_cdma_writer *w, uint32_t value, uint32_t n)
{
  if (n == 0 || n > 32)
    return;
  uint32_t total = w->pending + n;
  if (w->overflow)  // already refused and logged: the PDU is lost anyway
    return;
  if (w->bytes + total / 8 > w->capacity) {
    SMS_CDMA_LOG(VANT_LOG_ERR, "Internal buffer overflow [%d]", int(w->capacity));
    w->overflow = 1;
    return;
  }
  // At most 7 + 32 bits are in flight, so a 64-bit accumulator holds them all.
  uint64_t acc = (uint64_t(w->acc) << n) | low_bits(value, n);
  while (total >= 8) {
    total -= 8;
    w->out[w->bytes++] = uint8_t(acc >> total);
  }
  w->acc = uint32_t(low_bits(acc, total));
  w->pending = uint8_t(total);
}

void WritePadding(sms_ts_cdma_writer *w)
{
  if (w->pending == 0 || w->overflow)
    return;
  if (w->bytes >= w->capacity) {
    SMS_CDMA_LOG(VANT_LOG_ERR, "Internal buffer overflow [%d]", int(w->capacity));
    w->overflow = 1;
    return;
  }
  w->out[w->bytes++] = uint8_t(w->acc << (8 - w->pending));
  w->acc = 0;
  w->pending = 0;
}

uint32_t ReadBits(sms_ts_cdma_reader *r, uint32_t n)
{
  if (n > 32) {
    SMS_CDMA_LOG(VANT_LOG_WARN, "Should not read more that 32 bits");
    return 0;
  }
  if (n > 16) {  // keep the cache within 32 bits: up to 7 cached plus 24 loaded
    uint32_t high = ReadBits(r, n - 16);
    return (high << 16) | ReadBits(r, 16);
  }
  if (n == 0 || r->overrun)
    return 0;
  while (r->cached < n) {
    if (r->next >= r->len) {
      r->overrun = 1;
      r->cached = 0;
      return 0;
    }
    r->cache = (r->cache << 8) | r->pdu[r->next++];
    r->cached = uint8_t(r->cached + 8);
  }
  r->cached = uint8_t(r->cached - n);
  return uint32_t(low_bits(r->cache >> r->cached, n));
}

void sms_cdma_copy_bits(sms_ts_cdma_reader *r, sms_ts_cdma_writer *w, uint32_t nbits)
{
  // Whole output bytes while the writer sits on a byte boundary and they all fit: the reader's
  // steps inlined, one byte at a time.
  if (w->pending == 0 && !w->overflow && w->bytes + nbits / 8 <= w->capacity) {
    for (; nbits >= 8; nbits -= 8) {
      if (r->cached < 8) {
        if (r->next >= r->len)
          break;  // ReadBits below marks the overrun
        r->cache = (r->cache << 8) | r->pdu[r->next++];
        r->cached = uint8_t(r->cached + 8);
      }
      r->cached = uint8_t(r->cached - 8);
      w->out[w->bytes++] = uint8_t(r->cache >> r->cached);
    }
  }
  for (; nbits >= 16 && !r->overrun; nbits -= 16)
    WriteBits(w, ReadBits(r, 16), 16);
  if (nbits > 0 && !r->overrun)
    WriteBits(w, ReadBits(r, nbits), nbits);
}
