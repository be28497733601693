#include "qmsl.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform_clock.h"
#include "serial_port.h"
#include "thread_msg.h"

namespace {

// How long one request waits for its answer, on the engine's clock: the module answers diagnostic
// requests at once.
constexpr uint32_t kAnswerCeilingMs = 5000;

struct Connection {
  CSerialPort port;
  diag::FrameReader received;  // bytes of frames not yet taken
};

// Sends one request and waits for the packet that answers it; packets of no interest (logs and
// events the module sends on its own, the answer to an earlier request) are passed over. False
// when the port failed, the module refused the request or nothing answered in time. The ceiling
// is looked at on every turn: a port that never stops sending must not hold the wait open.
bool Exchange(Connection &c, const std::string &request, const std::function<bool(const std::string &)> &answers,
              std::string &answer)
{
  const auto command = static_cast<unsigned char>(request[0]);
  std::string frame = diag::Frame(request);
  c.port.WriteToPort(frame.data(), static_cast<int>(frame.size()));
  const uint32_t start = mfplat::TickCount();
  bool late = false;
  for (;;) {
    std::string packet;
    while (c.received.Next(packet)) {
      if (diag::IsRefusal(packet, command))
        return false;
      if (!packet.empty() && answers(packet)) {
        answer = packet;
        return true;
      }
    }
    if (late)
      return false;
    kit::ThreadMsg m;
    const bool got = kit::PeekThreadMsg(WM_COMM_ERR_DETECTED, WM_COMM_TEXT_RECEIVED, m);
    if (got && m.message == WM_COMM_ERR_DETECTED)
      return false;
    if (got && m.message == WM_COMM_TEXT_RECEIVED) {
      auto *info = reinterpret_cast<CommChunkInfo *>(m.lParam);
      char *chunk = reinterpret_cast<char *>(m.wParam);
      c.received.Add(chunk, static_cast<size_t>(info ? info->count : 0));
      delete info;
      delete[] chunk;
    }
    late = mfplat::TickCount() - start > kAnswerCeilingMs;  // the frames of the last chunk are still looked at
    if (!got && !late)
      mfplat::Sleep(1);
  }
}

// One NV request for item; the answer must echo its command and item number.
bool NvExchange(QLIB_HANDLE handle, const diag::NvPacket &request, diag::NvPacket &answer)
{
  if (!handle)
    return false;
  std::string packet;
  auto echoes = [&](const std::string &p) {
    return diag::ParseNvPacket(p, answer) && answer.command == request.command && answer.item == request.item;
  };
  // The packet that ended the wait is the one last parsed into answer.
  return Exchange(*static_cast<Connection *>(handle), diag::BuildNvPacket(request), echoes, packet);
}

size_t ItemBytes(int length) { return std::min(diag::kNvItemBytes, static_cast<size_t>(std::max(length, 0))); }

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
  auto isVersion = [](const std::string &p) { return static_cast<unsigned char>(p[0]) == diag::kVersion; };
  return handle && Exchange(*static_cast<Connection *>(handle), std::string(1, static_cast<char>(diag::kVersion)),
                            isVersion, answer)
             ? 1
             : 0;
}

unsigned char QLIB_DIAG_NV_READ_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                  unsigned short *status)
{
  diag::NvPacket request, answer;
  request.command = diag::kNvRead;
  request.item = item;
  if (!NvExchange(handle, request, answer))
    return 0;
  *status = answer.status;
  std::memcpy(data, answer.data.data(), ItemBytes(length));
  return 1;
}

unsigned char QLIB_DIAG_NV_WRITE_F(QLIB_HANDLE handle, unsigned short item, unsigned char *data, int length,
                                   unsigned short *status)
{
  diag::NvPacket request, answer;
  request.command = diag::kNvWrite;
  request.item = item;
  request.data.assign(reinterpret_cast<const char *>(data), ItemBytes(length));
  if (!NvExchange(handle, request, answer))
    return 0;
  *status = answer.status;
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
