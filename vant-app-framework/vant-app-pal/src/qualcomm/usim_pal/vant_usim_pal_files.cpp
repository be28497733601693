// The card's identity files: one transparent read per file into a 256-byte buffer, decoded into
// the SIM information record. Every copy is bounded by the content, the buffer and the field.
#include <algorithm>
#include <cstring>

#include "vant_hex.h"
#include "vant_log.h"
#include "vant_usim_pal.h"

namespace {

constexpr uint16_t kMf = 0x3F00;
constexpr uint16_t kAdfUsim = 0x7FFF;
constexpr uint16_t kDfGsm = 0x7F20;
constexpr uint16_t kEfImsi = 0x6F07;
// 31 characters leave room for a terminator in the 32-byte imsi and iccid fields.
constexpr size_t kTextMax = 31;  // IMSI and ICCID texts
// The ten MSISDN number bytes start 12 bytes before the end of the content. Shorter content gives
// an empty MSISDN.
constexpr int32_t kMsisdnMin = 12;

// The table is indexed by the siminfo type, 1 to 11; entry 0 is unused. PLMN and IMSI share 0x6F07
// because the PLMN is cut from the IMSI.
const uint16_t k_file_ids[] = {0,      0x2FE2, 0x6F07, 0x6F07, 0x6F40, 0x6F46,
                               0x6F05, 0x6FAD, 0x6F38, 0x6F3E, 0x6F3F, 0x6FC5};

void put_path(uim_file_id_type_v01 *f, unsigned i, uint16_t element)
{
  // Each path element takes two bytes, low byte first: 0x3F00 is stored as 00 3F.
  f->path[2 * i] = uint8_t(element & 0xFF);  // low byte first
  f->path[2 * i + 1] = uint8_t(element >> 8);
  VANT_LOG(VANT_LOG_DEBUG, "Info, high_path_addr: 0x%x, low_path_addr: 0x%x.\n", element >> 8, element & 0xFF);
}

// Digits of nibbles up to the first filler (0xF), at most kTextMax characters.
struct digit_text {
  char *out;
  size_t n = 0;
  bool ended = false;
  explicit digit_text(char *o) : out(o) {}
  void add(unsigned nibble)
  {
    // Once a filler or the cap has been seen, the text stays ended, so digits after a filler are
    // dropped.
    if (ended || nibble == 0xF || n >= kTextMax) {
      ended = true;
      return;
    }
    out[n++] = vant_hex_digit_char(nibble);
  }
};

void decode_imsi(const uint8_t *buf, int32_t len, vant_usim_sim_info *info)
{
  memset(info->imsi, 0, sizeof info->imsi);
  digit_text t(info->imsi);
  // Byte 0 is the length and is not used here. The low nibble of byte 1 is skipped; its high
  // nibble is the first digit. For example, 08 29 54 decodes to "245".
  if (len >= 2)
    t.add(buf[1] >> 4);
  for (int32_t i = 2; i < len; i++) {
    t.add(buf[i] & 0xF);
    t.add(buf[i] >> 4);
  }
  memset(info->plmn, 0, sizeof info->plmn);
  // The PLMN is the first five IMSI digits. Because imsi is zero-padded, a shorter IMSI gives a
  // shorter PLMN.
  memcpy(info->plmn, info->imsi, 5);
  VANT_LOG(VANT_LOG_INFO, "Info, IMSI:[%s] PLMN:[%s].\n", info->imsi, info->plmn);
}

void decode_msisdn(const uint8_t *buf, int32_t len, vant_usim_sim_info *info)
{
  memset(info->msisdn, 0, sizeof info->msisdn);
  if (len >= kMsisdnMin) {
    // The ten number bytes of the record's last fourteen; filler and other non-digits skipped.
    const uint8_t *number = buf + len - kMsisdnMin;
    size_t n = 0;
    for (int i = 0; i < 10; i++)
      for (unsigned nibble : {unsigned(number[i] & 0xF), unsigned(number[i] >> 4)})
        if (nibble <= 9)
          info->msisdn[n++] = char('0' + nibble);
  }
  VANT_LOG(VANT_LOG_INFO, "Info, MSISDN:%s.\n", info->msisdn);
}

void decode_spn(const uint8_t *buf, int32_t len, vant_usim_sim_info *info)
{
  memset(info->spn, 0, sizeof info->spn);
  // Byte 0 is skipped and copying stops at the first zero byte or the content's end. spn[63] is
  // never written, so the text stays terminated. Filler 0xFF bytes then become 0, so the name ends
  // at the first filler.
  for (int32_t i = 1; i < len && buf[i] != 0 && size_t(i) < sizeof info->spn; i++)
    info->spn[i - 1] = buf[i];
  for (uint8_t &b : info->spn)
    if (b == 0xFF)
      b = 0;
  VANT_LOG(VANT_LOG_INFO, "Info, SPN:%s.\n", reinterpret_cast<const char *>(info->spn));
}

void decode_gid(const uint8_t *buf, int32_t len, uint8_t (&gid)[8])
{
  uint8_t first[8] = {0};
  // The first eight bytes go into a zero-filled copy, so short content reads as zeros. At most
  // seven bytes are taken, up to the first 0 or 0xFF, and gid[7] stays 0.
  memcpy(first, buf, size_t(std::min<int32_t>(len, 8)));
  memset(gid, 0, sizeof gid);
  for (size_t i = 0; i < sizeof gid - 1 && first[i] != 0 && first[i] != 0xFF; i++)
    gid[i] = first[i];
}

void decode_pnn(const uint8_t *content, int32_t len, vant_usim_sim_info *info)
{
  uint8_t buf[32] = {0};  // the first 32 bytes of the read
  memcpy(buf, content, size_t(std::min<int32_t>(len, sizeof buf)));
  memset(info->pnn, 0, sizeof info->pnn);
  // Only content with 0x43 in byte 0 and a non-zero byte 1 is decoded; otherwise pnn stays all
  // zeros.
  if (buf[0] != 0x43 || buf[1] == 0)
    return;
  // Byte 1 less one, in bytes, gives the septet count. For example, 8 gives (7 x 8) / 7 = 8
  // septets, and 255 gives 290, which the uint8_t cast turns into 34 and the cap into 32.
  unsigned n = uint8_t(((buf[1] - 1) * 8) / 7);
  n = std::min<unsigned>(n, sizeof info->pnn);
  const uint8_t *src = buf + 3;  // inside the first 32 bytes for every septet asked
  for (unsigned i = 0; i < n; i++) {
    unsigned bit = i * 7;
    // Septets are packed from the low bit up: septet i starts at bit 7i. When that bit offset is
    // above 1, the septet runs into the next byte. For example, septet 1 is src[0] >> 7 combined
    // with src[1] << 1.
    unsigned v = src[bit / 8] >> (bit % 8);
    if (bit % 8 > 1)
      v |= unsigned(src[bit / 8 + 1]) << (8 - bit % 8);
    info->pnn[i] = uint8_t(v & 0x7F);
  }
  VANT_LOG(VANT_LOG_INFO, "decode_data->pnn=%.*s.\n", int(sizeof info->pnn), reinterpret_cast<const char *>(info->pnn));
}

bool skippable(int type)
{
  // An unreadable SPN, MSISDN or PNN (the last two are record files) does not end the reading.
  return type == E_VANT_USIM_SIMINFO_TYPE_SPN || type == E_VANT_USIM_SIMINFO_TYPE_MSISDN ||
         type == E_VANT_USIM_SIMINFO_TYPE_PNN;
}

// The file id follows the card type last decoded, so SIM or USIM paths depend on an earlier
// card-status decode. A read failure is forgiven only for a skippable type during an all-read; a
// decode failure is always fatal.
int read_one(int type, vant_usim_sim_info *info, bool all)
{
  uim_file_id_type_v01 file_id{};
  uint8_t buf[VANT_USIM_READ_BUF_SIZE];
  int32_t len = 0;
  if (vant_usim_package_file_id(type, vant_usim_cur_card_type(), &file_id) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, package file id data failed.\n");
    return -1;
  }
  if (vant_qmi_uim_read_transparent(&file_id, buf, &len) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, qmi uim read record failed,type=%d\n", type);
    return all && skippable(type) ? 0 : -1;
  }
  if (vant_usim_decode_siminfo(buf, len, info, type) != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, usim decode siminfo(siminfo_type:%d) failed.\n", type);
    return -1;
  }
  return 0;
}

// Reads EF IMSI under the MF and the given DF on the primary session, asking for length bytes.
int send_read(uint16_t df, uint16_t length, uim_read_transparent_resp_msg_v01 *resp)
{
  uim_read_transparent_req_msg_v01 req{};
  req.session_information.session_type = UIM_SESSION_TYPE_PRIMARY_GW_V01;
  req.file_id.file_id = kEfImsi;
  req.file_id.path_len = 4;
  put_path(&req.file_id, 0, kMf);
  put_path(&req.file_id, 1, df);
  req.read_transparent.length = length;
  memset(resp, 0, sizeof *resp);
  return vant_usim_pal_send(QMI_UIM_READ_TRANSPARENT_REQ_V01, &req, sizeof req, resp, sizeof *resp,
                            VANT_UIM_TIMEOUT_MS);
}

}  // namespace

