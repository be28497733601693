/*
 * Tests for the NV functions, run against a simulated modem driven by JSON commands through
 * sim_ctl and vant_modem_sim_control. Each test first sets items or failures in the simulator,
 * then calls the adapter functions. It then checks return codes, the exact bytes of the caller's
 * buffer, the raw bytes of the last request sent, and what reached the log through log_. Buffers
 * are pre-filled with '.' so any byte the code writes, or leaves alone, shows up in the
 * comparison.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "vant_m2m_pal_test_util.h"

namespace {

using M2mNv = M2m;

const char kItem[] = "/nv/item_files/odm/test_item";

// Keeps all n bytes, embedded NULs and '.' filler included, so a comparison also sees what lies
// past any terminator.
std::string buffer_text(const char *buf, size_t n)
{
  return std::string(buf, n);
}

// Text mode 1 writes two hex digits per byte and mode 0 writes raw bytes; neither adds a NUL, so
// the filler follows the data. For "0AFF" in text mode, 2 bytes become 4 digits and len is 4. An
// empty item leaves all eight dots and len 0.
TEST_F(M2mNv, ReadByPathForms)
{
  struct row {
    const char *hex;  // the item, "" empty
    int text;
    std::string expect;  // the whole 8-byte buffer afterwards (pre-filled with '.')
    uint32_t len;
  } rows[] = {
      {"01", 1, "01......", 2},
      {"01", 0, std::string("\x01.......", 8), 1},
      {"0AFF", 1, "0AFF....", 4},
      {"", 1, "........", 0},
      {"", 0, "........", 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(std::string(r.hex) + " text " + std::to_string(r.text));
    sim_ctl(std::string(R"({"cmd":"nv_set","path":")") + kItem + R"(","hex":")" + r.hex + R"("})");
    char buf[8];
    memset(buf, '.', sizeof buf);
    uint32_t len = sizeof buf;
    ASSERT_EQ(vant_m2m_pal_read_nv_by_path(kItem, buf, &len, r.text), 0);
    EXPECT_EQ(len, r.len);
    EXPECT_EQ(buffer_text(buf, sizeof buf), r.expect);
  }
}

// The caller's capacity bounds what a read may write; a larger item is refused whole.
TEST_F(M2mNv, ReadByPathKeepsToTheCallersCapacity)
{
  sim_ctl(std::string(R"({"cmd":"nv_set","path":")") + kItem + R"(","hex":"00112233445566778899"})");
  struct row {
    int text;
    uint32_t capacity;
    int expect;
  } rows[] = {{0, 9, -1}, {0, 10, 0}, {1, 19, -1}, {1, 20, 0}, {1, 0, -1}};
  for (const row &r : rows) {
    SCOPED_TRACE(std::to_string(r.text) + "/" + std::to_string(r.capacity));
    char buf[32];
    memset(buf, '.', sizeof buf);
    uint32_t len = r.capacity;
    EXPECT_EQ(vant_m2m_pal_read_nv_by_path(kItem, buf, &len, r.text), r.expect);
    if (r.expect != 0) {
      EXPECT_EQ(len, r.capacity);
      EXPECT_EQ(buffer_text(buf, sizeof buf), std::string(32, '.'));
    } else {
      EXPECT_EQ(len, r.capacity);
      EXPECT_EQ(buf[r.capacity], '.');
    }
  }
}

TEST_F(M2mNv, PathLimitAndBadArgumentsComeBeforeTheClient)
{
  // Once the client is dropped, every bad call must fail without creating a client again, which
  // the final client_ready check confirms.
  ASSERT_EQ(drop_client(), 0);
  std::string long_path = "/" + std::string(128, 'x');  // 129 characters
  char buf[16];
  uint32_t len = sizeof buf;
  EXPECT_EQ(vant_m2m_pal_read_nv_by_path(long_path.c_str(), buf, &len, 0), -1);
  EXPECT_EQ(vant_m2m_pal_write_nv_by_path(long_path.c_str(), buf, 1), -1);
  EXPECT_EQ(vant_m2m_pal_read_nv_by_path(kItem, nullptr, &len, 0), -1);
  EXPECT_EQ(vant_m2m_pal_read_nv_by_path(kItem, buf, nullptr, 0), -1);
  EXPECT_EQ(vant_m2m_pal_read_nv_by_path(nullptr, buf, &len, 0), -1);
  EXPECT_EQ(vant_m2m_pal_write_nv_by_path(kItem, nullptr, 0), -1);
  EXPECT_EQ(vant_m2m_pal_write_nv_by_path(kItem, buf, VANT_M2M_NV_DATA_MAX_V01 + 1), -1);
  EXPECT_EQ(log_.level_of("Parameter is error!\n"), VANT_LOG_ERR);
  EXPECT_EQ(vant_m2m_client_ready(), nullptr);

  // 128 characters fill the path field exactly.
  std::string full(128, 'y');
  full[0] = '/';
  uint8_t one = 7;
  // A by-path write uses the lazy client, so this call brings the client back. It shows a
  // 128-character path is sent as 128 bytes with no room for a NUL.
  EXPECT_EQ(vant_m2m_pal_write_nv_by_path(full.c_str(), &one, 1), 0);
  std::vector<uint8_t> req = last_request(QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01);
  ASSERT_EQ(req.size(), sizeof(vant_m2m_write_nv_item_req_msg_v01));
  EXPECT_EQ(std::string(req.begin(), req.begin() + 128), full);
}

TEST_F(M2mNv, WriteByPathRoundTripAndModemChanges)
{
  const uint8_t data[] = {0xDE, 0xAD, 0x00, 0x01};
  ASSERT_EQ(vant_m2m_pal_write_nv_by_path(kItem, data, sizeof data), 0);
  // The simulator reports the stored item as upper-case hex.
  ctl_reply r(vant_modem_sim_control(std::string(R"({"cmd":"nv_get","path":")") + kItem + "\"}"));
  EXPECT_EQ(r.str("hex"), "DEAD0001");

  // A change made on the modem side is what the next read sees.
  sim_ctl(std::string(R"({"cmd":"nv_set","path":")") + kItem + R"(","hex":"02"})");
  // Zeroed beforehand, so the two hex digits the read writes are terminated and EXPECT_STREQ can
  // be used.
  char text[8] = {0};
  uint32_t len = sizeof text;
  ASSERT_EQ(vant_m2m_pal_read_nv_by_path(kItem, text, &len, 1), 0);
  EXPECT_STREQ(text, "02");

  // Length 0 sends a length field of 0 and no data.
  ASSERT_EQ(vant_m2m_pal_write_nv_by_path(kItem, data, 0), 0);
  std::vector<uint8_t> req = last_request(QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01);
  ASSERT_EQ(req.size(), sizeof(vant_m2m_write_nv_item_req_msg_v01));
  // Every byte after the 128-byte path, the length field and data included, must still be zero.
  EXPECT_TRUE(std::all_of(req.begin() + 128, req.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(M2mNv, ContentsStayOutOfTheLog)
{
  // Both paths and a by-number write run here. The log may carry the path and the length, 13 for
  // this text, but never the contents, either raw or as hex.
  const char secret[] = "SECRETNVVALUE";
  ASSERT_EQ(vant_m2m_pal_write_nv_by_path(kItem, secret, sizeof secret - 1), 0);
  char buf[64] = {0};
  uint32_t len = sizeof buf;
  ASSERT_EQ(vant_m2m_pal_read_nv_by_path(kItem, buf, &len, 0), 0);
  ASSERT_EQ(vant_m2m_pal_write_nv_by_nvid(1, 4703, secret, sizeof secret - 1), 0);
  EXPECT_TRUE(log_.has(std::string("item_file_path: ") + kItem));
  EXPECT_TRUE(log_.has("content len = 13"));
  EXPECT_FALSE(log_.has("SECRETNVVALUE"));
  EXPECT_FALSE(log_.has(hex_of(secret, sizeof secret - 1)));
}

TEST_F(M2mNv, FailedRequestsFail)
{
  char buf[16];
  uint32_t len = sizeof buf;
  EXPECT_EQ(vant_m2m_pal_read_nv_by_path("/nv/item_files/odm/absent", buf, &len, 0), -1);
  // The simulator is told to fail the matching request: first at the transport, with the code
  // showing up in the log, then with a result and error from the modem.
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":20,"transport":-3})");
  EXPECT_EQ(vant_m2m_pal_write_nv_by_path(kItem, buf, 1), -1);
  EXPECT_TRUE(log_.has("Sending QMI_VANT_M2M_WRITE_NV_ITEM_REQ_V01 failed: rc=-3 (Timeout)"));
  sim_ctl(R"({"cmd":"fail","service":"m2m","msg_id":28,"result":1,"error":3})");
  EXPECT_EQ(vant_m2m_pal_read_nv_by_nvid(0, 71, buf), -1);
  EXPECT_EQ(log_.level_of("send qmi failed.\n"), VANT_LOG_ERR);
}

TEST_F(M2mNv, ReadByNumber)
{
  sim_ctl(R"({"cmd":"nv_set","id":5280,"hex":"0302000000000000"})");
  sim_ctl(R"({"cmd":"nv_set","id":71,"hex":"41420043440000"})");  // "AB\0CD\0\0"
  sim_ctl(R"({"cmd":"nv_set","id":72,"text":"FULL"})");
  sim_ctl(R"({"cmd":"nv_set","id":73,"hex":""})");

  char hex[300];
  memset(hex, '.', sizeof hex);
  ASSERT_EQ(vant_m2m_pal_read_nv_by_nvid(0, 5280, hex), 0);
  // Eight bytes become 16 hex digits, and the seventeenth character stays '.'.
  EXPECT_EQ(buffer_text(hex, 17), "0302000000000000.");
  // The request carries the read word with its NUL.
  std::vector<uint8_t> req = last_request(QMI_VANT_M2M_NVRW_REQ_V01);
  ASSERT_EQ(req.size(), sizeof(vant_m2m_nvrw_req_msg_v01));
  EXPECT_EQ(req[0], 0);
  // In the request, byte 0 holds the operation and the read word with its NUL starts at byte 8.
  EXPECT_EQ(std::string(req.begin() + 8, req.begin() + 14), std::string("nvget\0", 6));

  char str[16];
  memset(str, '.', sizeof str);
  ASSERT_EQ(vant_m2m_pal_read_nvstr_by_nvid(0, 71, str), 0);
  // strncpy stops at the first NUL of "AB\0CD\0\0" and pads with NULs up to the data length of 7,
  // so the eighth byte keeps its '.'.
  EXPECT_EQ(buffer_text(str, 8), std::string("AB\0\0\0\0\0.", 8));
  memset(str, '.', sizeof str);
  ASSERT_EQ(vant_m2m_pal_read_nvstr_by_nvid(0, 72, str), 0);
  EXPECT_EQ(buffer_text(str, 5), "FULL.");  // no NUL of its own

  memset(hex, '.', sizeof hex);
  ASSERT_EQ(vant_m2m_pal_read_nv_by_nvid(0, 73, hex), 0);  // empty: untouched
  ASSERT_EQ(vant_m2m_pal_read_nvstr_by_nvid(0, 73, hex), 0);
  EXPECT_EQ(hex[0], '.');
  // The two functions differ on a null buffer: the hex read refuses it, while the string read
  // still sends the request and returns 0.
  EXPECT_EQ(vant_m2m_pal_read_nv_by_nvid(0, 74, hex), -1);  // the modem has no such item
  EXPECT_EQ(vant_m2m_pal_read_nv_by_nvid(0, 72, nullptr), -1);
  EXPECT_EQ(vant_m2m_pal_read_nvstr_by_nvid(0, 72, nullptr), 0);
}

TEST_F(M2mNv, ReadWordIsASetting)
{
  char word[8];
  ASSERT_EQ(vant_m2m_pal_get_nvrw_read_word(word, sizeof word), 0);
  EXPECT_STREQ(word, VANT_M2M_NVRW_READ_WORD_DEFAULT);
  EXPECT_STREQ(word, "nvget");
  EXPECT_EQ(vant_m2m_pal_get_nvrw_read_word(word, 5), 3);

  sim_ctl(R"({"cmd":"nv_set","id":71,"text":"x"})");
  // The simulator now expects another word, so a read with the old one fails until the setter
  // changes g_read_word.
  sim_ctl(R"({"cmd":"set","key":"nv_read_word","value":"rdnvi"})");
  char buf[8] = {0};
  EXPECT_EQ(vant_m2m_pal_read_nvstr_by_nvid(0, 71, buf), -1);
  ASSERT_EQ(vant_m2m_pal_set_nvrw_read_word("rdnvi"), 0);
  EXPECT_EQ(vant_m2m_pal_read_nvstr_by_nvid(0, 71, buf), 0);
  EXPECT_STREQ(buf, "x");

  EXPECT_EQ(vant_m2m_pal_set_nvrw_read_word(nullptr), 3);
  EXPECT_EQ(vant_m2m_pal_set_nvrw_read_word(""), 3);
  EXPECT_EQ(vant_m2m_pal_set_nvrw_read_word(std::string(128, 'w').c_str()), 3);
  // g_read_word is process-wide, so the default is put back for the tests that follow.
  ASSERT_EQ(vant_m2m_pal_set_nvrw_read_word("nvget"), 0);
}

TEST_F(M2mNv, WriteByNumber)
{
  sim_ctl(R"({"cmd":"nv_set","id":5280,"hex":"0000000000000000"})");
  const uint8_t data[] = {1, 2, 3, 0, 0, 0, 0, 0};
  // Byte 0 carries operation 1, bytes 8 to 15 the data, and every byte after that stays zero.
  ASSERT_EQ(vant_m2m_pal_write_nv_by_nvid(1, 5280, data, sizeof data), 0);
  std::vector<uint8_t> req = last_request(QMI_VANT_M2M_NVRW_REQ_V01);
  ASSERT_EQ(req.size(), sizeof(vant_m2m_nvrw_req_msg_v01));
  EXPECT_EQ(req[0], 1);
  EXPECT_EQ(std::vector<uint8_t>(req.begin() + 8, req.begin() + 16),
            std::vector<uint8_t>(data, data + 8));
  EXPECT_TRUE(std::all_of(req.begin() + 16, req.end(), [](uint8_t b) { return b == 0; }));
  char hex[32] = {0};
  ASSERT_EQ(vant_m2m_pal_read_nv_by_nvid(0, 5280, hex), 0);
  EXPECT_STREQ(hex, "0102030000000000");

  sim_ctl(R"({"cmd":"reset"})");
  uint8_t big[VANT_M2M_NVRW_DATA_MAX_V01 + 1] = {0};
  EXPECT_EQ(vant_m2m_pal_write_nv_by_nvid(1, 5280, data, 0), -1);
  EXPECT_EQ(log_.level_of("Invalid input\n"), VANT_LOG_ERR);
  EXPECT_EQ(vant_m2m_pal_write_nv_by_nvid(1, 5280, big, sizeof big), -1);
  EXPECT_EQ(vant_m2m_pal_write_nv_by_nvid(1, 5280, nullptr, 1), -1);
  // Length 0, a length one over the field, and null data are all refused before anything is sent.
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_NVRW_REQ_V01));

  // Without a ready client the write neither creates one nor sends anything.
  ASSERT_EQ(drop_client(), 0);
  // By-number writes use only a ready client, so after drop_client nothing is created and nothing
  // is sent.
  EXPECT_EQ(vant_m2m_pal_write_nv_by_nvid(1, 5280, data, sizeof data), -1);
  EXPECT_EQ(vant_m2m_client_ready(), nullptr);
  EXPECT_FALSE(was_sent(QMI_VANT_M2M_NVRW_REQ_V01));
}

}  // namespace
