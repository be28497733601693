// Encoding of the user-data header. Each element encoder writes IEI, IEDL and data and returns
// the octets written; 0 leaves the element out.
#include <cstring>

#include "sms_codec_log.h"
#include "sms_udh.h"

namespace {

// Writes the high octet first and returns the position just past the two octets, so calls can be
// chained. For example, port 2948 (0x0B84) becomes 0B 84.
uint8_t *put_be16(uint8_t *out, uint16_t v)
{
  out[0] = static_cast<uint8_t>(v >> 8);
  out[1] = static_cast<uint8_t>(v);
  return out + 2;
}

// IEI, IEDL and the given octets.
uint8_t put_element(uint8_t *out, uint8_t iei, const uint8_t *data, size_t n)
{
  // The IEDL is n cut to one octet, and the result is n + 2: the IEI, the IEDL and the data. For
  // example, concatenation data of 3 octets gives 00 03 2A 02 01 and a return of 5.
  out[0] = iei;
  out[1] = static_cast<uint8_t>(n);
  memcpy(out + 2, data, n);
  return static_cast<uint8_t>(n + 2);
}

// Both numbers must be non-zero and the sequence number must not exceed the total. So part 2 of 2
// passes, while part 3 of 2, part 0 and 0 parts fail.
bool concat_numbers_ok(uint8_t total, uint8_t seq)
{
  return total != 0 && seq != 0 && seq <= total;
}

uint8_t sms_ts_encode_udh_concat_8(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_concat_8 &e = ie->u.concat_8;
  // A refused element returns 0, so the header loop advances by nothing and the next element is
  // written where this one would have gone. The log says "no Data" even when the numbers are
  // merely out of range, and the tests look for exactly that text.
  if (!concat_numbers_ok(e.total, e.seq)) {
    SMS_CODEC_LOG("SMS UDH Header id %d Present with no Data", SMS_UDH_CONCAT_8);
    return 0;
  }
  // The octet order is reference, total, sequence. Reference 42, total 2 and sequence 1 give 00 03
  // 2A 02 01.
  const uint8_t data[] = {e.ref, e.total, e.seq};
  return put_element(out, SMS_UDH_CONCAT_8, data, sizeof(data));
}

uint8_t sms_ts_encode_udh_concat16(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_concat_16 &e = ie->u.concat_16;
  if (!concat_numbers_ok(e.total, e.seq)) {
    SMS_CODEC_LOG("SMS UDH Header id %d Present with no Data", SMS_UDH_CONCAT_16);
    return 0;
  }
  // The 16-bit reference goes high octet first. For example, 0x1234, total 3 and sequence 2 give
  // 08 04 12 34 03 02.
  const uint8_t data[] = {static_cast<uint8_t>(e.ref >> 8), static_cast<uint8_t>(e.ref), e.total,
                          e.seq};
  return put_element(out, SMS_UDH_CONCAT_16, data, sizeof(data));
}

uint8_t sms_ts_encode_udh_port_8(const sms_ts_udh_ie *ie, uint8_t *out)
{
  // The destination port comes before the origin port: E2 E2 means 226 for both.
  const uint8_t data[] = {ie->u.port_8.dest_port, ie->u.port_8.orig_port};
  return put_element(out, SMS_UDH_PORT_8, data, sizeof(data));
}

uint8_t sms_ts_encode_udh_port16(const sms_ts_udh_ie *ie, uint8_t *out)
{
  uint8_t data[4];
  // The two chained writes fill the four octets in order. Destination 0x0B84 and origin 0x23F0
  // give 05 04 0B 84 23 F0.
  put_be16(put_be16(data, ie->u.port_16.dest_port), ie->u.port_16.orig_port);
  return put_element(out, SMS_UDH_PORT_16, data, sizeof(data));
}

// Position and one octet, or position and a fixed-size object.
uint8_t put_positioned(uint8_t *out, uint8_t iei, uint8_t position, const uint8_t *data, size_t n)
{
  // The staging buffer holds the position octet plus at most SMS_UDH_LARGE_PIC_SIZE octets, so n
  // must not exceed that. Callers pass 1, a fixed picture size, or a sound length that has already
  // been checked.
  uint8_t buf[1 + SMS_UDH_LARGE_PIC_SIZE];
  buf[0] = position;
  memcpy(buf + 1, data, n);
  // The returned size is n + 3: the IEI, the IEDL, the position and the n data octets.
  return put_element(out, iei, buf, n + 1);
}

}  // namespace

