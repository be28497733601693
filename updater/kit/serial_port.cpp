/*
 * Copies received bytes into heap buffers posted to the owner thread, and keeps a process-wide
 * count of monitors holding bytes read but not yet posted.
 */
#include "serial_port.h"

#include <atomic>
#include <cstring>

#include "thread_msg.h"

namespace {

std::atomic<int> g_readsInHand{0};

}  // namespace

void PostReceivedChunk(uint32_t owner, int port, const char *bytes, int n)
{
  // One extra byte for the NUL: n = 5 allocates 6.
  char *chunk = new char[static_cast<size_t>(n) + 1];
  std::memcpy(chunk, bytes, static_cast<size_t>(n));
  chunk[n] = '\0';
  auto *info = new CommChunkInfo{port, n};
  // When the post fails no receiver gets the buffers, so they are freed here.
  if (!kit::PostThreadMsg(owner, WM_COMM_TEXT_RECEIVED, reinterpret_cast<uintptr_t>(chunk),
                          reinterpret_cast<intptr_t>(info))) {
    delete[] chunk;
    delete info;
  }
}

CSerialPort::ReadInHand::ReadInHand() { ++g_readsInHand; }

CSerialPort::ReadInHand::~ReadInHand() { --g_readsInHand; }

int CSerialPort::ReadsInHand() { return g_readsInHand; }
