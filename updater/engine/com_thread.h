// The update worker: the AT port of the running update, the records of the two worker threads,
// the list of COM ports reported as arrived, and the inputs the window or console fills before a
// start. The AT primitives, port searches and AT procedures are its members.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>

#include "kstring.h"
#include "serial_port.h"
#include "thread_msg.h"
#include "window_sink.h"

struct ThreadRecord {
  uint32_t threadId = 0;
  uintptr_t handle = 0;  // 0: the record is free
  UpdWindow window = nullptr;
  int value = 0;
};

struct ArrivedPort {
  int tag = 0;
  CStringW name;  // such as COM12
};

extern int g_PortKind;  // the kind of port the user chose: 1 AT, 2 modem, 3 diagnostics, 4 QDLoader
// The kind of a port by its name, as g_PortKind takes it; letter case does not count.
int PortKindOfName(const CStringW &name);

class ComThread_Process {
 public:
  static ComThread_Process &GetInstance();

  ComThread_Process();
  virtual ~ComThread_Process();
  ComThread_Process(const ComThread_Process &) = delete;
  ComThread_Process &operator=(const ComThread_Process &) = delete;

  // The procedures of the type-1 (whole package) and type-2 (delta) threads, set by the flows.
  // A type without a procedure starts nothing.
  static void SetThreadProcedures(kit::ThreadProc whole, kit::ThreadProc delta);

  void StartThread(UpdWindow window, int value, int type);
  // Console mode: waits for the type-1 thread to end, then closes its handle.
  void WaitWholeThread();

  int OpenPort(int comNumber, const uint32_t *ownerThreadId, CSerialPort &port, int quiet);
  void ClosePort(CSerialPort &port) { port.ClosePort(); }

  void PushArrivedPort(const ArrivedPort &entry, int mode);  // mode 1 at the front, else at the end
  void PopArrivedPort(std::list<ArrivedPort> &out);          // appends copies; the list stays
  void ClearArrivedPorts();
  int ArrivedPortCount();
  // Takes entries from the front of copy until one names COM comNumber.
  bool FindPortInArrivals(int comNumber, std::list<ArrivedPort> &copy);

  // AT exchange primitives. kind 0 whole-package flow, 1 delta flow: the window (and, for
  // Send_Recv_A_While, the log) of that flow. Command buffers are new[] and owned from the call.
  int SendWaitMatch(int kind, CSerialPort &port, int timeoutMs, char *command, int length, const char *expected);
  int SendWaitExpect(int kind, CSerialPort &port, int timeoutMs, char *command, int length, const char *expected);
  int SendWaitExpect2(int kind, CSerialPort &port, int timeoutMs, char *command, int length, const char *expected);
  int SendPackage(int kind, CSerialPort &port, int timeoutMs, char *command, int length, const char *expected,
                  int index);
  int Send_Recv_A_While(int kind, CSerialPort &port, int listenMs, const CStringA &command, CStringA &answer);
  static void PostText(UpdWindow window, const CStringA &text);

  // Port searches over the present devices.
  static int ParseComNumber(const CStringW &text);
  void FindAtPortByName(CStringW &portName, int &comNumber);
  int EnumModulePorts(int &comNumber);

  // AT procedures on the module's AT port.
  int Get_Modual_Name(int kind, CSerialPort &port, CStringA &answer);
  int Get_SN_IMEI(int kind, CSerialPort &port, CStringA &sn, CStringA &imei);
  int Get_VER(int kind, CSerialPort &port, CStringA &version);
  int Get_VER_WholePk(int kind, CSerialPort &port, CStringW &version);
  int IsModuleReady(int kind, CSerialPort &port, int limit);
  // lost, when given, names what the module lacked and did not confirm writing: "SN", "IMEI",
  // "SN and IMEI", or nothing.
  int Set_SN_IMEI(int kind, CSerialPort &port, const CStringA &sn, const CStringA &imei, CStringA *lost = nullptr);
  void Set_SYS_Backup(int kind, CSerialPort &port);

  CSerialPort m_port;
  ThreadRecord m_wholeThread;
  ThreadRecord m_deltaThread;
  int m_nDeltaPort = 0;
  CStringW m_strPortText;
  CStringW m_strFwFile;
  char m_szDeltaFile[512] = {};

 private:
  enum class Wait { kMatch, kExpect, kExpect2, kPackage };
  int SendAndWait(Wait how, int kind, CSerialPort &port, int timeoutMs, char *command, int length,
                  const char *expected, int index);
  UpdWindow WindowOf(int kind) const;

  uintptr_t m_wholeHandle = 0;  // the type-1 thread's handle, closed after the wait or the next start
  std::mutex m_arrivalsLock;
  std::list<ArrivedPort> m_arrivals;
};

// True when more than limitMs have passed since start; a wrapped tick count restarts the wait.
bool IsTimeout(uint32_t limitMs, uint32_t &start);
// A heap copy of text for the window (length + 1 zero-filled bytes made with new[]).
void CopyTextForWindow(const CStringA &text, char *&out);
// The log of a flow kind: 0 the whole-package log, 1 the process log at level 3, others none.
void LogForKind(int kind, const CStringA &text);

// The direct query of the module's firmware version on its AT port (kit port closed meanwhile).
int GetCurModuleFwInfo(CStringW &version);
// 1 when both versions were read and differ, else -1.
int IsVersionChanged(const CStringA &before, const CStringA &after);

// Searches of the main window, over the present devices.
int FindComPortOfDevice(int comNumber, CStringW &friendlyName);
void DetectConnectedDevice(int &platform);
