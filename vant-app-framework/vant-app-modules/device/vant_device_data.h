// The device module's identity record: what the modem reported about itself, cached for the
// device acts. Filled once by the device adapter at the module's self-init and refreshed by the
// acts that ask the modem again. Touched only on the device module thread.
#pragma once

#include <cstdint>

enum {
  VANT_DEVICE_TEXT_LEN = 33,          // revision, hardware version, serial number, model
  VANT_DEVICE_MANUFACTURER_LEN = 65,
  VANT_DEVICE_IMEI_TEXT_LEN = 33,     // at most 32 characters
  VANT_DEVICE_SVN_TEXT_LEN = 3,       // normally two decimal digits
};

struct vant_device_ser_num {
  char imei[VANT_DEVICE_IMEI_TEXT_LEN];
  char svn[VANT_DEVICE_SVN_TEXT_LEN];
};

// Every text is NUL-terminated; everything is zero at start.
struct vant_device_data {
  char sw_version[VANT_DEVICE_TEXT_LEN];
  char hw_version[VANT_DEVICE_TEXT_LEN];
  char fsn[VANT_DEVICE_TEXT_LEN];
  char manufacturer[VANT_DEVICE_MANUFACTURER_LEN];
  char model[VANT_DEVICE_TEXT_LEN];
  vant_device_ser_num ser_num;
  int32_t operating_mode;
  int32_t valid;  // 1 once the adapter filled the record
};

extern vant_device_data g_device_data;
