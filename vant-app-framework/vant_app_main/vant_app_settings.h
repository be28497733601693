// Settings the daemon takes from its environment at start-up (the service manager sets them):
//   VANT_IPC_CLIENT_GROUP       group whose members may use the IPC socket besides root
//                               (default: root only)
//   VANT_IPC_MAX_TOTAL_LENGTH   largest IPC message a client may announce, in bytes with the
//                               56-byte package header (default 1 MiB)
//   VANT_IPC_MAX_IN_FLIGHT      requests of one client in flight above which the daemon stops
//                               reading from that client (default 32)
#pragma once

// Applies the settings; a value that cannot be used is logged and the default stays.
void vant_app_apply_settings(void);
