// Slow paths of the 3GPP2 bit writer and reader, and bulk bit copies.
#include "sms_cdma_internal.h"

void sms_cdma_refuse_write(sms_ts_cdma_writer *w, const char *who)
{
  SMS_LOG_AS(VANT_LOG_ERR, who, "Internal buffer overflow [%d]", int(w->capacity));
  w->overflow = 1;
}

void sms_cdma_refuse_read(void)
{
  SMS_LOG_AS(VANT_LOG_WARN, "ReadBits", "Should not read more that 32 bits");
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
