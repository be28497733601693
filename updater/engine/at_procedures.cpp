// The questions and orders put to the module on its AT port. Verbs come from the project
// settings; family codes decide which commands a module takes.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "at_parser.h"
#include "com_thread.h"
#include "config_updater.h"
#include "foat_log.h"
#include "platform_clock.h"
#include "project_values.h"
#include "serial_conn.h"
#include "text_convert.h"
#include "update_procedure.h"

namespace {

std::atomic<int> g_readyFailsStage1{0};
std::atomic<int> g_readyFailsStage2{0};

CStringA Verb(const CStringW &setting, bool upper)
{
  CStringA v = CStringWToA(setting);
  return upper ? v.MakeUpper() : v.MakeLower();
}

CStringA UpperModule()
{
  CStringW m = CConfigUpdater::GetInstance().GetMODULE();
  return CStringWToA(m.MakeUpper());
}

bool HoldsCode(const CStringA &module, const std::vector<std::wstring> &codes)
{
  for (const std::wstring &c : codes)
    if (!c.empty() && module.Find(CStringWToA(c)) >= 0)
      return true;
  return false;
}

// One exchange and its log line "<name>(): send = [...], recv = [...], spend time = [ms]s".
void Exchange(ComThread_Process &worker, int kind, CSerialPort &port, const char *name, int listenMs, int loggedMs,
              const CStringA &command, CStringA &answer)
{
  worker.Send_Recv_A_While(kind, port, listenMs, command, answer);
  LogForKind(kind, kit::Format("%s(): send = [%s], recv = [%s], spend time = [%d]s", name, command, answer, loggedMs));
}

CStringArray Quoted(const CStringA &answer)
{
  CStringArray results, quoted, fields, lines;
  GetAtParser()->ParseAtResponse(answer, results, quoted, fields, lines);
  return quoted;
}

// The module answers the version query with one line that holds the version in double quotes,
// with no command name in front, then OK. A notice it sends meanwhile ("+CMTI: ...", "SMS DONE"),
// the text of a message that comes meanwhile (in double quotes too), a value behind a command
// name and an error's text are no version, nor is a line that the final OK does not follow. The
// line comes back with its quotes. An answer with two lines of that shape reads none: a text
// that no notice announces can stand on either side of the version.
bool IsVersionShape(const CStringA &line)
{
  return line.GetLength() > 6 && line.front() == '"' && line.back() == '"' &&
         line.find('"', 1) == line.size() - 1;
}

bool Starts(const CStringA &line, const char *head) { return line.compare(0, strlen(head), head) == 0; }

// A notice whose next line is its own: the text of a message or broadcast (+CMT, +CBM, in text and
// in PDU mode) or the PDU of a status report (+CDS with only a length; in text mode the report is
// one line). That line may be anything, a text in double quotes too.
bool NoticeWithALineOfItsOwn(const CStringA &line)
{
  if (Starts(line, "+CMT:") || Starts(line, "+CBM:"))
    return true;
  if (!Starts(line, "+CDS:"))
    return false;
  const size_t digits = line.find_first_not_of(" ,", 5);
  return digits != std::string::npos && line.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool ReadVersionLine(const CStringA &answer, CStringA &version)
{
  if (answer.Find("ERROR") >= 0)
    return false;
  // Its lines, blank ones kept: a notice's own line follows its header's line end, empty or not.
  // A line ends with CR LF, or a CR or an LF alone.
  std::vector<CStringA> lines;
  size_t start = 0;
  while (start < answer.size()) {
    size_t end = answer.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = answer.size();
    CStringA line = answer.substr(start, end - start);
    line.Trim();
    lines.push_back(line);
    start = end + (answer.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  // The version is the one line of its shape before the final OK, a notice's own line excepted.
  const auto ok = std::find(lines.rbegin(), lines.rend(), CStringA("OK"));
  if (ok == lines.rend())
    return false;
  const size_t okAt = static_cast<size_t>(lines.rend() - ok) - 1;
  std::vector<CStringA> candidates;
  for (size_t i = 0; i < okAt; ++i) {
    if (NoticeWithALineOfItsOwn(lines[i])) {
      ++i;  // its line is no version
      continue;
    }
    if (IsVersionShape(lines[i]))  // blank lines have no shape
      candidates.push_back(lines[i]);
  }
  if (candidates.size() != 1)
    return false;
  version = candidates.front();
  return true;
}

bool LooksReady(const CStringA &answer)
{
  return answer.Find("OK") >= 0 || answer.Find("ok") >= 0 || answer.GetLength() > 15;
}

// Values the module gave back are written only in a form that cannot end the command early.
bool IsPlainSerialNumber(const CStringA &sn)
{
  for (unsigned char c : sn)
    if (c < 0x20 || c > 0x7e || c == '"')
      return false;
  return true;
}

bool IsAllDigits(const CStringA &imei)
{
  for (char c : imei)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// d1 d2 d3 d4 ... becomes d2 d1 d4 d3 ...; an odd last character follows alone.
CStringA SwapPairs(const CStringA &text)
{
  CStringA out = text;
  for (size_t i = 0; i + 1 < out.size(); i += 2)
    std::swap(out[i], out[i + 1]);
  return out;
}

}  // namespace

int ComThread_Process::Get_Modual_Name(int kind, CSerialPort &port, CStringA &answer)
{
  answer.Empty();
  CStringA command = Verb(CConfigUpdater::GetInstance().GetCGMM(), true) + "?\r\n";
  CStringA received;
  Exchange(*this, kind, port, "Get_Modual_Name", 2000, 2000, command, received);
  int result = -1;
  if (Quoted(received).GetSize() > 0) {
    WriteWholePkLog("**************************TEST**************************----0");
    answer = received;
    result = 1;
  }
  WriteWholePkLog("**************************TEST**************************----1");
  return result;
}

int ComThread_Process::Get_SN_IMEI(int kind, CSerialPort &port, CStringA &sn, CStringA &imei)
{
  sn.Empty();
  imei.Empty();
  const CConfigUpdater &cfg = CConfigUpdater::GetInstance();
  const bool gtsn = HoldsCode(UpperModule(), GetProjectValues().familyGtsnRead);
  CStringA snCommand = gtsn ? Verb(cfg.GetGTSN(), true) + "=0,5\r\n" : Verb(cfg.GetCFSN(), true) + "?\r\n";
  CStringA imeiCommand = gtsn ? Verb(cfg.GetGTSN(), true) + "=0,7\r\n" : Verb(cfg.GetCGSN(), true) + "?\r\n";
  CStringA snAnswer, imeiAnswer;
  Exchange(*this, kind, port, "Get_SN_IMEI", 800, 800, snCommand, snAnswer);
  Exchange(*this, kind, port, "Get_SN_IMEI", 800, 800, imeiCommand, imeiAnswer);
  int result = -1;
  CStringArray q = Quoted(snAnswer);
  if (q.GetSize() > 0) {
    sn = CStringWToA(q.GetAt(0));
    LogForKind(kind, kit::Format("Get_SN_IMEI(): get SN = [%s]", sn));
    result = 1;
  }
  q = Quoted(imeiAnswer);
  if (q.GetSize() > 0) {
    imei = CStringWToA(q.GetAt(0));
    LogForKind(kind, kit::Format("Get_SN_IMEI(): get IMEI = [%s]", imei));
    result = 1;
  }
  return result;
}

int ComThread_Process::Get_VER(int kind, CSerialPort &port, CStringA &version)
{
  CStringW wide;
  int result = Get_VER_WholePk(kind, port, wide);
  version = CStringWToA(wide);
  return result;
}

int ComThread_Process::Get_VER_WholePk(int kind, CSerialPort &port, CStringW &version)
{
  version.Empty();
  CStringA answer, line;
  Exchange(*this, kind, port, "Get_VER", 2000, 2000, "ATI8\r\n", answer);
  if (!ReadVersionLine(answer, line))
    return -1;
  version = CStringAToW(line);
  return 1;
}

int ComThread_Process::IsModuleReady(int kind, CSerialPort &port, int limit)
{
  int counter = 0;
  bool stage1 = false;
  auto failedTry = [&](const CStringA &command, const CStringA &answer, std::atomic<int> &fails) {
    mfplat::Sleep(1000);
    counter += 3;
    LogForKind(kind, kit::Format("IsModuleReady(): send = [%s], recv = [%s], try [%d], spend time = [%d]s, "
                                 "limit time = [%d]",
                                 command, answer, ++fails, counter, limit));
    return counter >= limit;
  };
  for (;;) {
    CStringA answer;
    Send_Recv_A_While(kind, port, 1000, "ATI8\r\n", answer);
    if (LooksReady(answer)) {
      stage1 = true;
      break;
    }
    if (failedTry("ATI8\r\n", answer, g_readyFailsStage1))
      break;
  }
  const CStringA command = Verb(CConfigUpdater::GetInstance().GetCGMR(), true) + "?\r\n";
  for (;;) {
    CStringA answer;
    Send_Recv_A_While(kind, port, 1000, command, answer);
    answer.MakeUpper();
    if (LooksReady(answer))
      return 1;
    if (failedTry(command, answer, g_readyFailsStage2))
      return stage1 ? 1 : -1;
  }
}

int ComThread_Process::Set_SN_IMEI(int kind, CSerialPort &port, const CStringA &sn, const CStringA &imei,
                                   CStringA *lost)
{
  LogForKind(kind, kit::Format("Set_SN_IMEI(): target csSN = [%s], target csIMEI = [%s]", sn, imei));
  int result = -1;
  CStringA currentSn, currentImei;
  Get_SN_IMEI(kind, port, currentSn, currentImei);
  LogForKind(kind, kit::Format("Set_SN_IMEI(): get tmpSN = [%s], get tmpIMEI = [%s]", currentSn, currentImei));

  const CConfigUpdater &cfg = CConfigUpdater::GetInstance();
  const CStringA gtsn = Verb(cfg.GetGTSN(), true);
  CStringA snAnswer, imeiAnswer;
  if (!sn.IsEmpty() && currentSn.IsEmpty()) {
    if (IsPlainSerialNumber(sn))
      Exchange(*this, kind, port, "Set_SN_IMEI", 800, 2000, gtsn + "=1,5,\"" + sn + "\"\r\n", snAnswer);
    else
      LogForKind(kind, "Set_SN_IMEI(): SN not written: not plain printable text");
  } else if (!currentSn.IsEmpty()) {
    result = 0;
  }

  const CStringA module = UpperModule();
  const ProjectValues &pv = GetProjectValues();
  const bool nvrw = HoldsCode(module, pv.familyNvrwImei) && !HoldsCode(module, pv.familyGtsnWrite);
  CStringA imeiCommand = nvrw ? "AT+NVRW=1,550,\"08330" + SwapPairs(imei) + "\"\r\n" : gtsn + "=1,7,\"" + imei + "\"\r\n";
  if (!imei.IsEmpty() && currentImei.IsEmpty()) {
    if (IsAllDigits(imei))
      Exchange(*this, kind, port, "Set_SN_IMEI", 800, 2000, imeiCommand, imeiAnswer);
    else
      LogForKind(kind, "Set_SN_IMEI(): IMEI not written: not all digits");
  } else if (!currentImei.IsEmpty()) {
    result = 0;
  }

  const bool snOk = snAnswer.MakeUpper().Find("OK") >= 0, imeiOk = imeiAnswer.MakeUpper().Find("OK") >= 0;
  if (snOk && imeiOk) {
    result = 1;
    LogForKind(kind, "Set_SN_IMEI(): SUCCEED!!!");
  }
  if (lost) {
    const bool snLost = !sn.IsEmpty() && currentSn.IsEmpty() && !snOk;
    const bool imeiLost = !imei.IsEmpty() && currentImei.IsEmpty() && !imeiOk;
    *lost = snLost && imeiLost ? "SN and IMEI" : snLost ? "SN" : imeiLost ? "IMEI" : "";
  }
  return result;
}

void ComThread_Process::Set_SYS_Backup(int kind, CSerialPort &port)
{
  CStringA answer;
  Exchange(*this, kind, port, "Set_SYS_Backup", 3000, 3000,
           Verb(CConfigUpdater::GetInstance().GetSYSCMD(), false) + "=\"odm_upgrader backup\"\r\n", answer);
  Exchange(*this, kind, port, "Set_SYS_Backup", 3000, 3000, "at+gtflashop=backup\r\n", answer);
  if (UpperModule().Find("ZR501") >= 0)
    Exchange(*this, kind, port, "Set_SYS_Backup", 3000, 3000, "at+backuprfnv\r\n", answer);
}

int CUpdateProcedure::SwitchToEdl(const CStringW &, char *&buffer, int &length) const
{
  constexpr size_t kBuffer = 100;
  const bool quoted = HoldsCode(CStringWToA(m_strModule), GetProjectValues().familyQuotedEdl);
  CStringA command = Verb(CConfigUpdater::GetInstance().GetSYSCMD(), false) +
                     (quoted ? "=\"sys_reboot edl\"\r\n" : "=sys_reboot edl\r\n");
  buffer = nullptr;
  length = 0;
  if (command.size() >= kBuffer)
    return -1;
  buffer = new char[kBuffer]();
  std::memcpy(buffer, command.data(), command.size());
  length = command.GetLength();
  return 1;
}

// A version that could not be read confirms no change.
int IsVersionChanged(const CStringA &before, const CStringA &after)
{
  return before.IsEmpty() || after.IsEmpty() || before == after ? -1 : 1;
}

int GetCurModuleFwInfo(CStringW &version)
{
  version.Empty();
  CStringW portName;
  int com = 0;
  ComThread_Process::GetInstance().FindAtPortByName(portName, com);
  if (portName.IsEmpty() || com < 2) {
    WriteWholePkLog(kit::Format("[Line:%d][Error] Can't Find AT Port!!!\n", 3051).c_str());
    return 0;
  }
  SerialConn conn;
  if (!conn.OpenAndSetup(com, 115200))
    return 0;
  conn.Configure(115200);
  conn.SetTimeouts();
  mfplat::Sleep(200);
  conn.Purge();
  int result = 0;
  static const char kCommand[] = "ATI8\r\n";
  char answer[260] = {};
  if (!conn.Write(kCommand, static_cast<int>(sizeof kCommand - 1))) {
    WriteWholePkLog(kit::Format("[Line:%d][Error] Write AT Failed, Please Check Port!!!\n", 3111).c_str());
  } else if (!conn.Read(answer, static_cast<int>(sizeof answer) - 1)) {  // the last byte stays the end
    WriteWholePkLog(
        kit::Format("[Line:%d][Error] Get Current Module FW Info Fail! Recv Data Timeout!!!\n", 3104).c_str());
  } else {
    CStringW text = CStringAToW(answer);
    text.MakeUpper();
    CStringA line;
    if (!ReadVersionLine(CStringWToA(text), line)) {
      WriteWholePkLog(kit::Format("[Line:%d][Error] Get Current Module FW Info Fail! Query Error.\n", 3097).c_str());
    } else {
      version = CStringAToW(line.Mid(1, line.GetLength() - 2));  // without its quotes
      WriteWholePkLog(kit::Format("[Line:%d][INFO] Get Current Module FW Info Success, %s.\n", 3091,
                                  CStringWToA(version))
                          .c_str());
      result = 1;
    }
  }
  conn.Close();
  return result;
}
