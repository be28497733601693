// The list of supported USB modes, as the composition script writes it: one delimiter character
// at each end (dropped), entries separated by ',', each a decimal mode or an inclusive range
// "low-high". Blanks around the numbers are allowed.
#pragma once

#include <cstdint>

// Whether an entry of the list accepts the mode. A value shorter than two characters is an empty
// list; an entry that is not a number or a range of two numbers accepts nothing.
bool vant_usb_mode_list_accepts(const char *value, int32_t mode);
