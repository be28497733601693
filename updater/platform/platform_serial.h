// COM ports outside Windows: COM n is the file "COMn" in the folder named by MODFLASH_COM_DIR
// (normally a link to a pty), opened raw. Without the variable no COM port exists.
#pragma once

#ifndef _WIN32
#include <string>

namespace mfplat {

std::string ComPortPath(int n);  // empty without MODFLASH_COM_DIR or for n < 1
// Opened read-write and non-blocking, no echo and no line-end translation, 8 data bits, no
// parity, one stop bit at baud. -1 with errno set when it cannot be.
int OpenComPort(int n, unsigned baud);
// Sets both speeds of an open port; false for a speed the system lacks.
bool SetComSpeed(int fd, unsigned baud);

}  // namespace mfplat
#endif
