#include "vant_device_usb_pal_list.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(UsbModeListTest, EntriesAndRanges)
{
  struct Case {
    const char *value;
    int32_t mode;
    bool want;
  } cases[] = {
      {"[1,3-5,9]", 1, true},   {"[1,3-5,9]", 3, true},  {"[1,3-5,9]", 4, true},
      {"[1,3-5,9]", 5, true},   {"[1,3-5,9]", 9, true},  {"[1,3-5,9]", 2, false},
      {"[1,3-5,9]", 6, false},  {"[1,3-5,9]", 10, false}, {"[1,3-5,9]", 0, false},
      {"(7)", 7, true},                       // any delimiter
      {"[ 2 - 4 , 8 ]", 3, true},             // blanks around numbers
      {"[2147483647]", INT32_MAX, true},
      // Nothing between the delimiters: an empty list.
      {nullptr, 0, false}, {"", 0, false}, {"[", 0, false}, {"7", 7, false}, {"[]", 0, false},
      // Entries that are not numbers accept nothing, not mode 0.
      {"[1,,3]", 0, false}, {"[a,2]", 0, false}, {"[a,2]", 2, true}, {"[3x]", 3, false},
      {"[-1]", 0, false}, {"[-1]", -1, false}, {"[1-]", 1, false}, {"[1-2-3]", 2, false},
      {"[5-3]", 4, false},                    // empty range
      {"[4294967297]", 1, false},             // no 32-bit wrap
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.value ? c.value : "(null)") + " " + std::to_string(c.mode));
    EXPECT_EQ(vant_usb_mode_list_accepts(c.value, c.mode), c.want);
  }
}

}  // namespace
