// Received and stored messages read back as an AT client sees them: every character that was sent
// is shown, whatever the user-data header or the character set, and messages stored earlier read
// as they always did.
#include "sms_e2e.h"

namespace e2e {
namespace {

// The whole answer of a command that succeeds with no information lines, compared for equality, so
// both the leading and the trailing CR LF are part of it.
const std::string kOk = "\r\nOK\r\n";

// Adds to the shared fixture a way to read an answer whole, for tests whose expected text holds
// NUL bytes.
class SmsReceivedTest : public SmsTest {
 protected:
  // The whole answer of a command, NUL bytes included (GSM text carries '@' as NUL).
  std::string raw_at(const std::string &cmd)
  {
    // Each command takes a fresh value, and wait_result is handed the same one, so it picks this
    // command's answer and not one left from an earlier command.
    uint32_t value = next_value_++;
    EXPECT_EQ(client_->send_command(cmd, value), 0);
    vant_client_frame f;
    // 1 means the answer arrived within kLimitMs; the command is streamed into the failure message
    // so a timeout names the command that hung.
    EXPECT_EQ(client_->wait_result(value, &f, kLimitMs), 1) << cmd;
    // Kept as std::string so embedded NULs survive; the expected answers use the s suffix or an
    // explicit length for the same reason.
    return vant_client_frame_text(f);
  }
};

// Messages as the simulated modem holds them, written by earlier builds or received.
const struct {
  // The modem's storage index; AT reads it one higher (index 0 lists as 1, index 10 as 11), and
  // indices 6 to 9 stay empty, so the listing jumps from 6 to 11.
  int index;
  // status is the modem's storage status, shown as "STO UNSENT" or "REC READ"; pdu is the full hex
  // PDU with its service-centre field in front.
  const char *status, *pdu;
} kStored[] = {
    // Text-mode +CMGW: 7-bit with extension characters, UCS2 with a surrogate pair, 8-bit data,
    // and a DELIVER.
    {0, "sto_unsent",
     "0891683108200005F011640B911346610089F60000A721C83468C3C36F7CA00D2ABF498136BD0D7043D9BC40821A08001A954068"},
    {1, "sto_unsent", "0891683108200005F011640B911346610089F60008A70C0048006900200041D83DDE00"},
    {2, "sto_unsent", "0891683108200005F011640B911346610089F60004A70501020341FF"},
    {3, "rec_read", "0891683108200005F0040B911346610089F600000810400000000010C4323B6D2FCB411BD47BBD49814E"},
    // Parts the front end saved: 7-bit behind a 16-bit concatenation element, UCS2 behind an
    // 8-bit one.
    {4, "sto_unsent",
     "0891683108200005F059000B911346610089F60000722131412413001E06080410040202D0B09C0EA2DFDFA00D6FBCF1813628F226052A00"},
    {5, "sto_unsent", "0891683108200005F059000B911346610089F60008722131412413000C050003420202D83DDE000042"},
    // Received parts: 7-bit with fill bits behind its header, UCS2, 8-bit behind a port element.
    {10, "rec_read",
     "07911326040000F0440B911346610089F60000208062917314082C0500032A0201A061391DF47697411B5E78E3036D50E24D0AB4E96D801BCAE6B579810435102000"},
    {11, "rec_read", "07911326040000F0440B911346610089F60008208062917314080D060804BEEF02020042D83DDE00"},
    {12, "rec_read", "07911326040000F0440B911346610089F60004208062917314080A060504158115810102FF"},
};

// Every stored PDU is listed and read in IRA, GSM, UCS2 and HEX, and each answer must match to the
// byte.
TEST_F(SmsReceivedTest, MessagesStoredEarlierReadAsBefore)
{
  using namespace std::string_literals;
  // The configured centre is the one the stored SUBMITs show in +CMGR (+8613800200500,145), while
  // the received ones show their own centre, +31624000000.
  start_with(R"({"sms_smsc":"+8613800200500","sms_smsc_type":"145"})");
  for (const auto &m : kStored)
    store("sim", m.status, m.pdu, m.index);
  // Every expected answer is in the text-mode form, so nothing below means anything if this fails.
  ASSERT_EQ(at("AT+CMGF=1"), kOk);
  // Answers of the build that wrote them, in every character set.
  const std::pair<std::string, std::string> cases[] = {
      {"AT+CSCS=\"IRA\"", kOk},
      {"AT+CSDH=1", kOk},
      {"AT+CMGL=\"ALL\"",
       "\r\n"
       "+CMGL: 1,\"STO UNSENT\",\"+31641600986\",,,145,33\r\n"
       "Hi [x] {y} ~|^\\ $5 @ #% h\r\n"
       "+CMGL: 2,\"STO UNSENT\",\"+31641600986\",,,145,6\r\n"
       "0048006900200041D83DDE00\r\n"
       "+CMGL: 3,\"STO UNSENT\",\"+31641600986\",,,145,5\r\n"
       "01020341FF\r\n"
       "+CMGL: 4,\"REC READ\",\"+31641600986\",,\"80/01/04,00:00:00+00\",145,16\r\n"
       "Deliver {ok} '\r\n"
       "+CMGL: 5,\"STO UNSENT\",\"+31641600986\",,,145,22\r\n"
       "Part two [c] {d} \xE9""\r\n"
       "+CMGL: 6,\"STO UNSENT\",\"+31641600986\",,,145,3\r\n"
       "D83DDE000042\r\n"
       "+CMGL: 11,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,37\r\n"
       "Part one [a] {b} ~|^\\\\ $5 @\xA3""\r\n"
       "+CMGL: 12,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0042D83DDE00\r\n"
       "+CMGL: 13,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0102FF\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CSCS=\"GSM\"", kOk},
      {"AT+CSDH=1", kOk},
      {"AT+CMGL=\"ALL\"",
       "\r\n"
       "+CMGL: 1,\"STO UNSENT\",\"+31641600986\",,,145,33\r\n"
       "Hi [x] {y} ~|^\\ \x02""5 \x00"" #% h\r\n"
       "+CMGL: 2,\"STO UNSENT\",\"+31641600986\",,,145,6\r\n"
       "0048006900200041D83DDE00\r\n"
       "+CMGL: 3,\"STO UNSENT\",\"+31641600986\",,,145,5\r\n"
       "01020341FF\r\n"
       "+CMGL: 4,\"REC READ\",\"+31641600986\",,\"80/01/04,00:00:00+00\",145,16\r\n"
       "Deliver {ok} '\r\n"
       "+CMGL: 5,\"STO UNSENT\",\"+31641600986\",,,145,22\r\n"
       "Part two [c] {d} \x05""\r\n"
       "+CMGL: 6,\"STO UNSENT\",\"+31641600986\",,,145,3\r\n"
       "D83DDE000042\r\n"
       "+CMGL: 11,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,37\r\n"
       "Part one [a] {b} ~|^\\\\ \x02""5 \x00""\x01""\r\n"
       "+CMGL: 12,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0042D83DDE00\r\n"
       "+CMGL: 13,\"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0102FF\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CSCS=\"UCS2\"", kOk},
      {"AT+CSDH=1", kOk},
      {"AT+CMGL=\"ALL\"",
       "\r\n"
       "+CMGL: 1,\"STO UNSENT\",\"002B00330031003600340031003600300030003900380036\",,,145,33\r\n"
       "004800690020005B0078005D0020007B0079007D0020007E007C005E005C0020002400350020004000200023002500200068\r\n"
       "+CMGL: 2,\"STO UNSENT\",\"002B00330031003600340031003600300030003900380036\",,,145,6\r\n"
       "0048006900200041D83DDE00\r\n"
       "+CMGL: 3,\"STO UNSENT\",\"002B00330031003600340031003600300030003900380036\",,,145,5\r\n"
       "01020341FF\r\n"
       "+CMGL: 4,\"REC READ\",\"002B00330031003600340031003600300030003900380036\",,\"80/01/04,00:00:00+00\",145,16\r\n"
       "00440065006C00690076006500720020007B006F006B007D00200027\r\n"
       "+CMGL: 5,\"STO UNSENT\",\"002B00330031003600340031003600300030003900380036\",,,145,22\r\n"
       "0050006100720074002000740077006F0020005B0063005D0020007B0064007D002000E9\r\n"
       "+CMGL: 6,\"STO UNSENT\",\"002B00330031003600340031003600300030003900380036\",,,145,3\r\n"
       "D83DDE000042\r\n"
       "+CMGL: 11,\"REC READ\",\"002B00330031003600340031003600300030003900380036\",,\"02/08/26,19:37:41+00\",145,37\r\n"
       "00500061007200740020006F006E00650020005B0061005D0020007B0062007D0020007E007C005E005C005C0020002400350020004000A3\r\n"
       "+CMGL: 12,\"REC READ\",\"002B00330031003600340031003600300030003900380036\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0042D83DDE00\r\n"
       "+CMGL: 13,\"REC READ\",\"002B00330031003600340031003600300030003900380036\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0102FF\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CSCS=\"HEX\"", kOk},
      {"AT+CSDH=1", kOk},
      {"AT+CMGL=\"ALL\"",
       "\r\n"
       "+CMGL: 1,\"STO UNSENT\",\"2B3331363431363030393836\",,,145,33\r\n"
       "4869205B785D207B797D207E7C5E5C20243520402023252068\r\n"
       "+CMGL: 2,\"STO UNSENT\",\"2B3331363431363030393836\",,,145,6\r\n"
       "0048006900200041D83DDE00\r\n"
       "+CMGL: 3,\"STO UNSENT\",\"2B3331363431363030393836\",,,145,5\r\n"
       "01020341FF\r\n"
       "+CMGL: 4,\"REC READ\",\"2B3331363431363030393836\",,\"80/01/04,00:00:00+00\",145,16\r\n"
       "44656C69766572207B6F6B7D2027\r\n"
       "+CMGL: 5,\"STO UNSENT\",\"2B3331363431363030393836\",,,145,22\r\n"
       "506172742074776F205B635D207B647D20E9\r\n"
       "+CMGL: 6,\"STO UNSENT\",\"2B3331363431363030393836\",,,145,3\r\n"
       "D83DDE000042\r\n"
       "+CMGL: 11,\"REC READ\",\"2B3331363431363030393836\",,\"02/08/26,19:37:41+00\",145,37\r\n"
       "50617274206F6E65205B615D207B627D207E7C5E5C5C2024352040A3\r\n"
       "+CMGL: 12,\"REC READ\",\"2B3331363431363030393836\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0042D83DDE00\r\n"
       "+CMGL: 13,\"REC READ\",\"2B3331363431363030393836\",,\"02/08/26,19:37:41+00\",145,3\r\n"
       "0102FF\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CSCS=\"IRA\"", kOk},
      {"AT+CMGR=1",
       "\r\n"
       "+CMGR: \"STO UNSENT\",\"+31641600986\",,145,17,0,0,167,\"+8613800200500\",145,33\r\n"
       "Hi [x] {y} ~|^\\ $5 @ #% h\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CMGR=5",
       "\r\n"
       "+CMGR: \"STO UNSENT\",\"+31641600986\",,145,89,0,0,\"27/12/13,14:42:31+00\",\"+8613800200500\",145,22\r\n"
       "Part two [c] {d} \xE9""\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CMGR=6",
       "\r\n"
       "+CMGR: \"STO UNSENT\",\"+31641600986\",,145,89,0,8,\"27/12/13,14:42:31+00\",\"+8613800200500\",145,3\r\n"
       "D83DDE000042\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CMGR=11",
       "\r\n"
       "+CMGR: \"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,68,0,0,\"+31624000000\",145,37\r\n"
       "Part one [a] {b} ~|^\\\\ $5 @\xA3""\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CMGR=12",
       "\r\n"
       "+CMGR: \"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,68,0,8,\"+31624000000\",145,3\r\n"
       "0042D83DDE00\r\n"
       "\r\n"
       "OK\r\n"s},
      {"AT+CMGR=13",
       "\r\n"
       "+CMGR: \"REC READ\",\"+31641600986\",,\"02/08/26,19:37:41+00\",145,68,0,4,\"+31624000000\",145,3\r\n"
       "0102FF\r\n"
       "\r\n"
       "OK\r\n"s},
  };
  // Rows run in order, and each answer depends on the +CSCS and +CSDH set by the rows before it;
  // raw_at keeps the NUL bytes of the GSM listing, where '@' is 0x00.
  for (const auto &c : cases)
    EXPECT_EQ(raw_at(c.first), c.second) << c.first;
}

// A header element the receiver must ignore, or a header whose elements do not add up, is never
// shown as text; an escape before a code the extension table leaves undefined shows the main
// table's character.
TEST_F(SmsReceivedTest, ReadingShowsTheTextThatWasSent)
{
  // No centre is configured; these PDUs start with an empty centre field (00), and with +CSDH off
  // the header ends at the timestamp.
  start_with("{}");
  // Row i is stored at index i and read as i+1; text is the expected body in the default character
  // set, and name only labels failures.
  const struct {
    const char *name, *pdu, *text;
  } cases[] = {
      {"UCS2, part 0", "004405812143F50008622131217314000A05000301020000410042", "00410042"},
      {"7-bit, header length 0", "004405812143F500006221312173140003008018", "b"},
      {"7-bit, part 3 of 2", "004405812143F5000062213121731400090500030102039069", "Hi"},
      {"7-bit, element past the header", "004405812143F50000622131217314000C070003010201050400320D",
       "Hi"},
      {"7-bit, escape before Y", "000405812143F5000062213121731400029B2C", "Y"},
  };
  // Stored before text mode is set: the stored PDU does not depend on the reading mode.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    store("sim", "rec_read", cases[i].pdu, int(i));
  ASSERT_EQ(at("AT+CMGF=1"), kOk);
  // With +CSDH off, the short header carries only status, sender and timestamp, so each case
  // differs only in its body.
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    EXPECT_EQ(at("AT+CMGR=" + std::to_string(i + 1)),
              ok("+CMGR: \"REC READ\",\"12345\",,\"26/12/13,12:37:41+00\"\r\n" + std::string(cases[i].text)))
        << cases[i].name;
  // The other character sets show the same characters.
  EXPECT_EQ(at("AT+CSCS=\"UCS2\""), kOk);
  // The sender "12345" as UCS2 hex, one four-digit group per digit.
  const std::string head = "+CMGR: \"REC READ\",\"00310032003300340035\",,\"26/12/13,12:37:41+00\"\r\n";
  // Row 2 (header length 0) shows "b" as 0062, the same character IRA showed.
  EXPECT_EQ(at("AT+CMGR=2"), ok(head + "0062"));
  // Row 5, the escape before an undefined extension code, shows the main table's 'Y' as 0059.
  EXPECT_EQ(at("AT+CMGR=5"), ok(head + "0059"));
}

// Only GSM text carries '@' as a NUL byte; in the other character sets every byte is a character
// of its own, Latin-1 'æ' (0xE6) included.
TEST_F(SmsReceivedTest, TextCarriesNulOnlyForTheGsmAt)
{
  // Default settings: only the character set changes between the two halves of the test.
  start_with("{}");
  // Stored at index 0, so it reads as 1.
  store("sim", "rec_read", "000405812143F500006221312173140006CB8EBC0C0200", 0);  // "Kære @"
  ASSERT_EQ(at("AT+CMGF=1"), kOk);
  // +CMGR's header; +CMGL's below differs only by the index in front of the status.
  const std::string head = "\r\n+CMGR: \"REC READ\",\"12345\",,\"26/12/13,12:37:41+00\"\r\n";
  const std::string list = "\r\n+CMGL: 1,\"REC READ\",\"12345\",,\"26/12/13,12:37:41+00\"\r\n";
  // The body ends with CR LF, followed by a blank line and the final OK.
  const std::string end = "\r\n\r\nOK\r\n";
  // In IRA the body is Latin-1 bytes: 'æ' is the single byte 0xE6 and '@' stays '@'.
  EXPECT_EQ(raw_at("AT+CMGR=1"), head + "K\xE6re @" + end);
  // The listing must carry the same body bytes as the read.
  EXPECT_EQ(raw_at("AT+CMGL=\"ALL\""), list + "K\xE6re @" + end);
  // From here on, the body is in GSM 7-bit codes.
  ASSERT_EQ(at("AT+CSCS=\"GSM\""), kOk);
  // In GSM, 'æ' is code 0x1D and '@' is 0x00; the explicit length of 6 keeps the trailing NUL,
  // which the const char* constructor alone would drop.
  EXPECT_EQ(raw_at("AT+CMGR=1"), head + std::string("K\x1Dre \0", 6) + end);
  // The listing shows the same NUL as the read, so it is not lost on either path.
  EXPECT_EQ(raw_at("AT+CMGL=\"ALL\""), list + std::string("K\x1Dre \0", 6) + end);
}

}  // namespace
}  // namespace e2e
