// Decoding of the user-data header: the valid elements are kept, the bad ones left out.
#include <cstring>

#include "sms_codec_log.h"
#include "sms_udh.h"

namespace {

// Big-endian 16-bit value from two octets: {0x12, 0x34} gives 0x1234.
uint16_t be16(const uint8_t *p)
{
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Each decoder gets the element's IEDL octet (its data follows) and returns false for a bad
// element, after logging why.

// Fails the element unless its IEDL is want; the message is logged under the caller's name.
#define UDH_WANT_IEDL(d, want, message)          \
  do {                                           \
    if ((d)[0] != (want)) {                      \
      SMS_CODEC_LOG(message " = %d", (d)[0]);    \
      return false;                              \
    }                                            \
  } while (0)

bool sms_ts_decode_udh_special_sm(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 2, "SMS UDH Header Special SM Present with invalid data length");
  sms_ts_udh_special_sm &e = ie->u.special_sm;
  // Bit 7 of the first data octet chooses store or discard; 0x81 gives store and kind 1.
  e.store = (d[1] & 0x80) ? SMS_UDH_SPECIAL_SM_STORE : SMS_UDH_SPECIAL_SM_DISCARD;
  // Low three bits all set mark an extended kind. With bit 2 clear the kind is bits 0-1. Otherwise
  // kind stays as the caller zeroed it.
  if ((d[1] & 0x07) == 0x07)
    e.kind = SMS_MSG_WAITING_EXTENDED;
  else if (!(d[1] & 0x04))
    e.kind = d[1] & 0x03;
  e.count = d[2];
  return true;
}

// Port elements carry the destination first and then the originator; the 16-bit form reads both
// big-endian.
bool sms_ts_decode_udh_port_8(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 2, "UDH Header Port 8 Present with invalid data length");
  ie->u.port_8.dest_port = d[1];
  ie->u.port_8.orig_port = d[2];
  return true;
}

bool sms_ts_decode_udh_port16(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 4, "SMS UDH Header Port16 Present with invalid data length");
  ie->u.port_16.dest_port = be16(d + 1);
  ie->u.port_16.orig_port = be16(d + 3);
  return true;
}

bool sms_ts_decode_udh_text_formatting(const uint8_t *d, sms_ts_udh_ie *ie)
{
  // IEDL 3 carries no colour octet, and IEDL 4 adds one.
  if (d[0] != 3 && d[0] != 4) {
    SMS_CODEC_LOG("SMS UDH Header Text Formatting Present with invalid data length = %d", d[0]);
    return false;
  }
  sms_ts_udh_text_formatting &e = ie->u.text_formatting;
  e.start_pos = d[1];
  e.text_len = d[2];
  // The format octet holds alignment in bits 0-1, font size in bits 2-3, then bold, italic,
  // underline and strikethrough in bits 4 to 7.
  e.alignment = d[3] & 0x03;
  e.font_size = (d[3] >> 2) & 0x03;
  e.bold = (d[3] >> 4) & 1;
  e.italic = (d[3] >> 5) & 1;
  e.underline = (d[3] >> 6) & 1;
  e.strikethrough = (d[3] >> 7) & 1;
  e.has_colour = d[0] == 4;
  if (e.has_colour) {
    // The colour octet holds the foreground in its low nibble and the background in its high
    // nibble: 0x2F gives foreground 15 and background 2.
    e.fg_colour = d[4] & 0x0F;
    e.bg_colour = d[4] >> 4;
  }
  return true;
}

// Elements of a position and one more octet.
bool position_pair(const uint8_t *d, uint8_t *position, uint8_t *value)
{
  *position = d[1];
  *value = d[2];
  return true;
}

bool sms_ts_decode_udh_pre_def_sound(const uint8_t *d, sms_ts_udh_ie *ie)
{
  // IEDL 2 means the position and number octets that position_pair reads both lie inside the
  // element.
  UDH_WANT_IEDL(d, 2, "SMS UDH Header Pre Defined Sound Present with invalid data length");
  return position_pair(d, &ie->u.pre_def_sound.position, &ie->u.pre_def_sound.sound_number);
}

