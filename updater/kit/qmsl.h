// Our stand-in for the diagnostics library's six calls the NV backup uses. A connection is a
// serial-kit port on the diagnostics COM port, opened on the calling thread; the calls speak the
// module's diagnostic protocol (diag_packet.h): the version request checks that the module
// answers, NV read and write requests carry one item each. The caller's buffer may be longer
// than an item: a read fills its first 128 bytes, a write sends them.
#pragma once

#include "diag_packet.h"

using QLIB_HANDLE = void *;

void QLIB_SetLibraryMode(unsigned char mode);
QLIB_HANDLE QLIB_ConnectServer(unsigned int comPort);  // nullptr when the port cannot be opened
unsigned char QLIB_IsPhoneConnected(QLIB_HANDLE handle);
// 1 when the module answered the request (its status then in *status), 0 when it did not or
// refused it.
unsigned char QLIB_DIAG_NV_READ_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                  unsigned short *status);
unsigned char QLIB_DIAG_NV_WRITE_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                   unsigned short *status);
void QLIB_DisconnectServer(QLIB_HANDLE handle);
