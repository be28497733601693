// Text byte to GSM default-alphabet septet; an entry with bit 7 set stands for the escape septet
// 0x1B followed by the entry with bit 7 cleared.
#pragma once

#include <cstdint>

extern const uint8_t ira_to_gsm7_pack_table[256];

// True when the table carries the Latin-1 byte c as that very character, not as a stand-in (a tab
// becomes '?', the grave accent an apostrophe, 'á' an 'a').
bool sms_gsm7_table_exact(uint8_t c);
