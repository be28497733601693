// Per-module registries filled at start-up: the value types of each module's data elements (the
// AT engine types parameters with them) and act information rows found by (module, act id).
#pragma once

#include <cstdint>

// One row of a module's static data-element table; id must be (module id << 16) | row index.
struct vant_data_ele_info {
  uint32_t id;
  uint32_t type;  // vant data value type
  uint32_t reserved;
};

struct vant_data_ele_info_row {
  uint32_t m_id;
  const vant_data_ele_info *table;
  int32_t count;
};

// Five words; the first is the act id, the rest belongs to the registering code.
struct vant_act_info_row {
  uint32_t act_id;
  uint32_t words[4];
};

// 0 registered (replacing an earlier registration); 100 module id above 30; 3 no table or a row
// whose id does not match its index (nothing registered then).
int vant_module_data_ele_info_register(uint32_t m_id, const vant_data_ele_info *table,
                                       int32_t count);
// The module's row (all zero when nothing was registered); none for ids above 30. Read without
// the lock: registrations happen at start-up before commands are served.
const vant_data_ele_info_row *vant_module_param_info_get(uint32_t m_id);

// Registers every row under the key "M<module>A<act id>". 0; 4 the table cannot be created.
int vant_module_reg_act_info(uint32_t m_id, const vant_act_info_row *rows, int32_t count);
// The registered row, or none.
const vant_act_info_row *vant_module_get_act_info(uint32_t m_id, uint32_t act_id);
