// Records of the user-data layer of a 3GPP TS 23.040 TPDU: the decoded data coding scheme, the
// user data and the elements of its user-data header. Plain data; the caller owns every record.
#pragma once

#include <cstdint>

enum {
  SMS_MAX_UD_HEADERS = 7,  // elements kept from one user-data header
  SMS_MAX_UD_DATA = 255,   // characters (septets or octets) of sms_ts_user_data::data
  SMS_MAX_TP_UD = 140,     // octets of TP-UD on the air interface
};

// sms_ts_dcs::alphabet
enum sms_ts_alphabet {
  SMS_ALPHABET_GSM7 = 0,
  SMS_ALPHABET_8BIT = 1,
  SMS_ALPHABET_UCS2 = 2,
};

enum {
  SMS_MSG_CLASS_NONE = 4,  // sms_ts_dcs::msg_class when the DCS gives no class
};

// sms_ts_dcs::msg_waiting: the coding group
enum sms_ts_msg_waiting {
  SMS_MSG_WAITING_NONE = 0,     // general data coding (or an unsupported group)
  SMS_MSG_WAITING_DISCARD = 1,  // 1100
  SMS_MSG_WAITING_STORE = 2,    // 1101, and 1110 with UCS2
  SMS_MSG_WAITING_CLASS = 3,    // 1111, data coding/message class (DecodeDcs only)
};

// sms_ts_dcs::msg_waiting_kind and the kind of a special SMS indication
enum sms_ts_msg_waiting_kind {
  SMS_MSG_WAITING_VOICEMAIL = 0,
  SMS_MSG_WAITING_FAX = 1,
  SMS_MSG_WAITING_EMAIL = 2,
  SMS_MSG_WAITING_OTHER = 3,
  SMS_MSG_WAITING_EXTENDED = 4,  // special SMS indication only
};

struct sms_ts_dcs {
  int32_t msg_class;           // 0 to 3; SMS_MSG_CLASS_NONE
  uint8_t is_compressed;       // bit 5 in the general data coding group
  int32_t alphabet;            // sms_ts_alphabet; the reserved value 3 is stored as 0
  int32_t msg_waiting;         // sms_ts_msg_waiting
  uint8_t msg_waiting_active;  // bit 3 in groups 1100 to 1110
  int32_t msg_waiting_kind;    // bits 1-0 in groups 1100 to 1110
  uint8_t raw_dcs;             // the octet as received (DecodeDcs only)
};

// Information element identifiers (sms_ts_udh_ie::type)
enum sms_ts_udh_iei {
  SMS_UDH_CONCAT_8 = 0x00,
  SMS_UDH_SPECIAL_SM = 0x01,
  SMS_UDH_PORT_8 = 0x04,
  SMS_UDH_PORT_16 = 0x05,
  SMS_UDH_SMSC_CONTROL = 0x06,  // kept raw
  SMS_UDH_CONCAT_16 = 0x08,
  SMS_UDH_TEXT_FORMATTING = 0x0A,
  SMS_UDH_PRE_DEF_SOUND = 0x0B,
  SMS_UDH_USER_DEF_SOUND = 0x0C,
  SMS_UDH_PRE_DEF_ANIM = 0x0D,
  SMS_UDH_LARGE_ANIM = 0x0E,
  SMS_UDH_SMALL_ANIM = 0x0F,
  SMS_UDH_LARGE_PICTURE = 0x10,
  SMS_UDH_SMALL_PICTURE = 0x11,
  SMS_UDH_VAR_PICTURE = 0x12,
  SMS_UDH_USER_PROMPT = 0x13,
  SMS_UDH_EXTENDED_OBJECT = 0x14,
  SMS_UDH_RFC822 = 0x20,
  SMS_UDH_NAT_LANG_SS = 0x24,
  SMS_UDH_NAT_LANG_LS = 0x25,
};

// sms_ts_udh_special_sm::store
enum {
  SMS_UDH_SPECIAL_SM_DISCARD = 1,
  SMS_UDH_SPECIAL_SM_STORE = 2,
};

enum {
  SMS_UDH_SOUND_MAX = 128,        // octets of a user-defined sound
  SMS_UDH_LARGE_PIC_SIZE = 128,   // large picture and large animation
  SMS_UDH_SMALL_PIC_SIZE = 32,    // small picture and small animation
  SMS_UDH_VAR_PIC_MAX = 134,      // octets of a variable picture
  SMS_UDH_EO_MAX = 131,           // octets of an extended object in one element
  SMS_UDH_OTHER_MAX = 226,        // octets of an element kept raw
};

struct sms_ts_udh_concat_8 {
  uint8_t ref;
  uint8_t total;  // number of parts
  uint8_t seq;    // this part, from 1
};

struct sms_ts_udh_concat_16 {
  uint16_t ref;
  uint8_t total;
  uint8_t seq;
};

