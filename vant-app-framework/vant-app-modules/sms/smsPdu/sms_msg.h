// The decoded form of one SMS message, the byte form the message-level encoders produce, the
// message kinds, protocol numbers and the codec's result codes.
#pragma once

#include <cstdint>

#include "sms_address.h"
#include "sms_time.h"
#include "sms_user_data.h"

// vant_sms_decoded_msg::msg_type
enum vant_sms_msg_type {
  SMS_MSG_DELIVER = 0,
  SMS_MSG_SUBMIT = 1,
  SMS_MSG_STATUS_REPORT = 2,
  SMS_MSG_CELL_BROADCAST = 4,
  SMS_MSG_DELIVER_MTI3 = 5,  // the reserved TP-MTI 3, decoded as a DELIVER
  SMS_MSG_COMMAND = 6,
  SMS_MSG_INVALID = 7,
};

// The protocol argument of the entry points.
enum vant_sms_protocol {
  SMS_PROTOCOL_3GPP = 1,   // service-centre address field and a TPDU
  SMS_PROTOCOL_3GPP2 = 2,  // transport-layer message
  SMS_PROTOCOL_CB = 3,     // cell-broadcast page
};

// The direction argument of vant_sms_decode: received, every other value mobile-originated.
enum {
  SMS_DIRECTION_MO = 1,
  SMS_DIRECTION_MT = 2,
};

// Result codes; 0 is success.
enum vant_sms_result {
  SMS_OK = 0,
  SMS_ERR_HEX_TEXT = -3,       // TPDU hex text short or not hexadecimal
  SMS_ERR_ENCODE = -6,         // a TPDU encoder failed; an empty 7-bit cell-broadcast page
  SMS_ERR_NO_ROOM = -9,        // the output does not fit
  SMS_ERR_EMPTY = -10,         // empty input
  SMS_ERR_SC_ADDRESS = -13,    // bad service-centre address (or nothing behind it)
  SMS_ERR_UNSUPPORTED = -18,   // protocol, message kind or coding not supported
  SMS_ERR_TPDU = -23,          // the TPDU ends before a field or its user data does not fit
  SMS_ERR_SUBMIT_UD = -25,     // the user data of a SUBMIT does not fit
};

// The text block shared by deliver, submit and cell_broadcast: vant_sms_*::format
enum {
  SMS_FORMAT_7BIT = 1,
  SMS_FORMAT_8BIT = 2,
  SMS_FORMAT_UCS2 = 3,
};

enum {
  SMS_MSG_TEXT_SIZE = 164,
  SMS_ADDRESS_TEXT_SIZE = 73,
  SMS_SC_ADDRESS_TEXT_SIZE = 93,
  SMS_CD_MAX = 157,
  SMS_RAW_MSG_SIZE = 176,
};

// deliver::option, submit::option
enum {
  SMS_OPTION_ADDRESS_TEXT = 1,
  SMS_OPTION_TIMESTAMP_TEXT = 2,
  SMS_OPTION_DEST_ADDRESS_TEXT = 4,
};

struct vant_sms_deliver {
  uint32_t option;
  uint32_t status;
  char address_text[SMS_ADDRESS_TEXT_SIZE];
  char timestamp_text[SMS_TIME_TEXT_SIZE];
  uint32_t format;
  uint8_t text[SMS_MSG_TEXT_SIZE];
  uint32_t datalen;
  uint8_t address_toa;
  uint8_t dcs_octet;
  uint8_t more_msgs : 1;  // TP-MMS clear: more messages wait at the service centre
  uint8_t reply_path : 1;
  uint8_t udhi : 1;
  uint8_t status_report_ind : 1;
  vant_sms_address orig_address;
  uint32_t pid;
  sms_ts_dcs dcs;
  sms_ts_timestamp scts;
  sms_ts_user_data user_data;
};

struct vant_sms_submit {
  uint32_t option;
  uint32_t status;
  char address_text[SMS_ADDRESS_TEXT_SIZE];
  uint32_t format;
  uint8_t text[SMS_MSG_TEXT_SIZE];
  uint32_t datalen;
  uint8_t dcs_octet;
  uint8_t address_toa;
  char vp_text[SMS_TIME_TEXT_SIZE];
  uint8_t vp_octet;
  uint8_t reject_duplicates : 1;
  uint8_t status_report_req : 1;
  uint8_t udhi : 1;
  uint8_t reply_path : 1;
  sms_ts_validity validity;
  uint32_t msg_ref;
  vant_sms_address dest_address;
  uint32_t pid;
  sms_ts_dcs dcs;
  sms_ts_user_data user_data;
};

struct vant_sms_status_report {
  uint32_t option;
  char address_text[SMS_ADDRESS_TEXT_SIZE];
  char scts_text[SMS_TIME_TEXT_SIZE];
  char discharge_text[SMS_TIME_TEXT_SIZE];
  uint8_t address_toa;
  uint8_t udhi : 1;
  uint8_t more_msgs : 1;
  uint8_t status_report_qual : 1;
  uint32_t msg_ref;
  vant_sms_address recipient_address;
  sms_ts_timestamp scts;
  sms_ts_timestamp discharge_time;
  uint32_t tp_status;
  uint32_t param_ind;
  uint32_t pid;
  sms_ts_dcs dcs;
  sms_ts_user_data user_data;
};

struct vant_sms_command {
  uint32_t option;
  uint8_t udhi : 1;
  uint8_t status_report_req : 1;
  uint32_t msg_ref;
  uint32_t pid;
  uint32_t command_type;
  uint32_t msg_number;
  vant_sms_address dest_address;
  uint8_t cd_len;
  uint8_t cd[SMS_CD_MAX];
};

struct vant_sms_cell_broadcast {
  uint32_t format;
  uint8_t text[SMS_MSG_TEXT_SIZE];
  uint32_t datalen;
  uint16_t serial_number;
  uint16_t message_id;
  uint8_t cb_dcs;
  uint8_t page_param;
};

// One message in decoded form: the output of decoding and the input of encoding. The caller
// owns it and hands it over zeroed; the variant in use follows msg_type.
struct vant_sms_decoded_msg {
  int32_t msg_type;  // vant_sms_msg_type
  uint8_t tpdu_len;  // TPDU octets behind the service-centre address, in 8 bits
  vant_sms_address sc_address;
  char sc_address_text[SMS_SC_ADDRESS_TEXT_SIZE];
  uint8_t sc_address_toa;
  uint8_t first_octet;
  union {
    vant_sms_deliver deliver;              // SMS_MSG_DELIVER, SMS_MSG_DELIVER_MTI3
    vant_sms_submit submit;                // SMS_MSG_SUBMIT
    vant_sms_status_report status_report;  // SMS_MSG_STATUS_REPORT
    vant_sms_command command;              // SMS_MSG_COMMAND
    vant_sms_cell_broadcast cell_broadcast;  // SMS_MSG_CELL_BROADCAST
  };
};

// A PDU as the message-level encoders produce it: 3GPP service-centre address and TPDU, or a
// 3GPP2 transport-layer message.
struct sms_ts_raw_msg {
  uint8_t data[SMS_RAW_MSG_SIZE];
  uint32_t len;
};
