#include "vant_at_output.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

vant_client_frame frame(uint16_t type, const std::string &payload, int16_t code = 0)
{
  vant_client_frame f = {};
  f.type = type;
  f.code = code;
  f.payload = payload;
  return f;
}

// Under the GSM set "@" is the byte 0: answers and URCs are shown and judged whole, as a serial
// terminal would show them.
TEST(VantAtOutput, AnswersAndUrcsAreShownWhole)
{
  const std::string urc_text = "+CMT: \"\0x\",,\"02/08/26,19:37:41+00\"\r\nA\0B"s;
  const struct {
    vant_client_frame f;
    std::string shown;
    bool ok;
  } cases[] = {
      {frame(VANT_FRAME_RESULT, "\r\n+CMGR: \"REC READ\",\"\0x\"\r\nA\0B\r\n\r\nOK\r\n\0"s),
       "\n+CMGR: \"REC READ\",\"\0x\"\nA\0B\n\nOK\n"s, true},
      {frame(VANT_FRAME_RESULT, "\r\n\0\r\n\r\nERROR\r\n\0"s, 1), "\n\0\n\nERROR\n"s, false},
      {frame(VANT_FRAME_RESULT, "\r\nOK\r\n\0"s, 1), "\nOK\n", false},  // the code decides too
      {frame(VANT_FRAME_URC, "\x02\0\0\0"s + char(urc_text.size() + 1) + "\0\0\0"s + urc_text + '\0'),
       "+CMT: \"\0x\",,\"02/08/26,19:37:41+00\"\nA\0B\n"s, false},
      // A URC whose text ends in "@": its length keeps it, and ends it before the byte past it.
      {frame(VANT_FRAME_URC, "\x02\0\0\0\x03\0\0\0"s "A\0\0x"s), "A\0\n"s, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(vant_at_frame_display(c.f), c.shown);
    if (c.f.type == VANT_FRAME_RESULT) {
      EXPECT_EQ(vant_at_answer_ok(c.f), c.ok);
    }
  }
}

}  // namespace