struct sms_ts_udh_special_sm {
  int32_t store;  // SMS_UDH_SPECIAL_SM_DISCARD or SMS_UDH_SPECIAL_SM_STORE
  int32_t kind;   // sms_ts_msg_waiting_kind
  uint8_t count;  // messages waiting
};

struct sms_ts_udh_port_8 {
  uint8_t dest_port;
  uint8_t orig_port;
};

struct sms_ts_udh_port_16 {
  uint16_t dest_port;
  uint16_t orig_port;
};

struct sms_ts_udh_text_formatting {
  uint8_t start_pos;
  uint8_t text_len;
  int32_t alignment;  // 0 to 3
  int32_t font_size;  // 0 to 3
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikethrough;
  uint8_t has_colour;
  int32_t fg_colour;  // 0 to 15
  int32_t bg_colour;  // 0 to 15
};

struct sms_ts_udh_pre_def_sound {
  uint8_t position;
  uint8_t sound_number;
};

struct sms_ts_udh_user_def_sound {
  uint8_t data_len;
  uint8_t position;
  uint8_t data[SMS_UDH_SOUND_MAX];
};

struct sms_ts_udh_pre_def_anim {
  uint8_t position;
  uint8_t animation_number;
};

struct sms_ts_udh_large_anim {
  uint8_t position;
  uint8_t data[SMS_UDH_LARGE_PIC_SIZE];
};

struct sms_ts_udh_small_anim {
  uint8_t position;
  uint8_t data[SMS_UDH_SMALL_PIC_SIZE];
};

struct sms_ts_udh_large_picture {
  uint8_t position;
  uint8_t data[SMS_UDH_LARGE_PIC_SIZE];
};

struct sms_ts_udh_small_picture {
  uint8_t position;
  uint8_t data[SMS_UDH_SMALL_PIC_SIZE];
};

struct sms_ts_udh_var_picture {
  uint8_t position;
  uint8_t width;   // pixels, a multiple of 8
  uint8_t height;  // pixels
  uint8_t data[SMS_UDH_VAR_PIC_MAX];
};

struct sms_ts_udh_user_prompt {
  uint8_t num_objects;
};

struct sms_ts_udh_eo {
  uint8_t data_len;
  uint8_t data[SMS_UDH_EO_MAX];
  uint8_t first_segment;  // 1: the element opens the object and carries the seven octets below
  uint8_t reference;
  uint16_t length;
  uint8_t control;
  int32_t object_type;
  uint16_t position;
};

struct sms_ts_udh_rfc822 {
  uint8_t header_len;
};

struct sms_ts_udh_nat_lang {
  int32_t language;  // national language identifier of 3GPP TS 23.038
};

struct sms_ts_udh_other {
  int32_t id;  // the IEI again; the encoder writes this one
  uint8_t data_len;
  uint8_t data[SMS_UDH_OTHER_MAX];
};

// One element of a user-data header; the member of u is chosen by type.
struct sms_ts_udh_ie {
  uint32_t type;  // the IEI, 0 to 255 (sms_ts_udh_iei)
  union {
    sms_ts_udh_concat_8 concat_8;              // 0x00
    sms_ts_udh_concat_16 concat_16;            // 0x08
    sms_ts_udh_special_sm special_sm;          // 0x01
    sms_ts_udh_port_8 port_8;                  // 0x04
    sms_ts_udh_port_16 port_16;                // 0x05
    sms_ts_udh_text_formatting text_formatting;  // 0x0A
    sms_ts_udh_pre_def_sound pre_def_sound;    // 0x0B
    sms_ts_udh_user_def_sound user_def_sound;  // 0x0C
    sms_ts_udh_pre_def_anim pre_def_anim;      // 0x0D
    sms_ts_udh_large_anim large_anim;          // 0x0E
    sms_ts_udh_small_anim small_anim;          // 0x0F
    sms_ts_udh_large_picture large_picture;    // 0x10
    sms_ts_udh_small_picture small_picture;    // 0x11
    sms_ts_udh_var_picture var_picture;        // 0x12
    sms_ts_udh_user_prompt user_prompt;        // 0x13
    sms_ts_udh_eo eo;                          // 0x14
    sms_ts_udh_rfc822 rfc822;                  // 0x20
    sms_ts_udh_nat_lang nat_lang_ss;           // 0x24
    sms_ts_udh_nat_lang nat_lang_ls;           // 0x25
    sms_ts_udh_other other;                    // any other IEI
  } u;
};

// The user data of one TPDU.
struct sms_ts_user_data {
  uint8_t num_headers;  // valid entries of headers, 0 to SMS_MAX_UD_HEADERS
  sms_ts_udh_ie headers[SMS_MAX_UD_HEADERS];
  uint16_t data_len;  // septets (7-bit alphabet, one per byte) or octets (8-bit data, UCS2)
  // 7-bit: GSM default-alphabet values 0 to 127, an escape 0x1B followed by its extension code;
  // 8-bit data and UCS2: the octets as on the air interface (UCS2 big-endian).
  uint8_t data[SMS_MAX_UD_DATA];
};