int vant_usim_package_file_id(int siminfo_type, int32_t card_type, uim_file_id_type_v01 *file_id)
{
  memset(file_id, 0, sizeof *file_id);
  // The range check keeps the k_file_ids index within 1 to 11. Any other type keeps file id 0, but
  // a path is still built.
  if (siminfo_type >= E_VANT_USIM_SIMINFO_TYPE_ICCID && siminfo_type <= E_VANT_USIM_SIMINFO_TYPE_PNN)
    file_id->file_id = k_file_ids[siminfo_type];
  else
    VANT_LOG(VANT_LOG_ERR, "Error, unknown siminfo type(type:%d).\n", siminfo_type);
  put_path(file_id, 0, kMf);
  // The ICCID sits directly under the MF. Every other file goes under the GSM DF for a SIM
  // application and under the USIM ADF otherwise, including card type -1.
  if (siminfo_type == E_VANT_USIM_SIMINFO_TYPE_ICCID) {
    file_id->path_len = 2;
    return 0;
  }
  put_path(file_id, 1, card_type == UIM_APP_TYPE_SIM_V01 ? kDfGsm : kAdfUsim);
  file_id->path_len = 4;
  return 0;
}

int vant_qmi_uim_read_transparent(const uim_file_id_type_v01 *file_id, uint8_t *buf, int32_t *len)
{
  // The buffer and the length are cleared first, so a failed read leaves empty content.
  memset(buf, 0, VANT_USIM_READ_BUF_SIZE);
  *len = 0;
  uim_read_transparent_req_msg_v01 req{};
  req.session_information.session_type = UIM_SESSION_TYPE_PRIMARY_GW_V01;
  req.file_id = *file_id;
  auto *resp = new (std::nothrow) uim_read_transparent_resp_msg_v01();
  if (!resp)
    return -1;
  int rc = vant_usim_pal_send(QMI_UIM_READ_TRANSPARENT_REQ_V01, &req, sizeof req, resp, sizeof *resp,
                              VANT_UIM_TIMEOUT_MS);
  int result = -1;
  // Success needs both the transport code and a valid read result.
  if (rc == QMI_NO_ERR && resp->read_result_valid == 1) {
    // Contents beyond the buffer are cut.
    uint32_t n = std::min<uint32_t>(resp->read_result.content_len, VANT_USIM_READ_BUF_SIZE);
    memcpy(buf, resp->read_result.content, n);
    *len = int32_t(n);
    result = 0;
  } else {
    VANT_LOG(VANT_LOG_ERR, "Error, read transparent failed(qmi_error:%d, result:%d, error:0x%x, FileID:0x%x).\n", rc,
             int(resp->resp.result), unsigned(resp->resp.error), unsigned(file_id->file_id));
    // Error codes 3 and 82 get only the error line, without the extra warning.
    if (resp->resp.error != 3 && resp->resp.error != 82)
      VANT_LOG(VANT_LOG_WARN, "Info, qmi uim read transparent [FileID:0x%x] failed.\n", unsigned(file_id->file_id));
  }
  delete resp;
  return result;
}

