// The fixed pin, function and group tables of the I/O configuration module.
#include <strings.h>

#include "vant_ioconfig_internal.h"

// Ids run from 1 to 10, so 0 is never an id, which lets vant_ioconfig_func_id use 0 for unknown.
const vant_ioconfig_func_name vant_ioconfig_func_names[10] = {
    {1, "GPIO"}, {2, "RGMII"}, {3, "SPI"}, {4, "PCIE"}, {5, "UART"},
    {6, "I2S"},  {7, "I2C"},   {8, "BT"},  {9, "WIFI"}, {10, "PCM"},
};

namespace {
// Must equal the ids of the same names in vant_ioconfig_func_names.
constexpr int32_t GPIO = 1, SPI = 3, UART = 5, I2C = 7;
}

// count says how many caps entries are used. The first entry is always GPIO, with the channel that
// vant_ioconfig_builtin_pin_cfg gives the same pin.
const vant_ioconfig_pin_cap vant_ioconfig_pin_caps[IOCONFIG_PIN_COUNT] = {
    {8, 2, {{GPIO, 64}, {UART, 0}}},
    {20, 4, {{GPIO, 19}, {SPI, 0}, {UART, 1}, {I2C, 1}}},
    {22, 3, {{GPIO, 17}, {SPI, 0}, {UART, 1}}},
    {23, 2, {{GPIO, 63}, {UART, 0}}},
    {24, 4, {{GPIO, 18}, {SPI, 0}, {UART, 1}, {I2C, 1}}},
    {25, 3, {{GPIO, 66}, {UART, 0}, {I2C, 0}}},
    {26, 3, {{GPIO, 65}, {UART, 0}, {I2C, 0}}},
    {28, 3, {{GPIO, 16}, {SPI, 0}, {UART, 1}}},
};

// Groups share pins: spi and uart2 use the same four, i2c2 takes two of them, and i2c1 takes two
// of uart1's.
const vant_ioconfig_group vant_ioconfig_groups[IOCONFIG_GROUP_COUNT] = {
    {SPI, 0, 4, {20, 22, 24, 28}, "spi"},
    {UART, 0, 4, {8, 23, 25, 26}, "uart1"},
    {UART, 1, 4, {20, 22, 24, 28}, "uart2"},
    {I2C, 0, 2, {25, 26}, "i2c1"},
    {I2C, 1, 2, {20, 24}, "i2c2"},
};

// Every pin starts free (state 0) as GPIO.
const vant_ioconfig_pin_cfg vant_ioconfig_builtin_pin_cfg[IOCONFIG_PIN_COUNT] = {
    {8, 0, GPIO, 64, 0, 0},  {20, 0, GPIO, 19, 0, 0}, {22, 0, GPIO, 17, 0, 0},
    {23, 0, GPIO, 63, 0, 0}, {24, 0, GPIO, 18, 0, 0}, {25, 0, GPIO, 66, 0, 0},
    {26, 0, GPIO, 65, 0, 0}, {28, 0, GPIO, 16, 0, 0},
};

// Linear and case-insensitive, so "uart" gives 5; a null or unknown name gives 0.
int32_t vant_ioconfig_func_id(const char *name)
{
  if (!name)
    return 0;
  for (const auto &f : vant_ioconfig_func_names)
    if (strcasecmp(f.name, name) == 0)
      return f.id;
  return 0;
}

// Exact id match, so 0 or any id above 10 gives null.
const char *vant_ioconfig_func_name_of(int32_t id)
{
  for (const auto &f : vant_ioconfig_func_names)
    if (f.id == id)
      return f.name;
  return nullptr;
}
