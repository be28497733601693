#include "qmsl.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "serial_port.h"
#include "thread_msg.h"

namespace diag {

uint16_t Crc16X25(const std::string &bytes)
{
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = crc & 1 ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
  }
  return static_cast<uint16_t>(~crc);
}

std::string Frame(const std::string &payload)
{
  uint16_t crc = Crc16X25(payload);
  std::string raw = payload;
  raw += static_cast<char>(crc & 0xFF);
  raw += static_cast<char>(crc >> 8);
  std::string out;
  for (char c : raw) {
    if (c == 0x7E || c == 0x7D) {
      out += static_cast<char>(0x7D);
      out += static_cast<char>(c ^ 0x20);
    } else {
      out += c;
    }
  }
  out += static_cast<char>(0x7E);
  return out;
}

bool Unframe(std::string &buffer, std::string &payload)
{
  size_t end = buffer.find(static_cast<char>(0x7E));
  if (end == std::string::npos)
    return false;
  std::string raw;
  for (size_t i = 0; i < end; ++i)
    raw += buffer[i] == 0x7D && i + 1 < end ? static_cast<char>(buffer[++i] ^ 0x20) : buffer[i];
  buffer.erase(0, end + 1);
  payload.clear();
  if (raw.size() < 2)
    return true;
  std::string body = raw.substr(0, raw.size() - 2);
  uint16_t crc = static_cast<uint16_t>(static_cast<unsigned char>(raw[raw.size() - 2]) |
                                       static_cast<unsigned char>(raw[raw.size() - 1]) << 8);
  if (Crc16X25(body) == crc)
    payload = body;
  return true;
}

}  // namespace diag

namespace {

constexpr auto kAnswerCeiling = std::chrono::seconds(5);

struct Connection {
  CSerialPort port;
  std::string received;
};

// Sends one request and takes the answer that begins with the same command byte.
bool Exchange(Connection &c, const std::string &request, std::string &answer)
{
  std::string frame = diag::Frame(request);
  c.port.WriteToPort(frame.data(), static_cast<int>(frame.size()));
  auto until = std::chrono::steady_clock::now() + kAnswerCeiling;
  for (;;) {
    std::string payload;
    while (diag::Unframe(c.received, payload))
      if (!payload.empty() && payload[0] == request[0]) {
        answer = payload;
        return true;
      }
    kit::ThreadMsg m;
    if (kit::PeekThreadMsg(WM_COMM_ERR_DETECTED, WM_COMM_TEXT_RECEIVED, m)) {
      if (m.message == WM_COMM_ERR_DETECTED)
        return false;
      if (m.message == WM_COMM_TEXT_RECEIVED) {
        auto *info = reinterpret_cast<CommChunkInfo *>(m.lParam);
        char *chunk = reinterpret_cast<char *>(m.wParam);
        c.received.append(chunk, static_cast<size_t>(info ? info->count : 0));
        delete info;
        delete[] chunk;
      }
      continue;
    }
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string Id(unsigned short item)
{
  return std::string{static_cast<char>(item & 0xFF), static_cast<char>(item >> 8)};
}

unsigned short Status(const std::string &answer)
{
  return static_cast<unsigned short>(static_cast<unsigned char>(answer[3]) |
                                     static_cast<unsigned char>(answer[4]) << 8);
}

}  // namespace

void QLIB_SetLibraryMode(unsigned char) {}

QLIB_HANDLE QLIB_ConnectServer(unsigned int comPort)
{
  kit::EnsureThreadQueue();
  auto *c = new Connection;
  if (!c->port.InitPortEX(kit::CurrentThreadId(), static_cast<int>(comPort), 115200, 'N', 8, 1, 11, 1024, 1000,
                          1000, 1000, 1000, 1000) ||
      !c->port.StartMonitoringEX()) {
    delete c;
    return nullptr;
  }
  return c;
}

unsigned char QLIB_IsPhoneConnected(QLIB_HANDLE handle)
{
  std::string answer;
  return handle && Exchange(*static_cast<Connection *>(handle), std::string(1, '\0'), answer) ? 1 : 0;
}

unsigned char QLIB_DIAG_NV_READ_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                  unsigned short *status)
{
  std::string answer;
  if (!handle || !Exchange(*static_cast<Connection *>(handle), "\x26" + Id(item), answer) || answer.size() < 5)
    return 0;
  *status = Status(answer);
  size_t n = std::min(answer.size() - 5, static_cast<size_t>(length > 0 ? length : 0));
  std::memcpy(data, answer.data() + 5, n);
  return 1;
}

unsigned char QLIB_DIAG_NV_WRITE_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                   unsigned short *status)
{
  std::string answer;
  std::string request = "\x27" + Id(item) + std::string(reinterpret_cast<char *>(data), static_cast<size_t>(length));
  if (!handle || !Exchange(*static_cast<Connection *>(handle), request, answer) || answer.size() < 5)
    return 0;
  *status = Status(answer);
  return 1;
}

void QLIB_DisconnectServer(QLIB_HANDLE handle)
{
  auto *c = static_cast<Connection *>(handle);
  if (!c)
    return;
  c->port.ClosePort();
  delete c;
}
