// Whether a module's indications are wanted by the AT engine: no module is, so far.
#pragma once

#include <cstdint>

// Always 0 (logs the empty mask at debug level).
int32_t vant_module_need_at_ind(int32_t m_id);
