// DELIVER, SUBMIT, STATUS-REPORT and COMMAND TPDUs (TS 23.040 9.2.2). Every read is checked
// against the TPDU's length first: these bytes come from the network or from a client.
#include "sms_tpdu.h"

#include <cstring>

#include "sms_log_as.h"
#include "vant_sms_codec.h"

namespace {

enum {
  TPDU_SCRATCH = 256,  // more than any TPDU: 1 + 22 + 1 + 1 + 7 + 1 + 7 + 141
};

int too_short(const char *name, uint32_t n)
{
  SMS_INFO_AS(name, "invalid data size=%d", static_cast<int>(n));
  return SMS_ERR_TPDU;
}

int field_overrun(const char *name, uint32_t pos, uint32_t len, uint32_t n)
{
  SMS_INFO_AS(name, "SMS_TS_DEBUG : pos = %d, IE Length = %d, PDU Len = %d",
                 static_cast<int>(pos), static_cast<int>(len), static_cast<int>(n));
  return SMS_ERR_TPDU;
}

// The address field at octet pos must end before the TPDU does, with `after` more octets
// behind its digits; returns the field's length or a negative code.
int decode_address_at(const char *name, const uint8_t *t, uint32_t n, uint32_t pos,
                      uint32_t after, vant_sms_address *addr)
{
  if (pos >= n)
    return too_short(name, n);
  uint32_t d = t[pos];
  if ((d + 1) / 2 + pos + after >= n)
    return field_overrun(name, pos, d, n);
  int a = DecodeAddress(&t[pos], addr);
  return a > 0 ? a : too_short(name, n);
}

// TP-UDL at octet p and the user data behind it. The octets that TP-UDL claims must all lie
// inside the TPDU: ceil(7u / 8) of them for septets, u for octets; and no more than TP-UD holds
// (160 septets, 140 octets), or the message would pass as one without text.
int decode_user_data(const char *name, const uint8_t *t, uint32_t n, uint32_t p,
                     const sms_ts_dcs *dcs, int udhi, sms_ts_user_data *ud, int overflow_code)
{
  if (p >= n)
    return too_short(name, n);
  uint32_t u = t[p];
  bool septets = dcs->alphabet == SMS_ALPHABET_GSM7;
  bool fits = septets ? 7 * u + 8 * (p + 1) <= 8 * n && u <= SMS_MAX_TP_UD * 8 / 7
                      : p + u < n && u <= SMS_MAX_TP_UD;
  if (!fits)
    return field_overrun(name, p, u, n);
  int r = DecodeGwUserData(dcs, u, &t[p + 1], udhi, ud);
  if (r > SMS_MAX_TP_UD) {
    if (r != 255)
      SMS_INFO_AS(name, "User Data Length has exceeded capacity: UDL = %d", static_cast<int>(u));
    return overflow_code;
  }
  return SMS_OK;
}

// A header in which no element was valid has been ignored: the record then says there is no
// header, so that it encodes to its text alone.
template <typename M>
void drop_empty_header(M *m)
{
  if (m->user_data.num_headers == 0)
    m->udhi = 0;
}

// Header plus data must fit the 140 octets of TP-UD.
bool user_data_fits(const sms_ts_dcs *dcs, const sms_ts_user_data *ud)
{
  uint32_t h = 0;
  if (ud->num_headers > 0) {
    h = 1;
    int count = ud->num_headers < SMS_MAX_UD_HEADERS ? int{ud->num_headers} : int{SMS_MAX_UD_HEADERS};
    for (int i = 0; i < count; i++)
      h += sms_ts_udh_ie_length(&ud->headers[i]);
  }
  uint32_t body = dcs->alphabet == SMS_ALPHABET_GSM7 ? 7u * (ud->data_len + 1u) / 8u : ud->data_len;
  return h + body <= SMS_MAX_TP_UD;
}

// TP-UDL and TP-UD at buf[pos]; the new end of the TPDU, or a negative code.
int encode_user_data(const char *name, uint8_t *buf, uint32_t pos, const sms_ts_dcs *dcs,
                     const sms_ts_user_data *ud)
{
  if (!user_data_fits(dcs, ud)) {
    SMS_INFO_AS(name, "User Data Length has exceeded capacity");
    return SMS_ERR_ENCODE;
  }
  uint32_t written = EncodeUserData(dcs, ud, &buf[pos]);
  // The estimate above may miss a fill octet behind a header: check what was written.
  if (written == 0 || written - 1 > SMS_MAX_TP_UD) {
    SMS_INFO_AS(name, "User Data Length has exceeded capacity");
    return SMS_ERR_ENCODE;
  }
  return static_cast<int>(pos + written);
}

int encode_address_at(const char *name, uint8_t *buf, uint32_t pos, const vant_sms_address *addr)
{
  int a = EncodeAddress(addr, &buf[pos]);
  if (a == 0) {
    SMS_INFO_AS(name, "EncodeAddress err");
    return SMS_ERR_ENCODE;
  }
  return static_cast<int>(pos) + a;
}

// The DCS octet as received while the record still says what it said, so that reserved bits (a
// class without its flag) survive a decode and encode; else the octet the record gives.
uint8_t dcs_octet(const sms_ts_dcs *dcs, uint8_t received)
{
  sms_ts_dcs as_received{};
  DecodeDcs(&received, &as_received);
  if (as_received.msg_class == dcs->msg_class && as_received.is_compressed == dcs->is_compressed &&
      as_received.alphabet == dcs->alphabet && as_received.msg_waiting == dcs->msg_waiting &&
      as_received.msg_waiting_active == dcs->msg_waiting_active &&
      as_received.msg_waiting_kind == dcs->msg_waiting_kind && as_received.raw_dcs == dcs->raw_dcs)
    return received;
  uint8_t out = 0;
  sms_ts_encode_dcs_byte(dcs, &out);
  return out;
}

// Copies the TPDU built in buf to the caller's buffer, which is cleared behind it.
int finish(uint8_t *out, uint32_t capacity, const uint8_t *buf, int end, uint32_t *len)
{
  memset(out, 0, capacity);
  if (static_cast<uint32_t>(end) > capacity)
    return SMS_ERR_NO_ROOM;
  memcpy(out, buf, static_cast<size_t>(end));
  *len = static_cast<uint32_t>(end);
  return SMS_OK;
}

}  // namespace