uint8_t sms_ts_encode_udh_special_sm(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_special_sm &e = ie->u.special_sm;
  // Bit 7 marks the store request. The low bits carry the kind, with SMS_MSG_WAITING_EXTENDED
  // written as 0x07. A stored extended indication with count 1 therefore encodes as 01 02 87 01.
  uint8_t kind = e.kind == SMS_MSG_WAITING_EXTENDED ? 0x07 : static_cast<uint8_t>(e.kind);
  const uint8_t data[] = {
      static_cast<uint8_t>((e.store == SMS_UDH_SPECIAL_SM_STORE ? 0x80 : 0) | kind), e.count};
  return put_element(out, SMS_UDH_SPECIAL_SM, data, sizeof(data));
}

uint8_t sms_ts_encode_udh_text_formatting(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_text_formatting &e = ie->u.text_formatting;
  // In the third octet, alignment takes bits 0–1, font size bits 2–3, and bold, italic, underline
  // and strikethrough take bits 4–7. In the colour octet the foreground sits in the low nibble and
  // the background in the high nibble. For example, 0xD6 means alignment 2, size 1, bold,
  // underline and strikethrough.
  const uint8_t data[] = {
      e.start_pos, e.text_len,
      static_cast<uint8_t>(e.alignment | e.font_size << 2 | e.bold << 4 | e.italic << 5 |
                           e.underline << 6 | e.strikethrough << 7),
      static_cast<uint8_t>(e.fg_colour | e.bg_colour << 4)};
  // The colour octet is always built, but it is only sent when has_colour is set. That gives an
  // IEDL of 4 instead of 3.
  return put_element(out, SMS_UDH_TEXT_FORMATTING, data, e.has_colour ? 4 : 3);
}

uint8_t sms_ts_encode_udh_pre_def_sound(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_positioned(out, SMS_UDH_PRE_DEF_SOUND, ie->u.pre_def_sound.position,
                        &ie->u.pre_def_sound.sound_number, 1);
}

uint8_t sms_ts_encode_udh_user_def_sound(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_user_def_sound &e = ie->u.user_def_sound;
  if (e.data_len > SMS_UDH_SOUND_MAX) {  // beyond the record: the element would not match its IEDL
    SMS_CODEC_LOG("Max Size Exceed Header id %d ", SMS_UDH_USER_DEF_SOUND);
    return 0;
  }
  // An empty sound is only logged; it is still written as the position octet alone, for example 0C
  // 01 07.
  if (e.data_len == 0)
    SMS_CODEC_LOG("SMS UDH Header id %d Present with no Data", SMS_UDH_USER_DEF_SOUND);
  return put_positioned(out, SMS_UDH_USER_DEF_SOUND, e.position, e.data, e.data_len);
}

uint8_t sms_ts_encode_udh_pre_def_anim(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_positioned(out, SMS_UDH_PRE_DEF_ANIM, ie->u.pre_def_anim.position,
                        &ie->u.pre_def_anim.animation_number, 1);
}

uint8_t sms_ts_encode_udh_large_anim(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_positioned(out, SMS_UDH_LARGE_ANIM, ie->u.large_anim.position, ie->u.large_anim.data,
                        SMS_UDH_LARGE_PIC_SIZE);
}

uint8_t sms_ts_encode_udh_small_anim(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_positioned(out, SMS_UDH_SMALL_ANIM, ie->u.small_anim.position, ie->u.small_anim.data,
                        SMS_UDH_SMALL_PIC_SIZE);
}

uint8_t sms_ts_encode_udh_large_picture(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_positioned(out, SMS_UDH_LARGE_PICTURE, ie->u.large_picture.position,
                        ie->u.large_picture.data, SMS_UDH_LARGE_PIC_SIZE);
}

uint8_t sms_ts_encode_udh_small_picture(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_positioned(out, SMS_UDH_SMALL_PICTURE, ie->u.small_picture.position,
                        ie->u.small_picture.data, SMS_UDH_SMALL_PIC_SIZE);
}

uint8_t sms_ts_encode_udh_var_picture(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_var_picture &e = ie->u.var_picture;
  // The width and height are in pixels, one bit each, and the product is taken in unsigned
  // arithmetic. For example, width 8 and height 2 give 2 data octets; width 248 and height 8 give
  // 248 octets and are refused.
  unsigned size = static_cast<unsigned>(e.width) * e.height / 8;
  if (size > SMS_UDH_VAR_PIC_MAX) {  // more octets than the record holds
    SMS_CODEC_LOG("Max Size Exceed Header id %d ", SMS_UDH_VAR_PICTURE);
    return 0;
  }
  out[0] = SMS_UDH_VAR_PICTURE;
  // The IEDL counts the position, the width octet and the height octet on top of the picture. The
  // width is sent in octets, so 8 pixels go out as 01. A 2-octet picture gives 12 05 00 01 02 AA
  // BB.
  out[1] = static_cast<uint8_t>(size + 3);
  out[2] = e.position;
  out[3] = static_cast<uint8_t>(e.width / 8);
  out[4] = e.height;
  memcpy(out + 5, e.data, size);
  return static_cast<uint8_t>(size + 5);
}

