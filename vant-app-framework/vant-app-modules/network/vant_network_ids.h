// Numbers of the network module (module 4) that other code names: its data elements, acts,
// indications and data-manager items.
#pragma once

#include <cstdint>

// Module 4; the shift in vant_network_id places it above every element and act number.
enum { VANT_NETWORK_MODULE_ID = 4 };

// Element and act ids: the module in the high 16 bits, the row (or act slot) in the low ones.
constexpr uint32_t vant_network_id(uint32_t n)
{
  // For example, 0x25 gives 0x40025, E_NW_PS_REGISTERED.
  return uint32_t(VANT_NETWORK_MODULE_ID) << 16 | n;
}

// Rows are not listed in numeric order (0x2F and 0x30 come before 0x2D) and have gaps such as
// 0x08; only the values matter.
enum : uint32_t {
  E_NW_PLMN = vant_network_id(0x00),
  E_NW_SCAN_WAIT = vant_network_id(0x01),
  E_NW_LONG_NAME = vant_network_id(0x02),
  E_NW_SHORT_NAME = vant_network_id(0x03),
  E_NW_LIST_LAC = vant_network_id(0x04),
  E_NW_CS_LAC = vant_network_id(0x05),
  E_NW_CELL_ID = vant_network_id(0x06),
  E_NW_CS_CELL_ID = vant_network_id(0x07),
  E_NW_ROAMING = vant_network_id(0x09),
  E_NW_SCAN_VALUE_2 = vant_network_id(0x0F),
  E_NW_CSQ_RSSI = vant_network_id(0x10),
  E_NW_CSQ_BER = vant_network_id(0x11),
  E_NW_FREQ = vant_network_id(0x14),
  E_NW_BAND = vant_network_id(0x18),
  E_NW_SCAN_VALUE_1 = vant_network_id(0x1B),
  E_NW_ECNO = vant_network_id(0x1D),
  E_NW_RSCP = vant_network_id(0x1E),
  E_NW_SCAN_INDEX = vant_network_id(0x1F),
  E_NW_SCAN_STATE_OF = vant_network_id(0x20),
  E_NW_PLMN_NUM = vant_network_id(0x21),
  E_NW_ACT = vant_network_id(0x22),
  E_NW_OPER_LONG = vant_network_id(0x23),
  E_NW_OPER_SHORT = vant_network_id(0x24),
  E_NW_PS_REGISTERED = vant_network_id(0x25),
  E_NW_SEL_MODE = vant_network_id(0x28),
  E_NW_RAT_PREF = vant_network_id(0x2F),
  E_NW_BAND_PREF = vant_network_id(0x30),
  E_NW_SCAN_STATE = vant_network_id(0x2D),
  E_NW_SCAN_COUNT = vant_network_id(0x2E),
  E_NW_SIG_LEVEL = vant_network_id(0x31),
  E_NW_GSM_RSSI = vant_network_id(0x32),
  E_NW_LTE_RSRP = vant_network_id(0x3B),
  E_NW_LTE_RSRQ = vant_network_id(0x3D),
  E_NW_NR_VALUE_1 = vant_network_id(0x48),
  E_NW_NR_VALUE_3 = vant_network_id(0x49),
  E_NW_NR_VALUE_2 = vant_network_id(0x4A),
  E_NW_NR_STATE = vant_network_id(0x4B),
  E_NW_NR_MODE = vant_network_id(0x4C),
  E_NW_PS_STATE = vant_network_id(0x50),
  E_NW_PS_CAUSE = vant_network_id(0x51),
  E_NW_CS_STATE = vant_network_id(0x52),
  E_NW_CS_CAUSE = vant_network_id(0x53),
  E_NW_URC_MODE = vant_network_id(0x54),
  E_NW_PS_ACT = vant_network_id(0x55),
  E_NW_RAC = vant_network_id(0x56),
  E_NW_TAC = vant_network_id(0x57),
  E_NW_CAUSE_TYPE = vant_network_id(0x58),
  E_NW_REG_KIND = vant_network_id(0x5D),
  E_NW_CELL_ID_TEXT = vant_network_id(0x5E),
  E_NW_SCAN_VALUE_4 = vant_network_id(0x5F),
  // E_NW_SCAN_VALUE_3 and E_NW_LOCK_PCI share 0x40060, so an element with that id matches both
  // names.
  E_NW_SCAN_VALUE_3 = vant_network_id(0x60),
  E_NW_LOCK_PCI = vant_network_id(0x60),
  E_NW_CELL_TYPE = vant_network_id(0x61),
  E_NW_PING_MODE = vant_network_id(0x62),
  E_NW_PING_ADDR = vant_network_id(0x63),
  E_NW_PING_RESULT = vant_network_id(0x64),
  E_NW_PS_LAC = vant_network_id(0x65),
  E_NW_UE_MODE = vant_network_id(0x66),
  E_NW_ATTACH = vant_network_id(0x67),
  E_NW_RAT_ADAPT = vant_network_id(0x68),
  E_NW_PRIMARY_RAT = vant_network_id(0x69),
  E_NW_SECONDARY_RAT = vant_network_id(0x6A),
  E_NW_CELL_TEXT = vant_network_id(0x6D),
  E_NW_BAND_LIST = vant_network_id(0x6E),
  E_NW_CELL_LOCK_ENABLE = vant_network_id(0x6F),
  E_NW_FORMAT = vant_network_id(0x70),
  E_NW_CA_TEXT = vant_network_id(0x71),
  E_NW_CA_REQ = vant_network_id(0x72),
  E_NW_LOCK_RAT = vant_network_id(0x73),
  E_NW_LOCK_TYPE = vant_network_id(0x74),
  E_NW_LOCK_SCS = vant_network_id(0x75),
  E_NW_PLMN_LOCK_QUERY = vant_network_id(0x76),
  E_NW_PLMN_LOCK_ENABLE = vant_network_id(0x77),
  E_NW_PLMN_LOCK = vant_network_id(0x78),
  E_NW_CELL_LOCK_QUERY = vant_network_id(0x79),
  E_NW_OPERATOR = vant_network_id(0x7B),
  E_NW_SCAN_TEXT = vant_network_id(0x7C),
  E_NW_EMM_RAT = vant_network_id(0x7D),
  E_NW_EMM_CAUSE = vant_network_id(0x7E),
  E_NW_MM_CAUSE = vant_network_id(0x7F),
  // Row 0x80, that is 128, is the last, so NETWORK_ELE_COUNT of 129 covers rows 0 through 128.
  E_NW_ELE_LAST = vant_network_id(0x80),
};