bool sms_ts_decode_udh_pre_def_anim(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 2, "SMS UDH Header Pre Defined Animation Present with invalid data length");
  return position_pair(d, &ie->u.pre_def_anim.position, &ie->u.pre_def_anim.animation_number);
}

bool sms_ts_decode_udh_user_def_sound(const uint8_t *d, sms_ts_udh_ie *ie)
{
  if (d[0] == 0) {
    SMS_CODEC_LOG("SMS UDH Header User Defined Sound Present with no Data");
    return false;
  }
  // IEDL counts the position octet plus the sound data, so IEDL 1 is a position with data_len 0.
  if (d[0] - 1 > SMS_UDH_SOUND_MAX) {
    SMS_CODEC_LOG("Max Size Exceed Header id %d ", SMS_UDH_USER_DEF_SOUND);
    return false;
  }
  sms_ts_udh_user_def_sound &e = ie->u.user_def_sound;
  // Filled with 0xFF first, so octets past data_len hold 0xFF rather than earlier contents.
  memset(e.data, 0xFF, sizeof(e.data));
  e.position = d[1];
  e.data_len = static_cast<uint8_t>(d[0] - 1);
  memcpy(e.data, d + 2, e.data_len);
  return true;
}

// Pictures and animations of a fixed size: a position and size octets.
bool fixed_object(const uint8_t *d, size_t size, uint8_t *position, uint8_t *data)
{
  *position = d[1];
  memcpy(data, d + 2, size);
  return true;
}

bool sms_ts_decode_udh_large_anim(const uint8_t *d, sms_ts_udh_ie *ie)
{
  // IEDL must be the picture size plus the position octet; fixed_object then copies exactly that
  // many octets behind the position.
  UDH_WANT_IEDL(d, SMS_UDH_LARGE_PIC_SIZE + 1,
                "SMS UDH Header Large Defined Animation Present with invalid data length");
  return fixed_object(d, SMS_UDH_LARGE_PIC_SIZE, &ie->u.large_anim.position, ie->u.large_anim.data);
}

bool sms_ts_decode_udh_small_anim(const uint8_t *d, sms_ts_udh_ie *ie)
{
  // A wrong small-animation length is refused without a log line.
  if (d[0] != SMS_UDH_SMALL_PIC_SIZE + 1)
    return false;
  return fixed_object(d, SMS_UDH_SMALL_PIC_SIZE, &ie->u.small_anim.position,
                      ie->u.small_anim.data);
}

bool sms_ts_decode_udh_large_picture(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, SMS_UDH_LARGE_PIC_SIZE + 1,
                "SMS UDH Header Large Picture Present with invalid data length");
  return fixed_object(d, SMS_UDH_LARGE_PIC_SIZE, &ie->u.large_picture.position,
                      ie->u.large_picture.data);
}

bool sms_ts_decode_udh_small_picture(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, SMS_UDH_SMALL_PIC_SIZE + 1,
                "SMS UDH Header Small Picture Present with invalid data legnth");
  return fixed_object(d, SMS_UDH_SMALL_PIC_SIZE, &ie->u.small_picture.position,
                      ie->u.small_picture.data);
}

bool sms_ts_decode_udh_var_picture(const uint8_t *d, sms_ts_udh_ie *ie)
{
  // Below three octets the sizes would be read from beyond the element.
  if (d[0] > SMS_UDH_VAR_PIC_MAX + 3 || d[0] < 3) {
    SMS_CODEC_LOG("SMS UDH Header Var Picture Present with invalid data length = %d", d[0]);
    return false;
  }
  // The width is given in octets and the height in rows, and the data must be exactly width times
  // height octets. For example, w 2 and h 8 need IEDL 19 and store a width of 16.
  unsigned w = d[2];
  unsigned h = d[3];
  if (w >= 32) {
    SMS_CODEC_LOG("SMS UDH Header Var Picture, pic width is too large");
    return false;
  }
  if (d[0] - 3u != w * h) {
    SMS_CODEC_LOG("SMS UDH Header Var Picture, pic size value mismatch with heigt and weight");
    return false;
  }
  sms_ts_udh_var_picture &e = ie->u.var_picture;
  e.position = d[1];
  e.width = static_cast<uint8_t>(8 * w);
  e.height = static_cast<uint8_t>(h);
  memcpy(e.data, d + 4, w * h);
  return true;
}