uint8_t sms_ts_encode_udh_user_prompt(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_element(out, SMS_UDH_USER_PROMPT, &ie->u.user_prompt.num_objects, 1);
}

uint8_t sms_ts_encode_udh_eo(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_eo &e = ie->u.eo;
  // Only a first segment carries the seven-octet object header: reference, 16-bit length, control,
  // type and 16-bit position. For example, 3 data octets in a first segment give an IEDL of 10,
  // and 125 give 132, which SMS_UDH_EO_MAX refuses.
  bool first = e.first_segment == 1;
  unsigned iedl = e.data_len + (first ? 7u : 0u);
  if (iedl > SMS_UDH_EO_MAX) {
    SMS_CODEC_LOG("UDH EO data too long: %u", iedl);
    return 0;
  }
  out[0] = SMS_UDH_EXTENDED_OBJECT;
  out[1] = static_cast<uint8_t>(iedl);
  uint8_t *p = out + 2;
  if (first) {
    *p++ = e.reference;
    p = put_be16(p, e.length);
    *p++ = e.control;
    *p++ = static_cast<uint8_t>(e.object_type);
    p = put_be16(p, e.position);
  }
  // A continuation segment has no object header, so its data follows the IEDL directly.
  memcpy(p, e.data, e.data_len);
  return static_cast<uint8_t>(iedl + 2);
}

uint8_t sms_ts_encode_udh_rfc822(const sms_ts_udh_ie *ie, uint8_t *out)
{
  return put_element(out, SMS_UDH_RFC822, &ie->u.rfc822.header_len, 1);
}

uint8_t sms_ts_encode_udh_nat_lang_ss(const sms_ts_udh_ie *ie, uint8_t *out)
{
  // The language value is narrowed to one octet, for example 13 for the single-shift element 24 01
  // 0D.
  const uint8_t language = static_cast<uint8_t>(ie->u.nat_lang_ss.language);
  return put_element(out, SMS_UDH_NAT_LANG_SS, &language, 1);
}

uint8_t sms_ts_encode_udh_nat_lang_ls(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const uint8_t language = static_cast<uint8_t>(ie->u.nat_lang_ls.language);
  return put_element(out, SMS_UDH_NAT_LANG_LS, &language, 1);
}

uint8_t sms_ts_encode_udh_other(const sms_ts_udh_ie *ie, uint8_t *out)
{
  const sms_ts_udh_other &e = ie->u.other;
  // Any type without its own encoder ends up here. The IEI comes from the record's own id, not
  // from the element's type field.
  if (e.data_len > SMS_UDH_OTHER_MAX) {  // more octets than the record holds
    SMS_CODEC_LOG("Max Size Exceed Header id %d ", e.id);
    return 0;
  }
  return put_element(out, static_cast<uint8_t>(e.id), e.data, e.data_len);
}

namespace {

using element_encoder = uint8_t (*)(const sms_ts_udh_ie *, uint8_t *);

// Maps an element type to its encoder. Every unknown type falls to the raw "other" encoder, so the
// result is never null.
element_encoder encoder_of(uint32_t type)
{
  switch (type) {
    case SMS_UDH_CONCAT_8: return sms_ts_encode_udh_concat_8;
    case SMS_UDH_CONCAT_16: return sms_ts_encode_udh_concat16;
    case SMS_UDH_SPECIAL_SM: return sms_ts_encode_udh_special_sm;
    case SMS_UDH_PORT_8: return sms_ts_encode_udh_port_8;
    case SMS_UDH_PORT_16: return sms_ts_encode_udh_port16;
    case SMS_UDH_TEXT_FORMATTING: return sms_ts_encode_udh_text_formatting;
    case SMS_UDH_PRE_DEF_SOUND: return sms_ts_encode_udh_pre_def_sound;
    case SMS_UDH_USER_DEF_SOUND: return sms_ts_encode_udh_user_def_sound;
    case SMS_UDH_PRE_DEF_ANIM: return sms_ts_encode_udh_pre_def_anim;
    case SMS_UDH_LARGE_ANIM: return sms_ts_encode_udh_large_anim;
    case SMS_UDH_SMALL_ANIM: return sms_ts_encode_udh_small_anim;
    case SMS_UDH_LARGE_PICTURE: return sms_ts_encode_udh_large_picture;
    case SMS_UDH_SMALL_PICTURE: return sms_ts_encode_udh_small_picture;
    case SMS_UDH_VAR_PICTURE: return sms_ts_encode_udh_var_picture;
    case SMS_UDH_USER_PROMPT: return sms_ts_encode_udh_user_prompt;
    case SMS_UDH_EXTENDED_OBJECT: return sms_ts_encode_udh_eo;
    case SMS_UDH_RFC822: return sms_ts_encode_udh_rfc822;
    case SMS_UDH_NAT_LANG_SS: return sms_ts_encode_udh_nat_lang_ss;
    case SMS_UDH_NAT_LANG_LS: return sms_ts_encode_udh_nat_lang_ls;
    default: return sms_ts_encode_udh_other;
  }
}

}  // namespace

