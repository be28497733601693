// The MediaTek download: the platform's flash tool does the whole job. Its outcome is recorded
// as the firehose download's is: the file refused or the download failed at once, success by the
// run at its end.
#include "com_thread.h"
#include "platform_files.h"
#include "update_flags.h"
#include "update_procedure.h"
#include "window_sink.h"

int CUpdateProcedure::DownloadMtk(UpdWindow window, const CStringW &firmware, int)
{
  if (firmware.IsEmpty()) {
    RecordDownloadResult(L"1", L"File_Mis-match", L"", L"", L"FAIL");
    return -1;
  }
  std::wstring dir = mfplat::ProgramDirectory();
  const std::wstring tool = dir + L"MTK_Flash_Tool\\ThinModemFlashTool.exe";
  std::vector<std::wstring> argv = {tool, L"-b", L"-c", g_EraseAll == 1 ? L"format-download" : L"download",
                                    L"-t", L"auto", L"-f", firmware};
  if (!RunToolWithPipe(window, argv, 10)) {
    PostWindowText(window, WM_UPD_TOOL_TEXT, NewWindowText(""), 0);
    RecordDownloadResult(L"6", L"UpgradeStep1_Fail", L"", L"", L"FAIL");
    return 10;
  }
  ComThread_Process::PostText(window, " ");
  NoteDownloadResult(L"10", L"Upgrade_SUCCSESS", L"", L"", L"SUCCESS");  // the run writes it at its end
  return 0;
}
