// Cell-broadcast pages (TS 23.041 9.4.1): a six-octet header and 82 octets of content.
#include <cstring>

#include "sms_log_as.h"
#include "vant_sms_codec.h"

namespace {

enum {
  CB_HEADER = 6,
  CB_BINARY_MAX = 160,  // whole page, header included
  CB_TEXT_MAX = 161,
  CB_SEPTET_OCTETS_MAX = 300,  // more content than 161 characters can take in any case
};

// The alphabet of a page by the cell-broadcast coding groups (TS 23.038 section 5), which are not
// the SMS ones: SMS_ALPHABET_*, or -1 where the page needs more than this decoder does.
int cb_alphabet(uint8_t dcs)
{
  switch (dcs >> 4) {
  case 0x0:  // languages in GSM 7-bit
  case 0x2:
  case 0x3:  // reserved: GSM 7-bit
    return SMS_ALPHABET_GSM7;
  case 0x1:  // 0x10: language in the first three characters; 0x11: the same in UCS2
    return dcs == 0x11 ? SMS_ALPHABET_UCS2 : SMS_ALPHABET_GSM7;
  case 0x4:
  case 0x5:
  case 0x6:
  case 0x7: {  // general data coding
    int a = (dcs >> 2) & 3;
    return a == 3 ? SMS_ALPHABET_GSM7 : a;
  }
  case 0x9:  // a user-data header in the page
  case 0xE:  // WAP-defined
    return -1;
  case 0xF:
    return (dcs & 0x04) ? SMS_ALPHABET_8BIT : SMS_ALPHABET_GSM7;
  default:  // reserved groups count as GSM 7-bit
    return SMS_ALPHABET_GSM7;
  }
}

}  // namespace

int DecodeMessageGWCB(const uint8_t *g, uint32_t n, vant_sms_decoded_msg *msg)
{
  const char *name = "DecodeMessageGWCB";
  if (!g || !msg || n < CB_HEADER) {
    SMS_LOG_AS(VANT_LOG_ERR, name, "page too short: %u", n);
    return SMS_ERR_TPDU;
  }
  vant_sms_cell_broadcast *cb = &msg->cell_broadcast;
  msg->msg_type = SMS_MSG_CELL_BROADCAST;
  cb->serial_number = static_cast<uint16_t>(g[0] << 8 | g[1]);
  cb->message_id = static_cast<uint16_t>(g[2] << 8 | g[3]);
  cb->cb_dcs = g[4];
  cb->page_param = g[5];
  SMS_INFO_AS(name, "Cell Broadcast SN 0x%04X, MI 0x%04X, DCS 0x%02X, PP 0x%02X",
              cb->serial_number, cb->message_id, cb->cb_dcs, cb->page_param);
  cb->format = SMS_FORMAT_UCS2;
  int alphabet = cb_alphabet(cb->cb_dcs);
  if (alphabet < 0) {
    SMS_LOG_AS(VANT_LOG_ERR, name, "Message format not supported.");
    return SMS_ERR_UNSUPPORTED;
  }
  if (alphabet != SMS_ALPHABET_GSM7) {
    cb->format = alphabet == SMS_ALPHABET_8BIT ? SMS_FORMAT_8BIT : SMS_FORMAT_UCS2;
    if (n > CB_BINARY_MAX) {
      if (alphabet == SMS_ALPHABET_8BIT)
        SMS_LOG_AS(VANT_LOG_ERR, name, "Overflow occurs when copying binary PDU %d>%d",
                   static_cast<int>(n), CB_BINARY_MAX);
      else
        SMS_LOG_AS(VANT_LOG_ERR, name, "Overflow occurs when copying UCS2 PDU %d>%d",
                   static_cast<int>(n), CB_BINARY_MAX);
      return SMS_ERR_NO_ROOM;
    }
    cb->datalen = n - CB_HEADER;
    memcpy(cb->text, g + CB_HEADER, cb->datalen);
    return SMS_OK;
  }
  uint32_t content = n - CB_HEADER;
  if (content > CB_SEPTET_OCTETS_MAX)
    content = CB_SEPTET_OCTETS_MAX;
  int septets = static_cast<int>(8 * content / 7);
  if (8 * content <= 6) {
    SMS_LOG_AS(VANT_LOG_ERR, name, "the message length %d is < 0 ", septets);
    return SMS_ERR_ENCODE;
  }
  cb->format = SMS_FORMAT_7BIT;
  char *text = reinterpret_cast<char *>(cb->text);
  int r = vant_sms_gsm7_to_8bit(g + CB_HEADER, septets, text, CB_TEXT_MAX);
  if (r < 0) {
    SMS_LOG_AS(VANT_LOG_ERR, name, "Overflow occurs when converting 7bits to 8bits ");
    return SMS_ERR_NO_ROOM;
  }
  cb->datalen = static_cast<uint32_t>(r);
  text[r] = '\0';
  SMS_INFO_AS(name, "MessageLen %d, size %d text '%s'", r, static_cast<int>(n), text);
  return SMS_OK;
}