// Writes the UDHL at out[0] and the elements from out[1] onward, and returns the UDHL; the whole
// header is one octet longer. Null headers or a count of zero or less give a UDHL of 0. Only
// SMS_MAX_UD_HEADERS elements are written, so 8 user prompts give 7 and 0x15. The caller's buffer
// must hold every element.
uint8_t sms_ts_encode_user_data_header(int count, const sms_ts_udh_ie *headers, uint8_t *out)
{
  if (!out)
    return 0;
  unsigned pos = 1;
  if (headers) {
    int n = count > SMS_MAX_UD_HEADERS ? int{SMS_MAX_UD_HEADERS} : count;
    for (int i = 0; i < n; i++)
      pos += encoder_of(headers[i].type)(&headers[i], out + pos);
  }
  out[0] = static_cast<uint8_t>(pos - 1);
  return out[0];
}

uint8_t sms_ts_encode_udh_if_present(int count, const sms_ts_udh_ie *headers, uint8_t *out)
{
  // A count of 0 returns 0 without touching out. Otherwise the full encoder runs, so a lone
  // refused element still writes a UDHL of 0.
  if (count == 0)
    return 0;
  return sms_ts_encode_user_data_header(count, headers, out);
}

// Gives the total octets (IEI, IEDL and data) that the encoder writes for a record, computed from
// its fields without encoding. It applies none of the encoders' limits, so a record the encoder
// refuses still gets the size it would have had. A null record gives 0.
uint8_t sms_ts_udh_ie_length(const sms_ts_udh_ie *ie)
{
  if (!ie)
    return 0;
  switch (ie->type) {
    case SMS_UDH_CONCAT_8: return 5;
    case SMS_UDH_CONCAT_16: return 6;
    case SMS_UDH_SPECIAL_SM:
    case SMS_UDH_PORT_8: return 4;
    case SMS_UDH_PORT_16: return 6;
    // Three data octets give 5; with the colour octet it becomes 6.
    case SMS_UDH_TEXT_FORMATTING: return ie->u.text_formatting.has_colour ? 6 : 5;
    case SMS_UDH_PRE_DEF_SOUND:
    case SMS_UDH_PRE_DEF_ANIM: return 4;
    case SMS_UDH_USER_DEF_SOUND: return static_cast<uint8_t>(ie->u.user_def_sound.data_len + 3);
    case SMS_UDH_LARGE_ANIM:
    case SMS_UDH_LARGE_PICTURE: return SMS_UDH_LARGE_PIC_SIZE + 3;
    case SMS_UDH_SMALL_ANIM:
    case SMS_UDH_SMALL_PICTURE: return SMS_UDH_SMALL_PIC_SIZE + 3;
    case SMS_UDH_VAR_PICTURE:
      // The IEI, IEDL, position, width and height come to 5 on top of the picture octets. For
      // example, 8 × 2 pixels give 7.
      return static_cast<uint8_t>(ie->u.var_picture.width * ie->u.var_picture.height / 8 + 5);
    case SMS_UDH_USER_PROMPT:
    case SMS_UDH_RFC822:
    case SMS_UDH_NAT_LANG_SS:
    case SMS_UDH_NAT_LANG_LS: return 3;
    case SMS_UDH_EXTENDED_OBJECT:
      // A first segment adds the IEI, the IEDL and the seven-octet object header; a continuation
      // adds only the IEI and the IEDL. For example, 3 octets give 12 or 5.
      return static_cast<uint8_t>(ie->u.eo.data_len + (ie->u.eo.first_segment == 1 ? 9 : 2));
    default: return static_cast<uint8_t>(ie->u.other.data_len + 2);
  }
}