bool sms_ts_decode_udh_user_prompt(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 1, "SMS UDH User Prompt present with invalid data length");
  ie->u.user_prompt.num_objects = d[1];
  return true;
}

bool sms_ts_decode_udh_rfc822(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 1, "SMS UDH Header Rfc822 Present with invalid data length");
  ie->u.rfc822.header_len = d[1];
  return true;
}

// Any language identifier is kept: the list has grown since the first three tables.
bool sms_ts_decode_udh_nat_lang_ss(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 1, "SMS UDH National Lang Single Shift Present with invalid data length");
  ie->u.nat_lang_ss.language = d[1];
  return true;
}

bool sms_ts_decode_udh_nat_lang_ls(const uint8_t *d, sms_ts_udh_ie *ie)
{
  UDH_WANT_IEDL(d, 1, "SMS UDH National Lang Locking Shift Present with invalid data length");
  ie->u.nat_lang_ls.language = d[1];
  return true;
}

bool sms_ts_decode_udh_other(const uint8_t *d, sms_ts_udh_ie *ie)
{
  // Any element without its own decoder lands here: the IEI is kept as id, and the IEDL data
  // octets are copied when there are no more than SMS_UDH_OTHER_MAX of them.
  if (d[0] > SMS_UDH_OTHER_MAX) {
    SMS_CODEC_LOG("SMS UDH Header Other data length exceeding 226");
    return false;
  }
  ie->u.other.id = static_cast<int32_t>(ie->type);
  ie->u.other.data_len = d[0];
  memcpy(ie->u.other.data, d + 1, d[0]);
  return true;
}

// Result of looking in a header for the 16-bit concatenation element that decides whether an
// extended object starts in this segment.
enum first_seg { SEG_FIRST, SEG_CONTINUATION, SEG_BAD_HEADER };

// An extended object opens the object unless a 16-bit concatenation element of the same header
// says this is not part 1.
first_seg sms_ts_udh_decode_first_seg_check(const uint8_t *header)
{
  unsigned udhl = header[0];
  unsigned pos = 1;
  // Walks at most SMS_MAX_UD_HEADERS elements. An element spans IEI, IEDL and IEDL data octets, so
  // its last octet, pos + iedl + 1, must not pass UDHL.
  for (int k = 0; k < SMS_MAX_UD_HEADERS && pos < udhl; k++) {
    unsigned iedl = header[pos + 1];
    if (pos + iedl >= udhl) {
      SMS_CODEC_LOG("Invalid IEDL: pos(%u) + iedl(%u) + 2 > UDHL(%u) + 1", pos, iedl, udhl);
      return SEG_BAD_HEADER;
    }
    // header[pos + 5] is the sequence octet of a 16-bit concatenation (IEI, IEDL, two reference
    // octets, total, sequence); the first such element found decides the result.
    if (header[pos] == SMS_UDH_CONCAT_16 && pos + 5 <= udhl) {
      if (header[pos + 5] == 1)
        return SEG_FIRST;
      SMS_CODEC_LOG("SMS_UDH_CONCAT_16 not first segment");
      return SEG_CONTINUATION;
    }
    pos += iedl + 2;
  }
  // Without a 16-bit concatenation element the object is taken to start here.
  return SEG_FIRST;
}

