/*
 * Defines the update switches with their defaults: reset and package check on, erase and NV backup
 * off.
 */
#include "update_flags.h"

int g_EraseAll = 0;
int g_BackupNv = 0;
int g_EnableReset = 1;
int g_CheckFw = 1;
int g_ReconnectDelayMs = 8000;
