// Text byte to GSM default-alphabet septet; an entry with bit 7 set stands for the escape septet
// 0x1B followed by the entry with bit 7 cleared.
#pragma once

#include <cstdint>

extern const uint8_t ira_to_gsm7_pack_table[256];
