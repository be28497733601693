// Real PDUs, most of them published by other SMS codecs' test suites (messages read from phones),
// a few written here for what those suites lack (16-bit concatenation, text formatting, the
// extension table, a negative time zone, the enhanced and absolute validity periods).
#include <gtest/gtest.h>

#include "sms_msg_test_util.h"

namespace {

struct pdu_case {
  const char *hex;
  int direction;
  int msg_type;
  const char *sc;
  const char *addr;  // originator, destination or recipient
  int toa;
  const char *time;  // service-centre time stamp, validity period, or both times of a report
  int dcs;
  const char *text;  // 7-bit text as IRA; octets as hex
  const char *udh;
  bool fill_bits_set = false;  // the sender left bits set behind the last septet
};

const pdu_case cases[] = {
    // DELIVER, plain text, zone +22
    {"0791198948004544040C9119894882006200007050307040042206CF35689E9603", 2, 0, "+919884005444",
     "+919884280026", 145, "07/05/03,07:04:40+22", 0x00, "Ok sir", ""},
    // alphanumeric sender whose length octet claims three characters, 159 septets
    {"07914487200030230406D04F59040000601191806243009F4F990E947DD741EEF71D840EDBCBA0FCBB2E0751CB783A"
     "28E8CED3D3ED3268068381AA4B10BD8CA7CF412650AC2904BDCD2072981E06D1DFA0FABC0CA2A3D373509B8E7681A4E5"
     "76B92D2ECB41F43788FE86B7EA7010280603BDE5A0F65B5E0689CBE6B7BC0C8ADD6232980D447F83CE653A28FFAECB41"
     "6679B90C0AB3D9EF7BD83D2E83DC653C1DD4A6A301",
     2, 0, "+447802000332", "O2_", 0xD0, "06/11/19,08:26:34+00", 0x00,
     "O2: You now have your Text Anytime 300 UK texts & 1MB of data to use this mth. Remember to "
     "top-up  10 or more before 171206 to get your free allowance next mth",
     ""},
    // subscriber number with a private numbering plan (type of address C8), year 99
    {"07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37", 2, 0,
     "+27381000015", "27838890001", 0xC8, "99/03/29,15:16:59+08", 0x00, "hellohello", ""},
    // Latin-1 letters of the default alphabet
    {"07912374151616F6040B912374786468F30000201003024550400B54C29E2E1F8300A0800B", 2, 0,
     "+32475161616", "+32478746863", 145, "02/01/30,20:54:05+04", 0x00,
     "T\xE8\xE4trc @ \xA3.", ""},
    // extension table and a zone west of Greenwich
    {"0791448720003023040C9144772384422300000101802191824A15E10D4ABC496D78E38D6FD3DB0037AF0D655306",
     2, 0, "+447802000332", "+447732482432", 145, "10/10/08,12:19:28-24", 0x00,
     "a{b}[c]~|\\^ ", ""},
    // UCS2
    {"0381214300048121430008706050316503000C003100320033003400350036", 2, 0, "1234", "1234", 129,
     "07/06/05,13:56:30+00", 0x08, "003100320033003400350036", ""},
    // 8-bit concatenation: 7 septets of header and 153 characters
    {"0791246020099990400C91247042972767000070107031107440A005000301020182E8B71A040FDBD96516881E5E83D"
     "A65907D5C968741EEF49AFC06B9CBEFB53C4C66B34061771AE42EEBDDE1799AED4EB34161D0BA0E7F93D3F63A483D2FB"
     "74161771AE42ED7E7EE3A3BCC0285C720FABB5D07B5DF6390BB3C1FA3C3FA32FBAD4BB940D43219342F83C6E8FC9C1E6"
     "E83E0F2F0F86D0FD3416150FBAD77874169903B0CA2BF41",
     2, 0, "+420602909909", "+420724797276", 145, "07/01/07,13:01:47+04", 0x00,
     "Ahoj pavle, tak me vcera nikdo neokradl, ani neznasilnil a kupodivu jsem ani neusnula, ac tomu "
     "moc neschazelo:). Ted se chystam pracovat a mozna i na to ",
     "c8 1 2/1"},
    // WAP push: 8-bit data to port 2948, national number
    {"07913307005630F0440BA13307570230F00006017010900412806A0605040B8423F0040603BEAF848C829831323737"
     "393730303539008D92891980160433333730373532303033302F545950453D504C4D4E009679424F008A808E01228804"
     "81020BB883687474703A2F2F6D6D73632E6C61626D6374656C2E66723A393039302F6D333300",
     2, 0, "+33700065030", "33707520030", 0xA1, "10/07/01,09:40:21+08", 0x06,
     "040603BEAF848C829831323737393730303539008D92891980160433333730373532303033302F545950453D504C4D"
     "4E009679424F008A808E0122880481020BB883687474703A2F2F6D6D73632E6C61626D6374656C2E66723A393039302F"
     "6D333300",
     "p16 9200>2948"},
    // text formatting (EMS): bold over the first five characters
    {"07912374151616F6440B912374786468F300002010030245504012050A03000510906536FB0DBABFE56C32", 2, 0,
     "+32475161616", "+32478746863", 145, "02/01/30,20:54:05+04", 0x00, "Hello world",
     "fmt 0+5 bold"},
    // SUBMIT, status report and reply path asked for, relative validity (173: 7 days)
    {"0791361907001003B17A0C913619397750320000AD11CD701E340FB3C3F23CC81D0689C3BF", 1, 1,
     "+639170000130", "+639193770523", 145, "00/00/07,00:00:00+00", 0x00, "May salary na ba?", "",
     true},
    // SUBMIT, UCS2, the longest relative validity
    {"07912480002143651100048121430008FF0C003100320033003400350036", 1, 1, "+420800123456", "1234",
     129, "01/02/16,00:00:00+00", 0x08, "003100320033003400350036", ""},
    // SUBMIT, 160 septets
    {"038121431100048121430000FFA054747A0E82CBDF6779B80D4ACF416679B90C9ABFCDF47B585EDE81F2EF3A681C76"
     "83E465727A4E97A7C5757A1994A683C26EF2EB2D07B5DFE4B4390F4AD3417537B92C07D1D16510BD2C6FCF416F33888E"
     "2E838ECE2AE8587697E56136085A17B3D36310333D2EBBE76590BD2C9FA7DF6E900C149E83E075313B3D4797C920711E"
     "444797414679B90C9ABECD",
     1, 1, "1234", "1234", 129, "01/02/16,00:00:00+00", 0x00,
     "This program is free software; you can redistribute it and/or modify it under the terms of the "
     "GNU General Public License version 2 as published by the Free Sof",
     ""},
    // SUBMIT, 16-bit concatenation
    {"07912374151616F6512A0B912374786468F30000A710060804ABCD0201D0B09C0E7ABBCB", 1, 1, "+32475161616",
     "+32478746863", 145, "00/00/01,00:00:00+00", 0x00, "Part one", "c16 43981 2/1"},
    // SUBMIT without a validity period
    {"0791539111161616014F04812300000006D0B79BFE9E03", 1, 1, "+351911616161", "3200", 129,
     "00/00/00,00:00:00+00", 0x00, "Pontos", ""},
    // SUBMIT, enhanced validity: single shot, 90 seconds
    {"0791539111161616094F048123000000425A000000000006D0B79BFE9E03", 1, 1, "+351911616161", "3200",
     129, "00/00/00,00:01:30+00", 0x00, "Pontos", ""},
    // SUBMIT, absolute validity
    {"0791539111161616194F0481230000004230513154032306D0B79BFE9E03", 1, 1, "+351911616161", "3200",
     129, "24/03/15,13:45:30+32", 0x00, "Pontos", ""},
    // STATUS-REPORT: TP-PI announcing a DCS and an empty user data
    {"07911614786007F006060B911634092142F4019071011000040190710110450400060000", 2, 2, "+61418706700",
     "+61439012244", 145, "10/09/17,10:01:00+40 10/09/17,10:01:54+40 st=0", 0x00, "", ""},
    // STATUS-REPORT without TP-PI
    {"079124603050020006E80C91666666666666909070618422809090706184628000", 2, 2, "+420603052000",
     "+666666666666", 145, "09/09/07,16:48:22+08 09/09/07,16:48:26+08 st=0", 0x00, "", ""},
    // STATUS-REPORT stored without a service centre
    {"0006B4098106326906F2212041015554402120410155054000", 2, 2, "", "602396602", 129,
     "12/02/14,10:55:45+04 12/02/14,10:55:50+04 st=0", 0x00, "", ""},
};

struct summary {
  std::string sc, addr, time, text, udh;
  int toa = 0, dcs = 0;
};

summary sum_up(const vant_sms_decoded_msg &m)
{
  summary s;
  s.sc = m.sc_address.number_of_digits ? sms_addr_text(m.sc_address) : "";
  uint8_t toa = 0;
  auto take = [&](const vant_sms_address &a, const std::string &time, int dcs, const sms_ts_dcs &d,
                  const sms_ts_user_data &ud) {
    s.addr = sms_addr_text(a, &toa);
    s.time = time;
    s.dcs = dcs;
    s.text = sms_ud_text(d, ud);
    s.udh = sms_udh_text(ud);
  };
  if (m.msg_type == SMS_MSG_DELIVER) {
    const vant_sms_deliver &d = m.deliver;
    take(d.orig_address, d.timestamp_text, d.dcs_octet, d.dcs, d.user_data);
  } else if (m.msg_type == SMS_MSG_SUBMIT) {
    const vant_sms_submit &u = m.submit;
    take(u.dest_address, u.vp_text, u.dcs_octet, u.dcs, u.user_data);
  } else if (m.msg_type == SMS_MSG_STATUS_REPORT) {
    const vant_sms_status_report &r = m.status_report;
    take(r.recipient_address,
         std::string(r.scts_text) + " " + r.discharge_text + " st=" + std::to_string(r.tp_status),
         r.dcs.raw_dcs, r.dcs, r.user_data);
  }
  s.toa = toa;
  return s;
}

TEST(SmsPublicPdus, DecodeToTheFieldsAClientSees)
{
  for (const pdu_case &c : cases) {
    SCOPED_TRACE(c.hex);
    std::vector<uint8_t> pdu = sms_hex(c.hex);
    vant_sms_decoded_msg m{};
    ASSERT_EQ(SMS_OK, vant_sms_decode(c.direction, SMS_PROTOCOL_3GPP, pdu.data(),
                                      static_cast<uint32_t>(pdu.size()), &m));
    EXPECT_EQ(c.msg_type, m.msg_type);
    summary s = sum_up(m);
    EXPECT_EQ(c.sc, s.sc);
    EXPECT_EQ(c.addr, s.addr);
    EXPECT_EQ(c.toa, s.toa);
    EXPECT_EQ(c.time, s.time);
    EXPECT_EQ(c.dcs, s.dcs);
    EXPECT_EQ(c.text, s.text);
    EXPECT_EQ(c.udh, s.udh);
  }
}

TEST(SmsPublicPdus, DeliverAndSubmitEncodeBackToTheSameOctets)
{
  for (const pdu_case &c : cases) {
    std::vector<uint8_t> pdu = sms_hex(c.hex);
    vant_sms_decoded_msg m{};
    ASSERT_EQ(SMS_OK, vant_sms_decode(c.direction, SMS_PROTOCOL_3GPP, pdu.data(),
                                      static_cast<uint32_t>(pdu.size()), &m));
    if ((m.msg_type != SMS_MSG_DELIVER && m.msg_type != SMS_MSG_SUBMIT) || c.fill_bits_set)
      continue;
    uint8_t out[256];
    uint32_t len = 0;
    ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len)) << c.hex;
    EXPECT_EQ(c.hex, sms_to_hex(out, len));
  }
}