int DecodeDeliver(const uint8_t *t, uint32_t n, vant_sms_deliver *m)
{
  const char *name = "DecodeDeliver";
  uint8_t fo = t[0];
  m->more_msgs = !(fo & 0x04);
  m->status_report_ind = (fo >> 5) & 1;
  m->udhi = (fo >> 6) & 1;
  m->reply_path = (fo >> 7) & 1;
  if (n <= 1)
    return too_short(name, n);
  uint32_t d = t[1];
  if ((d + 1) / 2 + 3 >= n)
    return too_short(name, n);
  int a = DecodeAddress(&t[1], &m->orig_address);
  if (a == 0) {
    SMS_INFO_AS(name, "invalid param size in sms_ts_decode_deliver");
    return SMS_ERR_TPDU;
  }
  uint32_t pos = 1 + static_cast<uint32_t>(a);
  if (pos + 1 >= n)
    return too_short(name, n);
  m->pid = t[pos];
  m->dcs_octet = t[pos + 1];
  uint32_t c = static_cast<uint32_t>(DecodeDcs(&t[pos + 1], &m->dcs));
  // A return-call message with a waiting indication is a voice mail to keep.
  if (m->pid == 0x5F && m->dcs.msg_waiting_kind != SMS_MSG_WAITING_VOICEMAIL) {
    m->dcs.msg_waiting_kind = SMS_MSG_WAITING_VOICEMAIL;
    m->dcs.msg_waiting = SMS_MSG_WAITING_STORE;
    m->dcs.msg_waiting_active = 1;
  }
  uint32_t p = pos + 1 + c;
  if (p + 6 >= n)
    return too_short(name, n);
  DecodeTimestamp(&t[p], &m->scts);
  int r = decode_user_data(name, t, n, p + SMS_TIMESTAMP_OCTETS, &m->dcs, m->udhi, &m->user_data,
                           SMS_ERR_TPDU);
  if (r != SMS_OK)
    return r;
  drop_empty_header(m);
  vant_sms_bcd_datetime_to_str(m->scts, m->timestamp_text, 0);
  return SMS_OK;
}

