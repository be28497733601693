/*
 * Tests the frame codec and joiner with no socket: one checks the exact 16-byte header that
 * encoding writes, the other feeds a frame split across three answer messages, with a URC frame
 * behind it in the last message, and checks that both come out whole.
 */
#include "vant_client.h"

#include <gtest/gtest.h>

namespace {

// The tx and value words are both tx, so a test can tell from a frame's tx_number_id which message
// carried its first byte.
vant_ipc_msg_package rsp_header(uint32_t tx)
{
  vant_ipc_msg_package h = {};
  h.msg_type = VANT_IPC_MSG_RSP;
  h.tx_number_id = tx;
  h.value = tx;
  return h;
}

TEST(VantClientFrame, HeaderBytes)
{
  std::string f = vant_client_frame_encode(VANT_FRAME_COMMAND, 0x01020304, std::string("AT\r\0", 4), -2);
  ASSERT_EQ(f.size(), 20u);
  // Magic, then code -2 as 0xFFFE, type 0, the payload length 4, then the value word, all low byte
  // first.
  const unsigned char want[16] = {0xF8, 0xAE, 0x2E, 0x43, 0xFE, 0xFF, 0, 0, 4, 0, 0, 0, 4, 3, 2, 1};
  EXPECT_EQ(f.substr(0, 16), std::string(reinterpret_cast<const char *>(want), 16));
  EXPECT_EQ(f.substr(16), std::string("AT\r\0", 4));
}

// The daemon cuts long frames into messages of 4096 bytes and may put several frames in a row.
TEST(VantClientFrame, JoinsFramesAcrossAndWithinMessages)
{
  std::string text(9983, 'r');
  // 9983 text bytes, the NUL and the 16-byte header make 10000, so the cuts at 4096 and 8192 leave
  // 1808 bytes for the third message.
  std::string big = vant_client_frame_encode(VANT_FRAME_RESULT, 5, text + '\0', 302);  // 10000 bytes
  std::string urc = vant_client_frame_encode(VANT_FRAME_URC, 0, std::string("\x07\0\0\0\x05\0\0\0+URC\0\0", 14));
  vant_frame_joiner j;
  vant_client_frame f;
  j.add(rsp_header(5), big.substr(0, 4096));
  EXPECT_FALSE(j.take(&f));
  j.add(rsp_header(6), big.substr(4096, 4096));
  EXPECT_FALSE(j.take(&f));
  j.add(rsp_header(7), big.substr(8192) + urc);
  ASSERT_TRUE(j.take(&f));
  EXPECT_EQ(f.type, VANT_FRAME_RESULT);
  EXPECT_EQ(f.code, 302);
  EXPECT_EQ(f.value, 5u);
  // 5, not 7: the frame keeps the words of the message that began it.
  EXPECT_EQ(f.tx_number_id, 5u);  // words of the message that began the frame
  EXPECT_EQ(vant_client_frame_text(f), text);
  ASSERT_TRUE(j.take(&f));
  EXPECT_EQ(f.type, VANT_FRAME_URC);
  EXPECT_EQ(vant_client_frame_text(f), "+URC");
  EXPECT_FALSE(j.take(&f));
  EXPECT_FALSE(j.pending());
}

}  // namespace