bool sms_ts_decode_udh_eo(const uint8_t *d, bool first, sms_ts_udh_ie *ie)
{
  if (d[0] == 0) {
    SMS_CODEC_LOG("SMS UDH Extended Object present with no Data");
    return false;
  }
  sms_ts_udh_eo &e = ie->u.eo;
  e.first_segment = first;
  // A first segment carries a 7-octet preamble before its data: reference, 16-bit length, control,
  // type and 16-bit position. Continuation segments carry only data.
  if (first) {
    // The data after the preamble may be at most SMS_UDH_EO_MAX - 7 octets; IEDL 10 gives 3 data
    // octets copied from d + 8.
    if (d[0] < 7 || d[0] - 7 > SMS_UDH_EO_MAX - 7) {
      SMS_CODEC_LOG(" SMS UDH Extended Object presents invalid UDHL:%d", d[0]);
      return false;
    }
    e.reference = d[1];
    e.length = be16(d + 2);
    e.control = d[4];
    e.object_type = d[5];
    e.position = be16(d + 6);
    e.data_len = static_cast<uint8_t>(d[0] - 7);
    memcpy(e.data, d + 8, e.data_len);
    return true;
  }
  if (d[0] > SMS_UDH_EO_MAX) {
    SMS_CODEC_LOG(" SMS UDH Extended Object presents invalid UDHL:%d", d[0]);
    return false;
  }
  e.data_len = d[0];
  memcpy(e.data, d + 1, e.data_len);
  return true;
}

using element_decoder = bool (*)(const uint8_t *, sms_ts_udh_ie *);

// Concatenation and extended-object elements do not go through this table: DecodeUserDataHeader
// checks them itself.
element_decoder decoder_of(uint8_t iei)
{
  switch (iei) {
    case SMS_UDH_SPECIAL_SM: return sms_ts_decode_udh_special_sm;
    case SMS_UDH_PORT_8: return sms_ts_decode_udh_port_8;
    case SMS_UDH_PORT_16: return sms_ts_decode_udh_port16;
    case SMS_UDH_TEXT_FORMATTING: return sms_ts_decode_udh_text_formatting;
    case SMS_UDH_PRE_DEF_SOUND: return sms_ts_decode_udh_pre_def_sound;
    case SMS_UDH_USER_DEF_SOUND: return sms_ts_decode_udh_user_def_sound;
    case SMS_UDH_PRE_DEF_ANIM: return sms_ts_decode_udh_pre_def_anim;
    case SMS_UDH_LARGE_ANIM: return sms_ts_decode_udh_large_anim;
    case SMS_UDH_SMALL_ANIM: return sms_ts_decode_udh_small_anim;
    case SMS_UDH_LARGE_PICTURE: return sms_ts_decode_udh_large_picture;
    case SMS_UDH_SMALL_PICTURE: return sms_ts_decode_udh_small_picture;
    case SMS_UDH_VAR_PICTURE: return sms_ts_decode_udh_var_picture;
    case SMS_UDH_USER_PROMPT: return sms_ts_decode_udh_user_prompt;
    case SMS_UDH_RFC822: return sms_ts_decode_udh_rfc822;
    case SMS_UDH_NAT_LANG_SS: return sms_ts_decode_udh_nat_lang_ss;
    case SMS_UDH_NAT_LANG_LS: return sms_ts_decode_udh_nat_lang_ls;
    default: return sms_ts_decode_udh_other;
  }
}

}  // namespace

int sms_ts_decode_udh_concat_8(const uint8_t *iedl, sms_ts_udh_ie *ie)
{
  if (iedl[0] != 3) {
    SMS_CODEC_LOG("UDH Header Concat 8 Present with invalid data length = %d", iedl[0]);
    return 0;
  }
  // Total and sequence must be nonzero and the sequence may not exceed the total, so total 2 with
  // sequence 3 is refused. On success it returns 4.
  if (iedl[2] == 0 || iedl[3] == 0 || iedl[3] > iedl[2]) {
    SMS_CODEC_LOG("UDH Header Contact 8 with out of bound max messages");
    return 0;
  }
  ie->type = SMS_UDH_CONCAT_8;
  ie->u.concat_8.ref = iedl[1];
  ie->u.concat_8.total = iedl[2];
  ie->u.concat_8.seq = iedl[3];
  return iedl[0] + 1;
}