int vant_usim_decode_siminfo(const uint8_t *buf, int32_t len, vant_usim_sim_info *info, int type)
{
  if (!info || !buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return 3;
  }
  // Clamping to 0-256 keeps a negative or oversized length from driving any loop past the buffer.
  len = std::max<int32_t>(0, std::min<int32_t>(len, VANT_USIM_READ_BUF_SIZE));
  switch (type) {
  case E_VANT_USIM_SIMINFO_TYPE_ICCID: {
    memset(info->iccid, 0, sizeof info->iccid);
    // Each byte gives its low nibble first: 0x98 becomes "89". The bound stops at 15 bytes, which
    // is 30 characters, and filler nibbles are kept as 'F'.
    for (int32_t i = 0; i < len && size_t(2 * i + 1) < kTextMax; i++) {
      info->iccid[2 * i] = vant_hex_digit_char(buf[i] & 0xF);
      info->iccid[2 * i + 1] = vant_hex_digit_char(buf[i] >> 4);
    }
    VANT_LOG(VANT_LOG_INFO, "Info, ICCID:%s.\n", info->iccid);
    return 0;
  }
  case E_VANT_USIM_SIMINFO_TYPE_PLMN:
  case E_VANT_USIM_SIMINFO_TYPE_IMSI:
    // Byte 0 is the IMSI length, and a length above 16 is refused. Both PLMN and IMSI decode the
    // whole file, so either one refreshes both fields.
    if (len > 0 && buf[0] > 16) {
      VANT_LOG(VANT_LOG_ERR, "Error, source imsi buffer too short.\n");
      return -1;
    }
    decode_imsi(buf, len, info);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_MSISDN:
    decode_msisdn(buf, len, info);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_SPN:
    decode_spn(buf, len, info);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_LANGUAGE:
    memset(info->language, 0, sizeof info->language);
    for (int32_t i = 0; i < len && size_t(i) < sizeof info->language - 1; i++)
      info->language[i] = char(buf[i] >= 0x20 && buf[i] <= 0x5E ? buf[i] + 0x20 : buf[i]);
    VANT_LOG(VANT_LOG_INFO, "Info, LANGUAGE:%s.\n", info->language);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_AD:
    // The read buffer is zeroed before each read: nothing of an earlier file shows behind.
    memset(info->ad, 0, sizeof info->ad);
    memcpy(info->ad, buf, size_t(std::min<int32_t>(len, sizeof info->ad)));
    VANT_LOG(VANT_LOG_INFO, "Info, AD[3]:%d.\n", info->ad[3]);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_UST:
    memset(info->ust, 0, sizeof info->ust);
    // ust[0] records the content length (its low 8 bits) even when more than 15 bytes were read.
    // For example, len 20 stores 20 and copies only 15 bytes.
    info->ust[0] = uint8_t(len & 0xFF);
    memcpy(info->ust + 1, buf, size_t(std::min<int32_t>(len, sizeof info->ust - 1)));
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_GID1:
    decode_gid(buf, len, info->gid1);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_GID2:
    decode_gid(buf, len, info->gid2);
    return 0;
  case E_VANT_USIM_SIMINFO_TYPE_PNN:
    decode_pnn(buf, len, info);
    return 0;
  default:
    VANT_LOG(VANT_LOG_ERR, "Error, Unkonw siminfo type(type:%d).\n", type);
    // An unknown type still returns 0, with nothing decoded.
    return 0;
  }
}