int DecodeSummit(const uint8_t *t, uint32_t n, vant_sms_submit *m)
{
  const char *name = "DecodeSummit";
  uint8_t fo = t[0];
  m->reject_duplicates = (fo >> 2) & 1;
  m->validity.format = (fo >> 3) & 3;
  m->status_report_req = (fo >> 5) & 1;
  m->udhi = (fo >> 6) & 1;
  m->reply_path = (fo >> 7) & 1;
  if (n <= 1)
    return too_short(name, n);
  m->msg_ref = t[1];
  int a = decode_address_at(name, t, n, 2, 2, &m->dest_address);
  if (a < 0)
    return a;
  uint32_t pos = 2 + static_cast<uint32_t>(a);
  if (pos + 1 >= n)
    return too_short(name, n);
  m->pid = t[pos];
  m->dcs_octet = t[pos + 1];
  uint32_t c = static_cast<uint32_t>(DecodeDcs(&t[pos + 1], &m->dcs));
  uint32_t p = pos + 1 + c;
  if (p >= n)
    return too_short(name, n);
  if ((m->validity.format == SMS_VPF_ENHANCED || m->validity.format == SMS_VPF_ABSOLUTE) &&
      p + 6 >= n)
    return too_short(name, n);
  m->vp_octet = t[p];
  int v = DecodeGwValidity(&t[p], &m->validity);
  if (m->validity.format != SMS_VPF_NONE && v == 0)
    return too_short(name, n);
  int r = decode_user_data(name, t, n, p + static_cast<uint32_t>(v), &m->dcs, m->udhi,
                           &m->user_data, SMS_ERR_SUBMIT_UD);
  if (r != SMS_OK)
    return r;
  drop_empty_header(m);
  const sms_ts_timestamp &vt =
      m->validity.format == SMS_VPF_ENHANCED ? m->validity.enhanced.time : m->validity.time;
  vant_sms_bcd_datetime_to_str(vt, m->vp_text, 0);
  return SMS_OK;
}

int DecodeStatusReport(const uint8_t *t, uint32_t n, vant_sms_status_report *m)
{
  const char *name = "DecodeStatusReport";
  uint8_t fo = t[0];
  m->udhi = (fo >> 6) & 1;
  m->more_msgs = !(fo & 0x04);
  m->status_report_qual = (fo >> 5) & 1;
  if (n <= 1)
    return too_short(name, n);
  m->msg_ref = t[1];
  int a = decode_address_at(name, t, n, 2, 2, &m->recipient_address);
  if (a < 0)
    return a;
  uint32_t ua = static_cast<uint32_t>(a);
  if (ua + 8 >= n)
    return too_short(name, n);
  DecodeTimestamp(&t[2 + ua], &m->scts);
  uint32_t q = 9 + ua;
  if (q + 6 >= n)
    return too_short(name, n);
  DecodeTimestamp(&t[q], &m->discharge_time);
  if (q + 7 >= n)
    return too_short(name, n);
  m->tp_status = t[q + 7];
  m->param_ind = 0;
  m->pid = 0;
  memset(&m->dcs, 0, sizeof(m->dcs));
  m->user_data.data_len = 0;
  uint32_t pos = q + 8;
  if (pos < n && t[pos] != 0x00 && t[pos] != 0xFF) {
    uint8_t pi = t[pos++];
    m->param_ind = pi;
    if (pi & 0x01) {
      if (pos >= n)
        return too_short(name, n);
      m->pid = t[pos++];
    }
    if (pi & 0x02) {
      if (pos >= n)
        return too_short(name, n);
      DecodeDcs(&t[pos++], &m->dcs);
    }
    if (pi & 0x04) {
      int r = decode_user_data(name, t, n, pos, &m->dcs, m->udhi, &m->user_data, SMS_ERR_TPDU);
      if (r != SMS_OK)
        return r;
      drop_empty_header(m);
    }
  }
  vant_sms_bcd_datetime_to_str(m->scts, m->scts_text, 0);
  vant_sms_bcd_datetime_to_str(m->discharge_time, m->discharge_text, 0);
  return SMS_OK;
}

