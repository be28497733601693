// Version files: the application-processor firmware version and the versions of the three
// customization packs under "/data/customization". Each reader returns 0 with a NUL-terminated
// text in the caller's buffer, or -1 when an existing file cannot be opened or read (logged).
// Any thread may call them; the AT engine's package-version text uses three of them.
#pragma once

#include <cstddef>

#define VANT_AP_VERSION_FILE "/etc/APfirmwareversion.cfg"
#define VANT_DEVPACK_VERSION_FILE "/data/customization/devicepack/DEV_OTA_ver.cfg"
#define VANT_OPPACK_VERSION_FILE "/data/customization/operatorpack/OP_OTA_ver.cfg"
#define VANT_OPPACK_VERSION_BACKUP "/data/customization/AP_cfg_bak/OP_OTA_ver.cfg"
#define VANT_OEMPACK_VERSION_FILE "/data/customization/oempack/OEM_OTA_ver.cfg"
#define VANT_OEMPACK_VERSION_BACKUP "/data/customization/AP_cfg_bak/OEM_OTA_ver.cfg"
#define VANT_EXT_VERSION_FILE "/data/ext_version.cfg"

// The template and default of the device-pack version, 25 characters.
#define VANT_DEVPACK_VERSION_TEMPLATE "0000.0000.0000.0000_00.00"

enum {
  VANT_SAP_VERSION_SIZE = 4,       // 3 characters
  VANT_OPPACK_VERSION_SIZE = 8,    // 7 characters
  VANT_OEMPACK_VERSION_SIZE = 14,  // 13 characters
  VANT_DEVPACK_VERSION_SIZE = 26,  // 25 characters
  VANT_PACK_VERSION_OFFSET = 8,    // after "VERSION="
};

// The first three characters of the application-processor version file (buf: 4 bytes).
int vant_device_read_sap_ver(char *buf);
// Operator-pack version, 7 characters after "VERSION=" of the pack file or of its backup when the
// pack file is absent; "000.000" when both are absent (buf: 8 bytes).
int get_custpackver_version_from_file(char *buf);
// OEM-pack version, 13 characters, likewise; default "0000.0000.000" (buf: 14 bytes).
int get_cfgelemver_vesion_form_file(char *buf);
// Device-pack version, 25 characters; -1 also when the file is absent (buf: 26 bytes).
int get_devpackver_from_file(char *buf);
// The device-pack version, or the template when the file is absent (buf: 26 bytes).
int get_devpackver_or_template(char *buf);

// Writes len bytes of text over the start of path (created 0600 when absent, never truncated),
// each write reaching the device before it returns. 0; 4 open failed; 7 write failed.
int set_customizedver_to_file(const char *path, const char *text, size_t len);