TEST(SmsPublicPdus, SubmitStoredWithoutServiceCentreGoesOutBehindTheOneGiven)
{
  const std::string tpdu = "11000A8133184449200000FF1E69F7BC2C4FCFC76950BC9E06A5D9A076793E0F9FCFE9B7CBE57201";
  std::vector<uint8_t> pdu = sms_hex("00" + tpdu);
  vant_sms_decoded_msg m{};
  ASSERT_EQ(SMS_OK, vant_sms_decode(1, SMS_PROTOCOL_3GPP, pdu.data(), static_cast<uint32_t>(pdu.size()), &m));
  EXPECT_EQ(0, m.sc_address.number_of_digits);
  EXPECT_EQ("inserisci qui il messaggio....", sms_ud_text(m.submit.dcs, m.submit.user_data));
  uint8_t out[256];
  uint32_t len = 0;
  EXPECT_EQ(SMS_ERR_SC_ADDRESS, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  ASSERT_EQ(1, vant_sms_str_to_addr(&m.sc_address, "+393492000200", nullptr, 1));
  ASSERT_EQ(SMS_OK, vant_sms_encode(SMS_PROTOCOL_3GPP, out, sizeof(out), &m, &len));
  EXPECT_EQ("0791934329002000" + tpdu, sms_to_hex(out, len));
  for (uint32_t i = len; i < sizeof(out); i++)
    ASSERT_EQ(0, out[i]) << i;
}

}  // namespace