int DecodeCommand(const uint8_t *t, uint32_t n, vant_sms_command *m)
{
  const char *name = "DecodeCommand";
  uint8_t fo = t[0];
  m->udhi = (fo >> 6) & 1;
  m->status_report_req = (fo >> 5) & 1;
  uint32_t *fields[4] = {&m->msg_ref, &m->pid, &m->command_type, &m->msg_number};
  for (uint32_t i = 0; i < 4; i++) {
    if (1 + i >= n)
      return too_short(name, n);
    *fields[i] = t[1 + i];
  }
  int a = decode_address_at(name, t, n, 5, 2, &m->dest_address);
  if (a < 0)
    return a;
  uint32_t ua = static_cast<uint32_t>(a);
  uint8_t cdl = t[5 + ua];
  m->cd_len = cdl < SMS_CD_MAX ? cdl : uint8_t{SMS_CD_MAX};
  if (m->cd_len + ua + 5 >= n)
    return too_short(name, n);
  memcpy(m->cd, &t[6 + ua], m->cd_len);
  return SMS_OK;
}

int EncodeDeliver(uint8_t *out, uint32_t capacity, const vant_sms_deliver *m, uint32_t *len)
{
  const char *name = "EncodeDeliver";
  uint8_t buf[TPDU_SCRATCH] = {};
  buf[0] = static_cast<uint8_t>((m->more_msgs ? 0 : 0x04) | (m->status_report_ind << 5) |
                                (m->udhi << 6) | (m->reply_path << 7));
  int pos = encode_address_at(name, buf, 1, &m->orig_address);
  if (pos < 0)
    return pos;
  buf[pos++] = static_cast<uint8_t>(m->pid);
  buf[pos++] = dcs_octet(&m->dcs, m->dcs_octet);
  if (EncodeTimestamp(&m->scts, &buf[pos]) == 0) {
    SMS_INFO_AS(name, "EncodeTimestamp err");
    return SMS_ERR_ENCODE;
  }
  pos += SMS_TIMESTAMP_OCTETS;
  int end = encode_user_data(name, buf, static_cast<uint32_t>(pos), &m->dcs, &m->user_data);
  if (end < 0)
    return end;
  return finish(out, capacity, buf, end, len);
}

int EncodeSubmit(uint8_t *out, uint32_t capacity, const vant_sms_submit *m, uint32_t *len)
{
  const char *name = "EncodeSubmit";
  int vpf = m->validity.format;
  if (vpf < SMS_VPF_NONE || vpf > SMS_VPF_ABSOLUTE)
    return SMS_ERR_ENCODE;
  uint8_t buf[TPDU_SCRATCH] = {};
  buf[0] = static_cast<uint8_t>(0x01 | (m->reject_duplicates << 2) | (vpf << 3) |
                                (m->status_report_req << 5) | (m->udhi << 6) | (m->reply_path << 7));
  buf[1] = static_cast<uint8_t>(m->msg_ref);
  int pos = encode_address_at(name, buf, 2, &m->dest_address);
  if (pos < 0)
    return pos;
  buf[pos++] = static_cast<uint8_t>(m->pid);
  buf[pos++] = dcs_octet(&m->dcs, m->dcs_octet);
  int v = EncodeGwValidity(&m->validity, &buf[pos]);
  if (vpf != SMS_VPF_NONE && v == 0) {  // TP-VPF would announce a period that is not there
    SMS_INFO_AS(name, "EncodeGwValidity err");
    return SMS_ERR_ENCODE;
  }
  pos += v;
  int end = encode_user_data(name, buf, static_cast<uint32_t>(pos), &m->dcs, &m->user_data);
  if (end < 0)
    return end;
  return finish(out, capacity, buf, end, len);
}
