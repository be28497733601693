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

void SetRunEndNote(const CStringA &note)
{
  EndNote &n = TheEndNote();
  std::lock_guard<std::mutex> hold(n.turn);
  n.text = note;
}

CStringA RunEndNote()
{
  EndNote &n = TheEndNote();
  std::lock_guard<std::mutex> hold(n.turn);
  return n.text;
}

void SetRunEndStatus(const CStringA &status)
{
  EndNote &n = TheEndNote();
  std::lock_guard<std::mutex> hold(n.turn);
  n.status = status;
}

CStringA RunEndStatus()
{
  EndNote &n = TheEndNote();
  std::lock_guard<std::mutex> hold(n.turn);
  return n.status;
}
