// What the parser and formatter need of the registry beyond its public calls: its lock, and
// lookups that run while the caller already holds it (the lock is not recursive).
#pragma once

#include <shared_mutex>

#include "vant_at_info.h"

// Readers (parser, formatter) hold it shared while they use a record; registration holds it
// exclusively.
std::shared_mutex &vant_at_registry_lock(void);

// The same answers as the public lookups; the caller holds the lock.
const vant_at_cmd_reg *vant_at_find_cmd_locked(const char *key);
const vant_at_cmd_reg *vant_at_find_cmd_info_locked(const vant_at_cmd *cmd);
const vant_at_param_build_row *vant_at_find_param_build_locked(uint32_t direction, uint32_t m_id,
                                                               uint32_t element_id);
const vant_at_param_cmp_row *vant_at_find_param_cmp_locked(uint32_t direction, uint32_t m_id,
                                                           uint32_t element_id);