int sms_ts_decode_udh_concat16(const uint8_t *iedl, sms_ts_udh_ie *ie)
{
  if (iedl[0] != 4) {
    SMS_CODEC_LOG("SMS UDH Header Concat16 Present with invalid data length = %d", iedl[0]);
    return 0;
  }
  // The same total and sequence rules as the 8-bit form, but refused without a log line; on
  // success it returns 5.
  if (iedl[3] == 0 || iedl[4] == 0 || iedl[4] > iedl[3])
    return 0;
  ie->type = SMS_UDH_CONCAT_16;
  ie->u.concat_16.ref = be16(iedl + 1);
  ie->u.concat_16.total = iedl[3];
  ie->u.concat_16.seq = iedl[4];
  return iedl[0] + 1;
}

int DecodeUserDataHeader(uint32_t length, const uint8_t *header, sms_ts_user_data *ud,
                         sms_ts_udh_ie *headers)
{
  if (length == 0 || !header || !ud || !headers) {
    SMS_CODEC_LOG("null pointer in sms_ts_decode_user_data_header");
    return 0;
  }
  ud->num_headers = 0;
  unsigned udhl = header[0];
  // The length is capped at SMS_MAX_TP_UD, so a larger stated length cannot let a larger UDHL
  // through.
  unsigned max = length > SMS_MAX_TP_UD ? unsigned{SMS_MAX_TP_UD} : length;
  // UDHL plus its own octet must leave room for text: UDHL 5 passes with length 6 and gives 255
  // with length 5.
  if (udhl >= max) {
    SMS_CODEC_LOG("Invalid UDHL %u (exceeds UD length %u)", udhl + 1, max);
    return 255;
  }

  // TS 23.040 9.2.3.24: a bad element is ignored, and so is a header whose elements do not add
  // up to its length; either way the header keeps its octets and never becomes text.
  const unsigned end = udhl + 1;
  unsigned pos = 1;
  int count = 0;
  // Elements past SMS_MAX_UD_HEADERS kept ones are not decoded.
  while (pos < end && count < SMS_MAX_UD_HEADERS) {
    // Each element needs its IEI, its IEDL and IEDL data octets inside end. If one does not fit,
    // every element is discarded, but UDHL is still returned so the caller skips the header.
    if (pos + 2 > end || pos + 2 + header[pos + 1] > end) {
      SMS_CODEC_LOG("SMS UDH could not be decoded");
      ud->num_headers = 0;
      return static_cast<int>(udhl);
    }
    const uint8_t *d = header + pos + 1;  // the element's IEDL octet
    uint8_t iei = header[pos];
    sms_ts_udh_ie *ie = &headers[count];
    // The slot is zeroed because a refused element leaves count unchanged, and the next element
    // then reuses the same slot.
    memset(ie, 0, sizeof(*ie));
    ie->type = iei;
    bool ok;
    if (iei == SMS_UDH_CONCAT_8) {
      ok = sms_ts_decode_udh_concat_8(d, ie) != 0;
    } else if (iei == SMS_UDH_CONCAT_16) {
      ok = sms_ts_decode_udh_concat16(d, ie) != 0;
    } else if (iei == SMS_UDH_EXTENDED_OBJECT) {
      // The whole header is scanned, because the concatenation element that decides the first
      // segment may come after the object.
      first_seg seg = sms_ts_udh_decode_first_seg_check(header);
      if (seg == SEG_BAD_HEADER) {
        SMS_CODEC_LOG("sms_ts_udh_decode_first_seg_check failed");
        ud->num_headers = 0;
        return static_cast<int>(udhl);
      }
      ok = sms_ts_decode_udh_eo(d, seg == SEG_FIRST, ie);
    } else {
      ok = decoder_of(iei)(d, ie);
    }
    if (ok)
      count++;
    else
      SMS_CODEC_LOG("Bad UDH: pos=%u, data[pos]=%d", pos + 1, d[0]);
    // The advance uses IEDL whether the element was kept or not, so a bad element loses only
    // itself.
    pos += d[0] + 2u;
  }
  if (count == SMS_MAX_UD_HEADERS)
    SMS_CODEC_LOG("decode_udh: Num Headers has exceeded SMS_MAX_UD_HEADERS");
  ud->num_headers = static_cast<uint8_t>(count);
  return static_cast<int>(udhl);
}
