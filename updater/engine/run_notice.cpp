#include "run_notice.h"

#include <cstdio>

#include "com_thread.h"
#include "foat_log.h"

void TellNamingFile(UpdWindow window, const CStringA &text)
{
  ComThread_Process::PostText(window, text);
  WriteWholePkLogNamingFile(text.c_str());
  if (window)
    PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(text), 0);
  else
    printf("[WARNING]---->: %s\n", text.c_str());
}
