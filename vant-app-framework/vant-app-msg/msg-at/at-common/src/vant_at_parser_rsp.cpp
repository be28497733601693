// The chunked response buffer and the frame that carries it to the client.
#include <cstdlib>
#include <cstring>

#include "vant_abort.h"
#include "vant_at_parser.h"
#include "vant_at_parser_internal.h"
#include "vant_ipc_server.h"
#include "vant_log.h"

namespace {

// The header is 16 little-endian bytes: this magic, the code as 16 bits, the type as 16 bits, the
// text length counting its NUL, then value.
constexpr uint32_t kFrameMagic = 0x432EAEF8;
constexpr uint32_t kFrameHeader = 16;
// Frames go to the socket in slices of at most this many bytes.
constexpr uint32_t kPiece = 4096;

char *new_chunk(void)
{
  // One spare byte keeps even a full chunk NUL-terminated for logging.
  auto *c = static_cast<char *>(calloc(1, VANT_AT_RSP_CHUNK + 1));
  VANT_CHECK_ALLOC(c);
  return c;
}

void put_le(uint8_t *p, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; i++)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Keeps the first keep characters.
void truncate_to(vant_at_rsp *rsp, int32_t keep)
{
  // keep = VANT_AT_RSP_CHUNK + 5 gives last = 1 and leaves 5 characters in that chunk; keep 0
  // empties chunk 0 but keeps it allocated.
  int32_t last = keep > 0 ? (keep - 1) / VANT_AT_RSP_CHUNK : 0;
  for (int32_t i = last + 1; i < rsp->count; i++) {
    free(rsp->chunks[i]);
    rsp->chunks[i] = nullptr;
    rsp->lengths[i] = 0;
  }
  rsp->count = last + 1;
  rsp->lengths[last] = keep - last * VANT_AT_RSP_CHUNK;
  rsp->chunks[last][rsp->lengths[last]] = '\0';
}

}  // namespace

void vant_at_rsp_init(vant_at_rsp *rsp)
{
  // Chunk 0 exists from here on, which vant_at_rsp_add_len and vant_at_rsp_length require through
  // their count >= 1 checks.
  memset(rsp, 0, sizeof *rsp);
  rsp->chunks[0] = new_chunk();
  rsp->count = 1;
}

void vant_at_rsp_add(vant_at_rsp *rsp, const char *text)
{
  if (text)
    vant_at_rsp_add_len(rsp, text, static_cast<int32_t>(strlen(text)));
}

void vant_at_rsp_add_len(vant_at_rsp *rsp, const char *data, int32_t length)
{
  if (!rsp || rsp->count < 1 || !data || length <= 0)
    return;
  int32_t cur = rsp->count - 1;
  while (rsp->lengths[cur] + length > VANT_AT_RSP_CHUNK) {
    int32_t room = VANT_AT_RSP_CHUNK - rsp->lengths[cur];
    memcpy(rsp->chunks[cur] + rsp->lengths[cur], data, room);
    rsp->lengths[cur] = VANT_AT_RSP_CHUNK;
    rsp->chunks[cur][VANT_AT_RSP_CHUNK] = '\0';
    data += room;
    length -= room;
    // At the chunk limit the text that does not fit is dropped after the log line.
    if (rsp->count == VANT_AT_RSP_MAX_CHUNKS) {
      VANT_LOG(VANT_LOG_ERR, "rsp too long\n");
      return;
    }
    cur = rsp->count++;
    rsp->chunks[cur] = new_chunk();
  }
  memcpy(rsp->chunks[cur] + rsp->lengths[cur], data, length);
  rsp->lengths[cur] += length;
  rsp->chunks[cur][rsp->lengths[cur]] = '\0';
}

void vant_at_rsp_free(vant_at_rsp *rsp)
{
  if (!rsp)
    return;
  // Stops at the first empty slot, relying on chunks being filled from index 0 without gaps.
  for (int32_t i = 0; i < VANT_AT_RSP_MAX_CHUNKS && rsp->chunks[i]; i++) {
    free(rsp->chunks[i]);
    rsp->chunks[i] = nullptr;
  }
  memset(rsp->lengths, 0, sizeof rsp->lengths);
  rsp->count = 0;
}

void vant_at_rsp_logprint(const vant_at_rsp *rsp)
{
  for (int32_t i = 0; rsp && i < rsp->count; i++)
    VANT_LOG(VANT_LOG_DEBUG, "[%d]:%s\n", static_cast<int>(i), rsp->chunks[i]);
}

int32_t vant_at_rsp_length(const vant_at_rsp *rsp)
{
  if (!rsp || rsp->count < 1)
    return 0;
  return (rsp->count - 1) * VANT_AT_RSP_CHUNK + rsp->lengths[rsp->count - 1];
}

void vant_at_rsp_add_final(vant_at_rsp *rsp, const char *text)
{
  if (!rsp || rsp->count < 1 || !text)
    return;
  int32_t need = static_cast<int32_t>(strlen(text));
  // Truncation happens only when the final text fits with its line end; the kept part, "\r\n" and
  // the final text then total exactly VANT_AT_RSP_MAX.
  if (vant_at_rsp_length(rsp) + need > VANT_AT_RSP_MAX && need + 2 <= VANT_AT_RSP_MAX) {
    // Cut the information text, close its line, and keep the final result code.
    VANT_LOG(VANT_LOG_ERR, "rsp too long\n");
    truncate_to(rsp, VANT_AT_RSP_MAX - need - 2);
    vant_at_rsp_add(rsp, "\r\n");
  }
  vant_at_rsp_add(rsp, text);
}

uint8_t *vant_at_rsp_frame(uint16_t type, int16_t code, uint32_t value, const vant_at_rsp *rsp,
                           uint32_t *len)
{
  uint32_t text_len = static_cast<uint32_t>(vant_at_rsp_length(rsp));
  *len = kFrameHeader + text_len + 1;
  // calloc leaves the byte after the copied text zero, which is the NUL counted in the header
  // length.
  auto *frame = static_cast<uint8_t *>(calloc(1, *len));
  VANT_CHECK_ALLOC(frame);
  put_le(frame, kFrameMagic, 4);
  // Casting to uint16_t keeps the bit pattern of a negative code.
  put_le(frame + 4, static_cast<uint16_t>(code), 2);
  put_le(frame + 6, type, 2);
  put_le(frame + 8, text_len + 1, 4);
  put_le(frame + 12, value, 4);
  uint8_t *p = frame + kFrameHeader;
  for (int32_t i = 0; rsp && i < rsp->count; i++) {
    memcpy(p, rsp->chunks[i], rsp->lengths[i]);
    p += rsp->lengths[i];
  }
  return frame;
}

int32_t vant_at_cmd_sent_rsp_ptr(uint16_t type, int16_t code, uint32_t value, const vant_at_rsp *rsp,
                                 const vant_cmd_q_data *node)
{
  uint32_t total = 0;
  uint8_t *frame = vant_at_rsp_frame(type, code, value, rsp, &total);
  // A failed slice is logged and the rest is still sent; the function returns 0 either way.
  for (uint32_t off = 0; off < total; off += kPiece) {
    uint32_t piece = total - off < kPiece ? total - off : kPiece;
    int rc = vant_send_rsp_to_sock(0, frame + off, piece, node);
    if (rc != 0)
      VANT_LOG(VANT_LOG_ERR, "at rsp send failed,error: %d.\n", rc);
  }
  free(frame);
  return 0;
}
