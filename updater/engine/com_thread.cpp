/*
 * Keeps one process-wide worker that starts the whole-package and delta threads from procedures
 * the flows register, opens the AT port, and holds a mutex-guarded list of COM ports reported as
 * arrived. A nonzero handle in a thread record marks it busy, so StartThread starts nothing more
 * for that record while it is set. The type-1 handle is also kept in m_wholeHandle so the console
 * can wait on it; it is closed after that wait or at the next type-1 start.
 */
#include "com_thread.h"

#include <cwchar>

namespace {

// Static state shared by every instance; a null procedure makes StartThread return without
// starting.
kit::ThreadProc g_wholeProc = nullptr;
kit::ThreadProc g_deltaProc = nullptr;

}  // namespace

ComThread_Process &ComThread_Process::GetInstance()
{
  static ComThread_Process *worker = new ComThread_Process;  // lives to the end of the process
  return *worker;
}

ComThread_Process::ComThread_Process() { m_port.ClosePort(); }

ComThread_Process::~ComThread_Process()
{
  if (m_wholeThread.handle)
    kit::KillThread(m_wholeThread.handle);
  else if (m_wholeHandle)
    kit::CloseThreadHandle(m_wholeHandle);
}

void ComThread_Process::SetThreadProcedures(kit::ThreadProc whole, kit::ThreadProc delta)
{
  g_wholeProc = whole;
  g_deltaProc = delta;
}

void ComThread_Process::StartThread(UpdWindow window, int value, int type)
{
  // A type other than 1 or 2 has no record and returns here; type 2 takes the delta procedure.
  ThreadRecord *rec = type == 1 ? &m_wholeThread : type == 2 ? &m_deltaThread : nullptr;
  kit::ThreadProc proc = type == 1 ? g_wholeProc : g_deltaProc;
  if (!rec || rec->handle || !proc)
    return;
  rec->window = window;
  rec->value = value;
  // Id and handle are in the record before the thread runs, so its release at the end wins.
  if (type == 1 && m_wholeHandle) {
    kit::CloseThreadHandle(m_wholeHandle);  // the earlier run has released its record: it ended
    m_wholeHandle = 0;
  }
  uintptr_t handle = kit::StartThread(proc, this, &rec->threadId, &rec->handle);
  if (type == 1)
    m_wholeHandle = handle;  // kept for the console's wait
  else if (handle)
    kit::CloseThreadHandle(handle);  // the value stays as the busy mark
}

void ComThread_Process::WaitWholeThread()
{
  if (!m_wholeHandle)
    return;
  kit::WaitThread(m_wholeHandle);
  kit::CloseThreadHandle(m_wholeHandle);
  m_wholeHandle = 0;
}

// Returns 1 on success and -1 on failure; a nonzero quiet suppresses the message box.
// ownerThreadId is dereferenced and must not be null.
int ComThread_Process::OpenPort(int comNumber, const uint32_t *ownerThreadId, CSerialPort &port, int quiet)
{
  kit::EnsureThreadQueue();
  if (!port.InitPortEX(*ownerThreadId, comNumber, 115200, 'N', 8, 1, 11, 1024, 1000, 1000, 1000, 1000, 1000)) {
    if (!quiet)
      ShowMessageBox(L"Serial port open failed!");
    return -1;
  }
  if (!port.StartMonitoringEX()) {
    if (!quiet)
      ShowMessageBox(L"Serial port listen failed!");
    return -1;
  }
  return 1;
}

void ComThread_Process::PushArrivedPort(const ArrivedPort &entry, int mode)
{
  std::lock_guard<std::mutex> hold(m_arrivalsLock);
  if (mode == 1)
    m_arrivals.push_front(entry);
  else
    m_arrivals.push_back(entry);
}

void ComThread_Process::PopArrivedPort(std::list<ArrivedPort> &out)
{
  std::lock_guard<std::mutex> hold(m_arrivalsLock);
  out.insert(out.end(), m_arrivals.begin(), m_arrivals.end());
}

void ComThread_Process::ClearArrivedPorts()
{
  // gone is declared before the lock, so it is destroyed after the lock is released, and the
  // entries are freed outside the mutex.
  std::list<ArrivedPort> gone;
  std::lock_guard<std::mutex> hold(m_arrivalsLock);
  gone.swap(m_arrivals);
}

int ComThread_Process::ArrivedPortCount()
{
  std::lock_guard<std::mutex> hold(m_arrivalsLock);
  return static_cast<int>(m_arrivals.size());
}

bool ComThread_Process::FindPortInArrivals(int comNumber, std::list<ArrivedPort> &copy)
{
  // Consumes copy from the front, so later calls continue after a match. Trace: "com12" becomes
  // "COM12", the C, O and M are dropped, leaving "12", which is 12.
  while (!copy.empty()) {
    CStringW name = copy.front().name;
    copy.pop_front();
    name.MakeUpper();
    if (name.Find(L"COM") < 0)
      continue;
    CStringW digits;
    for (wchar_t c : name)
      if (c != L'C' && c != L'O' && c != L'M')
        digits += c;
    digits.Trim();
    if (static_cast<int>(std::wcstol(digits.c_str(), nullptr, 10)) == comNumber)
      return true;
  }
  return false;
}
