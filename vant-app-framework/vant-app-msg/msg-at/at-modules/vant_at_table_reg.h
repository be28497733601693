// What every module's AT table registers the same way: its commands, their input parameters and
// the acts they run, each step logged when it fails.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vant_at_info.h"

// The number of rows of a table, as the registration calls take it.
template <typename T, size_t N>
constexpr int32_t vant_at_count_of(const T (&)[N])
{
  return static_cast<int32_t>(N);
}

void vant_at_reg_cmd_tables(const vant_at_cmd_row *cmds, int32_t cmd_count,
                            const vant_at_input_param_row *inputs, int32_t input_count,
                            const vant_at_act_info_row *acts, int32_t act_count);