int vant_usim_pal_get_usim_info(int siminfo_type, vant_usim_sim_info *info)
{
  VANT_LOG(VANT_LOG_INFO, "read siminfo_type[%d].\n", siminfo_type);
  if (!info) {
    VANT_LOG(VANT_LOG_ERR, "Error,Invaild param.\n");
    return 3;
  }
  // A single type gets no forgiveness: any failed read gives -1.
  if (siminfo_type != E_VANT_USIM_SIMINFO_TYPE_ALL)
    return read_one(siminfo_type, info, false);
  // Types 1 to 11 are read in order, so EF IMSI is read twice, once for PLMN and once for IMSI.
  // The loop stops at the first fatal failure, and the fields read so far stay filled.
  for (int type = E_VANT_USIM_SIMINFO_TYPE_ICCID; type <= E_VANT_USIM_SIMINFO_TYPE_PNN; type++)
    if (read_one(type, info, true) != 0)
      return -1;
  return 0;
}

int vant_usim_decode_imsi_digits(const uint8_t *content, int32_t len, char *buf, int size)
{
  // Nibbles 10-14 map to '*', '#', 'A', 'B' and 'C'. Nibble 15 is the filler and never indexes the
  // table.
  static const char k_map[] = "0123456789*#ABC";
  if (len < 1 || size < 1)
    return -1;
  // At most nine bytes: the length byte and eight of digits.
  int32_t bytes = std::min<int32_t>({int32_t(content[0]), len - 1, 8});
  int out = 0;
  for (int32_t i = 0; i < 2 * bytes; i++) {
    // Within each byte, the low nibble comes before the high one.
    unsigned nibble = i % 2 ? content[1 + i / 2] >> 4 : content[1 + i / 2] & 0xF;
    if (nibble == 0xF)
      break;  // filler: the digits end here
    if (i == 0)
      continue;  // parity and identity type
    // Room is kept for the terminator: a size of 1 writes only the terminator.
    if (out >= size - 1)
      break;
    buf[out++] = k_map[nibble];
  }
  buf[out] = '\0';
  return 0;
}

