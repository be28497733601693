// The MediaTek download: the platform's flash tool does the whole job. Its outcome goes to the
// result record as the firehose download's would: the file refused, the download failed, success.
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
  RecordDownloadResult(L"10", L"Upgrade_SUCCSESS", L"", L"", L"SUCCESS");
  return 0;
}
