#include "window_mode.h"

#include "com_thread.h"
#include "foat_update.h"
#include "modflash_dlg.h"
#include "platform_files.h"
#include "window_services_win32.h"
#include "window_sink_win32.h"
#include "whole_update.h"
#include "window_stop.h"

#include <commctrl.h>  // after the Windows headers that modflash_dlg.h brings

void RunWindowMode()
{
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  AfxEnableControlContainer();
  auto *shellManager = new CShellManager;
  CMFCVisualManager::SetDefaultManager<CMFCVisualManagerWindows>();
  SetRegistryKey(L"Modflash local applications");

  if (HWND console = GetConsoleWindow())
    ShowWindow(console, SW_HIDE);

  // The worker's messages and boxes reach real windows; both update types can start from here.
  CWin32WindowSink sink;
  CWin32WindowServices services;
  SetWindowSink(&sink);
  SetWindowServices(&services);
  ComThread_Process::SetThreadProcedures(WholePackageUpdate, FoatUpdate);
  CPaintManagerUI::SetInstancePath(mfplat::ProgramDirectory().c_str());
  {
    CModflashDlg dialog;
    dialog.DoModal();
    StopWindowRunAndEnd();  // closed during a whole-package run
  }
  SetWindowServices(nullptr);
  SetWindowSink(nullptr);
  delete shellManager;
}