// Act ids reuse the module shift with the slot in the low bits. Slots run 0 to 25 without a gap,
// in the same order as the act handlers are declared.
enum : uint32_t {
  NETWORK_ACT_REGISTER = vant_network_id(0),
  NETWORK_ACT_GET_SIG = vant_network_id(1),
  NETWORK_ACT_SET_NRCFG = vant_network_id(2),
  NETWORK_ACT_GET_NRCFG = vant_network_id(3),
  NETWORK_ACT_GET_NETWORK_INFO = vant_network_id(4),
  NETWORK_ACT_GET_REG_STATE = vant_network_id(5),
  NETWORK_ACT_SCAN = vant_network_id(6),
  NETWORK_ACT_GET_SCAN_RESULT = vant_network_id(7),
  NETWORK_ACT_GET_SCAN_RESULT_COUNT = vant_network_id(8),
  NETWORK_ACT_GET_SETTINGS = vant_network_id(9),
  NETWORK_ACT_SET_SETTINGS = vant_network_id(10),
  NETWORK_ACT_SET_URC_MODE = vant_network_id(11),
  NETWORK_ACT_GET_URC_MODE = vant_network_id(12),
  NETWORK_ACT_ASYNC_SCAN = vant_network_id(13),
  NETWORK_ACT_GET_INFO_LIST = vant_network_id(14),
  NETWORK_ACT_GET_BASIC_MSG = vant_network_id(15),
  NETWORK_ACT_PING = vant_network_id(16),
  NETWORK_ACT_TEST = vant_network_id(17),
  NETWORK_ACT_SET_UE_MODE = vant_network_id(18),
  NETWORK_ACT_GET_UE_MODE = vant_network_id(19),
  NETWORK_ACT_SET_ATTACH = vant_network_id(20),
  NETWORK_ACT_GET_ATTACH = vant_network_id(21),
  NETWORK_ACT_GET_CELL_INFO = vant_network_id(22),
  NETWORK_ACT_SET_FORMAT = vant_network_id(23),
  NETWORK_ACT_SET_MODE_STATE = vant_network_id(24),
  NETWORK_ACT_GET_EMM_CAUSE = vant_network_id(25),
};
// NETWORK_ACT_COUNT is one past the last slot, 25. NETWORK_IND_COUNT bounds the indication numbers
// below, the highest named one being 24.
enum { NETWORK_ACT_COUNT = 26, NETWORK_ELE_COUNT = 129, NETWORK_IND_COUNT = 26 };

// Indications of module 4.
enum {
  // Indication numbers are plain, without the module in the high bits.
  NETWORK_IND_SELF_INIT = 0,
  NETWORK_IND_REGISTRATION = 15,
  NETWORK_IND_NSA_STATUS = 23,
  NETWORK_IND_SCAN_RESULT = 24,
};

// Data-manager items of table "NETWORK"; and the SIM card state the SIM service caches.
enum : uint32_t {
  // These ids do not use vant_network_id: their high part is 0xD, and 7 for the SIM item, not the
  // module's 4.
  NETWORK_DATA_BAND_PREF_ID = 0xD0001,
  NETWORK_DATA_RAT_PREF_ID = 0xD0002,
  // The network-information act reads this item as the four-byte format mode.
  NETWORK_DATA_MODE_PREF_ID = 0xD0003,
  NETWORK_DATA_PING_TARGET_ID = 0xD0004,  // the IPv4 target of a ping without an address
  VANT_SIM_CARD_STATE_ITEM_ID = 0x70003,
};
enum { VANT_SIM_CARD_READY = 7 };
