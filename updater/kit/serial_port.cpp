#include "serial_port.h"

#include <cstring>

#include "thread_msg.h"

void PostReceivedChunk(uint32_t owner, int port, const char *bytes, int n)
{
  char *chunk = new char[static_cast<size_t>(n) + 1];
  std::memcpy(chunk, bytes, static_cast<size_t>(n));
  chunk[n] = '\0';
  auto *info = new CommChunkInfo{port, n};
  if (!kit::PostThreadMsg(owner, WM_COMM_TEXT_RECEIVED, reinterpret_cast<uintptr_t>(chunk),
                          reinterpret_cast<intptr_t>(info))) {
    delete[] chunk;
    delete info;
  }
}