int vant_qmi_uim_get_imsi(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  auto *resp = new (std::nothrow) uim_read_transparent_resp_msg_v01();
  if (!resp)
    return -1;
  int result = -1;
  // The USIM ADF is tried first. The GSM DF is tried only when that transport call fails; a USIM
  // reply without a read result does not fall back. Nine bytes are requested: the length byte and
  // eight bytes of digits.
  if (send_read(kAdfUsim, 9, resp) == QMI_NO_ERR || send_read(kDfGsm, 9, resp) == QMI_NO_ERR) {
    if (resp->read_result_valid == 1) {
      int32_t len = int32_t(std::min<uint32_t>(resp->read_result.content_len, 9));
      VANT_LOG(VANT_LOG_INFO, "IMSI len %d\n", len);
      for (int32_t i = 0; i < len; i++)
        VANT_LOG(VANT_LOG_DEBUG, "IMSI[%d][0x%02X]\n", i, resp->read_result.content[i]);
      result = vant_usim_decode_imsi_digits(resp->read_result.content, len, buf, size);
    }
  }
  delete resp;
  return result;
}

int vant_usim_pal_get_imsi(char *buf, int size)
{
  if (!buf) {
    VANT_LOG(VANT_LOG_ERR, "Error, param pointer is NULL.\n");
    return -1;
  }
  // The reader's -1 is passed on unchanged, and buf is logged only on success.
  int rc = vant_qmi_uim_get_imsi(buf, size);
  if (rc != 0) {
    VANT_LOG(VANT_LOG_ERR, "Error, get imsi failed.\n");
    return rc;
  }
  VANT_LOG(VANT_LOG_INFO, "IMSI:%s\n", buf);
  return 0;
}
