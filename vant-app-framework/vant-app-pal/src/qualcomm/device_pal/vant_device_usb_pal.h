// USB adapter of the device service: the USB modes the module's composition script supports, the
// chosen mode in "/data/usbmode.cfg" (copied to "/databak/usbmode.cfg") and, one second after
// the last change, the composition applied again while the AT client service is stopped.
// Runs on the device module's thread; the re-application runs on the timer thread, which must
// have been started (vant_timer_init) for it to happen.
#pragma once

#include <cstdint>

enum {
  VANT_USB_MODE_LIST_SIZE = 128,  // buffer of vant_device_usb_pal_get_usb_mode
  VANT_USB_MODE_ERR_NO_LIST = 6,  // the script has no "usb_mode"
  VANT_USB_MODE_ERR_UNSUPPORTED = 3,
};

extern const char VANT_USB_COMPOSITION_SCRIPT[];  // "/sbin/usb/compositions/vantrel"
extern const char VANT_USB_MODE_FILE[];           // "/data/usbmode.cfg"
extern const char VANT_USB_MODE_BACKUP_FILE[];    // "/databak/usbmode.cfg"

// The script's "usb_mode" value (the supported list, as text) into buf (VANT_USB_MODE_LIST_SIZE
// bytes). 0; 6 when the key is missing (buf then holds "dummy"); 3 without buf.
int vant_device_usb_pal_get_usb_mode(char *buf);

// The mode of "/data/usbmode.cfg" (decimal text) into *mode. The code of vant_read_file: 0, 4
// (cannot open) or 6 (cannot read, or the text is a number beyond 32 bits); 3 without mode.
// A file without a number at its start reads as mode 0.
int vant_device_usb_pal_read_usb_mode_cfg(int32_t *mode);

// Stores a supported mode in both mode files (each replaced whole) and re-applies the
// composition one second later. 0; 6 when the script has no list; 3 when the list does not hold
// the mode; 4 or 7 when "/data/usbmode.cfg" cannot be opened or written (nothing else done). The
// copy's failure is only logged.
int vant_device_pal_set_usb_mode(int32_t mode);

// Drops the pending re-application, then stops the AT client service, runs the composition
// script and starts the service again half a second later. 0. Called by the restart timer.
int vant_device_usb_pal_restart_composition_cb(void);
