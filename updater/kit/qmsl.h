// Our stand-in for the diagnostics library's six calls the NV backup uses. A connection is a
// serial-kit port on the diagnostics COM port, opened on the calling thread; requests and answers
// are HDLC frames (0x7E flag, 0x7D escape, CRC-16/X-25 little-endian before the flag):
//   read   request 0x26 id(2)           answer 0x26 id(2) status(2) data(8192)
//   write  request 0x27 id(2) data(n)   answer 0x27 id(2) status(2)
//   probe  request 0x00                 answer 0x00 ...
// Numbers are little-endian; status 0 is success.
#pragma once

#include <cstdint>
#include <string>

using QLIB_HANDLE = void *;

void QLIB_SetLibraryMode(unsigned char mode);
QLIB_HANDLE QLIB_ConnectServer(unsigned int comPort);  // nullptr when the port cannot be opened
unsigned char QLIB_IsPhoneConnected(QLIB_HANDLE handle);
unsigned char QLIB_DIAG_NV_READ_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                  unsigned short *status);
unsigned char QLIB_DIAG_NV_WRITE_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                   unsigned short *status);
void QLIB_DisconnectServer(QLIB_HANDLE handle);

namespace diag {

uint16_t Crc16X25(const std::string &bytes);
std::string Frame(const std::string &payload);  // escaped payload and CRC, then the flag
// Takes one frame from the front of buffer: true with its payload when the CRC holds (a frame with
// a bad CRC is dropped and gives an empty payload).
bool Unframe(std::string &buffer, std::string &payload);

}  // namespace diag
