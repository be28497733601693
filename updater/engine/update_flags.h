// The whole-package update's switches, set by the main window and read by the worker without a
// lock (each at the step that uses it).
#pragma once

extern int g_EraseAll;      // 1: erase all partitions before programming
extern int g_BackupNv;      // 1: keep the NV partitions across the download
extern int g_EnableReset;   // non-zero: reset the module after the download
extern int g_CheckFw;       // non-zero: check the package against the module's model
extern int g_ReconnectDelayMs;
