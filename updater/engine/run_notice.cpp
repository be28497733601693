/*
 * Keeps a run's end note and end status behind one mutex so one thread can set them while another
 * reads them, and sends a text the person must see to the log and to the window or console.
 */
#include "run_notice.h"

#include <cstdio>
#include <mutex>

#include "com_thread.h"
#include "foat_log.h"

namespace {

struct EndNote {
  std::mutex turn;
  CStringA text, status;
};

EndNote &TheEndNote()
{
  static EndNote note;
  return note;
}

// The member pointer picks text or status, so one locked assignment serves both setters; End
// returns a copy made under the same lock.
void SetEnd(CStringA EndNote::*part, const CStringA &text)
{
  EndNote &n = TheEndNote();
  std::lock_guard<std::mutex> hold(n.turn);
  n.*part = text;
}

CStringA End(CStringA EndNote::*part)
{
  EndNote &n = TheEndNote();
  std::lock_guard<std::mutex> hold(n.turn);
  return n.*part;
}

}  // namespace

void TellNamingFile(UpdWindow window, const CStringA &text)
{
  ComThread_Process::PostText(window, text);
  const bool echoed = WriteWholePkLogNamingFile(text.c_str());
  if (window)
    PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(text), 0);
  else if (!echoed)  // the log echoes what it writes to the console
    printf("[WARNING]---->: %s\n", text.c_str());
}

void SetRunEndNote(const CStringA &note) { SetEnd(&EndNote::text, note); }
CStringA RunEndNote() { return End(&EndNote::text); }
void SetRunEndStatus(const CStringA &status) { SetEnd(&EndNote::status, status); }
CStringA RunEndStatus() { return End(&EndNote::status); }
