// The window mode on a virtual screen: the host dialog with the main window in it, the update
// type switched with the mouse, COM port arrivals, the keys the dialog must not close on, the
// result window that closes itself, the program's single instance around a running window, and
// the window closed or the session ended during a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "com_thread.h"
#include "config_updater.h"
#include "contrast_test_util.h"
#include "gui_budget_test_util.h"
#include "platform_files.h"
#include "platform_process.h"
#include "platform_text.h"
#include "kit_test_util.h"
#include "modflash_dlg.h"
#include "platform_test_util.h"
#include "restore_pending.h"
#include "run_stop.h"
#include "tool_test_util.h"
#include "devices_test_util.h"  // after the UI headers: it brings all of windows.h
#include "update_flags.h"
#include "window_mode.h"
#include "window_sink.h"
#include "window_stop.h"
#include "ui_gdi_paint.h"
#include "ui_controls.h"
#include "ui_win32.h"
#include "ui_window.h"

#include <dbt.h>

namespace mftest {
namespace {

// Generous ceilings, each within what is left of the program's budget: they only bound a failure,
// a passing run never waits for them.
const DWORD kAppear = 60000;
const DWORD kGone = 60000;

bool WaitFor(const std::function<bool()> &done, DWORD ceilingMs)
{
  const ULONGLONG start = GetTickCount64();
  const DWORD limit = BudgetLeft(ceilingMs);
  while (!done()) {
    if (GetTickCount64() - start > limit)
      return false;
    Sleep(10);
  }
  return true;
}

std::wstring ClassOf(HWND hwnd)
{
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

struct DialogSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK MatchDialog(HWND hwnd, LPARAM p)
{
  auto *s = reinterpret_cast<DialogSearch *>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == s->pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == L"#32770") {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

// The visible dialog of a process (the host dialog), or null.
HWND FindDialogOf(DWORD pid)
{
  DialogSearch search{pid, nullptr};
  EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND MainWindowIn(HWND dialog) { return FindWindowExW(dialog, nullptr, L"DUIMainFrame", L"DUIWnd"); }

void CopySkin(const std::filesystem::path &dir)
{
  std::filesystem::copy(MODFLASH_SKIN_SOURCE, dir / "skin", std::filesystem::copy_options::recursive);
}

void SendPortChange(HWND dialog, WPARAM event, DWORD deviceType, const wchar_t *name)
{
  struct {
    DEV_BROADCAST_PORT_W port;
    wchar_t rest[16];
  } b{};
  b.port.dbcp_size = sizeof b;
  b.port.dbcp_devicetype = deviceType;
  wcscpy(b.port.dbcp_name, name);
  SendMessageW(dialog, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&b));
}

// A window of the UI thread that counts the marks posted to it: once a mark posted after some
// message has arrived, the UI thread has handled that message.
std::atomic<int> g_marks{0};

LRESULT CALLBACK MarkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_APP)
    ++g_marks;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND CreateMarkWindow()
{
  WNDCLASSW wc{};
  wc.lpfnWndProc = MarkProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ModflashTestMark";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"ModflashTestMark", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// What the UI thread did with the result window, as its own messages tell: a hook on that thread
// notes them when they happen, so the driver need not catch the window in the seconds it is up.
struct ResultWatch {
  std::atomic<HWND> dialog{nullptr};
  std::atomic<HWND> result{nullptr};
  std::atomic<bool> shown{false}, ownedByDialog{false}, dialogDisabled{false}, closed{false};
  std::atomic<ULONGLONG> closedAt{0};
  // Its note line as it closed (empty when hidden or missing), and whether the line lay within the
  // window, wide enough for its text (one line: its width is what the text needs); read before
  // closed is set.
  std::wstring note;
  bool noteFits = false;
  std::string noteWhere;  // the line's place, the window's and the text's size, to tell a misfit
};
ResultWatch g_watch;

WindowImplBase *KitWindowOf(HWND main)
{
  return dynamic_cast<WindowImplBase *>(reinterpret_cast<CWindowWnd *>(GetWindowLongPtrW(main, GWLP_USERDATA)));
}

// On the UI thread, before the result window takes its last message: its controls are whole.
void NoteResultNote(HWND result)
{
  WindowImplBase *window = KitWindowOf(result);
  auto *line = window ? dynamic_cast<CLabelUI *>(window->GetManager().FindControl(L"notify_note")) : nullptr;
  if (!line || !line->IsVisible())
    return;
  g_watch.note = line->GetText().c_str();
  const KRect rc = line->GetPos(), client = window->GetClientRect();
  const KSize text = window->GetManager().MeasureText(line->GetText(), line->GetFont(), line->GetTextStyle());
  g_watch.noteFits = rc.left >= client.left && rc.right <= client.right && rc.top >= client.top &&
                     rc.bottom <= client.bottom && text.cx > 0 && text.cx <= rc.GetWidth();
  char where[160];
  snprintf(where, sizeof where, "line %d,%d-%d,%d in %dx%d, text %d wide", rc.left, rc.top, rc.right, rc.bottom,
           client.GetWidth(), client.GetHeight(), text.cx);
  g_watch.noteWhere = where;
}

void NoteResultMessage(const CWPSTRUCT &m)
{
  if (m.message == WM_CREATE) {
    const auto *cs = reinterpret_cast<const CREATESTRUCTW *>(m.lParam);
    if (!IS_INTRESOURCE(cs->lpszName) && cs->lpszName && std::wstring(cs->lpszName) == L"NotifyWnd")
      g_watch.result = m.hwnd;
  } else if (m.message == WM_WINDOWPOSCHANGED && m.hwnd == g_watch.result &&
             (reinterpret_cast<const WINDOWPOS *>(m.lParam)->flags & SWP_SHOWWINDOW)) {
    g_watch.shown = true;
    g_watch.ownedByDialog = GetWindow(m.hwnd, GW_OWNER) == g_watch.dialog;
  } else if (m.message == WM_ENABLE && !m.wParam && m.hwnd == g_watch.dialog && g_watch.result) {
    g_watch.dialogDisabled = true;  // the result window's modal loop has begun
  } else if (m.message == WM_DESTROY && m.hwnd == g_watch.result) {
    NoteResultNote(m.hwnd);
    g_watch.closedAt = GetTickCount64();
    g_watch.closed = true;
  }
}

LRESULT CALLBACK WatchResult(int code, WPARAM wParam, LPARAM lParam)
{
  if (code == HC_ACTION)
    NoteResultMessage(*reinterpret_cast<const CWPSTRUCT *>(lParam));
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// How an option looks on screen: the contrast of its text with the colour behind it, and whether
// its mark shows it chosen.
struct OptionLook {
  std::wstring name;
  double contrast = 0;
  bool marked = false;
};

// The main window's client area as 0xRRGGBB pixels, read back from the screen.
class Screenshot {
 public:
  explicit Screenshot(HWND hwnd)
  {
    RECT client;
    GetClientRect(hwnd, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(hwnd);
    HDC mem = CreateCompatibleDC(screen);
    void *bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width_, height_, screen, 0, 0, SRCCOPY);
    GdiFlush();
    pixels_.assign(static_cast<const uint32_t *>(bits), static_cast<const uint32_t *>(bits) + width_ * height_);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(hwnd, screen);
  }
  uint32_t At(int x, int y) const
  {
    return x < 0 || y < 0 || x >= width_ || y >= height_ ? 0 : pixels_[static_cast<size_t>(y * width_ + x)] & 0xFFFFFF;
  }

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> pixels_;
};

// The options of the two update frames as the screen shows them: behind the text the most
// frequent colour of the text area, the text's colour the one that stands out most from it.
std::vector<OptionLook> LookAtOptions(HWND main)
{
  std::vector<OptionLook> looks;
  auto *window = KitWindowOf(main);
  if (!window)
    return looks;
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Screenshot shot(main);
  for (const wchar_t *name : {L"radio1", L"Erase_All_CB", L"Enable_Reset_CKB", L"Enable_CheckFW_CKB", L"radio2"}) {
    CControlUI *option = window->GetManager().FindControl(name);
    if (!option)
      continue;
    const KRect rc = option->GetPos();
    std::map<uint32_t, int> counts;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left + ui::kOptionTextLeft; x < rc.right; ++x)
        ++counts[shot.At(x, y)];
    uint32_t back = 0;
    for (const auto &c : counts)
      if (c.second > counts[back])
        back = c.first;
    OptionLook look{name};
    for (const auto &c : counts)
      look.contrast = std::max(look.contrast, ContrastRatio(c.first, back));
    // Well inside the mark's outline (a box or a circle): the tick or the dot of a chosen option.
    const int left = rc.left + ui::kOptionMarkLeft, top = (rc.top + rc.bottom - ui::kOptionMarkSize) / 2;
    for (int y = top + 4; y < top + ui::kOptionMarkSize - 4; ++y)
      for (int x = left + 4; x < left + ui::kOptionMarkSize - 4; ++x)
        look.marked = look.marked || shot.At(x, y) != back;
    looks.push_back(look);
  }
  return looks;
}

// The status band as the main window shows it, painted first (which lays it out): its height, the
// log view's under it, whether the status line is wide and high enough for its text (one line) as
// the screen measures it, the note line's text (empty when hidden), and whether that line lies in
// the band under the result, the band in the window, and the line is wide and high enough for its
// text.
struct BandLook {
  int height = 0, logHeight = 0;
  bool tipsFit = false;
  std::string tipsWhere;  // the status line's place and its text's size, to tell a misfit
  std::wstring note;
  bool fits = false;
  std::string where;  // the line's place, the band's and the text's size, to tell a misfit
};

// Whether a one-line label of the band lies in it, the band in the window, and the label is wide
// and high enough for its text as the screen measures it; where says where it lay, to tell a misfit.
bool FitsInBand(const CPaintManagerUI &pm, CLabelUI &label, const KRect &band, const KRect &client, std::string &where)
{
  const KRect rc = label.GetPos();
  const KRect &pad = label.GetTextPadding();
  // Measured without its vertical alignment: centred (as the status line is), a text measures as
  // high as the room it would be centred in.
  const KSize text = pm.MeasureText(label.GetText(), label.GetFont(), label.GetTextStyle() & ~(DT_VCENTER | DT_BOTTOM));
  char at[160];
  snprintf(at, sizeof at, "line %d,%d-%d,%d in band %d,%d-%d,%d, text %dx%d", rc.left, rc.top, rc.right, rc.bottom,
           band.left, band.top, band.right, band.bottom, text.cx, text.cy);
  where = at;
  return rc.left >= band.left && rc.right <= band.right && rc.top >= band.top && rc.bottom <= band.bottom &&
         band.left >= client.left && band.right <= client.right && band.bottom <= client.bottom && text.cx > 0 &&
         text.cx + pad.left + pad.right <= rc.GetWidth() && text.cy + pad.top + pad.bottom <= rc.GetHeight();
}

BandLook LookAtBand(HWND main)
{
  BandLook look;
  WindowImplBase *window = KitWindowOf(main);
  if (!window)
    return look;
  RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  CPaintManagerUI &pm = window->GetManager();
  CControlUI *band = pm.FindControl(L"Status_band"), *log = pm.FindControl(L"DownLoadStatus_ED");
  auto *tips = dynamic_cast<CLabelUI *>(pm.FindControl(L"Tips_LB"));
  auto *line = dynamic_cast<CLabelUI *>(pm.FindControl(L"Note_LB"));
  if (!band || !tips || !log || !line)
    return look;
  look.height = band->GetHeight();
  look.logHeight = log->GetHeight();
  const KRect b = band->GetPos(), client = window->GetClientRect();
  look.tipsFit = FitsInBand(pm, *tips, b, client, look.tipsWhere);
  if (!line->IsVisible())
    return look;
  look.note = line->GetText().c_str();
  look.fits = FitsInBand(pm, *line, b, client, look.where) && line->GetPos().top >= tips->GetPos().bottom;
  return look;
}

// At start the whole-package frame is highlighted near-black and the delta frame is plain: every
// option's text reads on what is behind it, and the chosen type and the two checks set at start
// show their mark.
bool LooksRight(const OptionLook &look)
{
  const bool chosen = look.name == L"radio1" || look.name == L"Enable_Reset_CKB" || look.name == L"Enable_CheckFW_CKB";
  return look.contrast >= 4.5 && look.marked == chosen;
}

// The mouse pressed and released over a control of the main window, as a user clicks it.
void ClickOn(HWND main, const wchar_t *name)
{
  WindowImplBase *window = KitWindowOf(main);
  CControlUI *control = window ? window->GetManager().FindControl(name) : nullptr;
  if (!control)
    return;
  const KRect rc = control->GetPos();
  const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  PostMessageW(main, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(main, WM_LBUTTONUP, 0, at);
}

// Of the two update types, only this one shows its mark.
bool OnlyTypeMarked(const std::vector<OptionLook> &looks, const std::wstring &chosen)
{
  int types = 0;
  for (const OptionLook &look : looks)
    if (look.name == L"radio1" || look.name == L"radio2") {
      ++types;
      if (look.marked != (look.name == chosen))
        return false;
    }
  return types == 2;
}

// What the driver thread saw; checked on the test's thread once the window mode has ended.
struct Seen {
  bool dialog = false, mainWindow = false;
  std::vector<OptionLook> options, afterSwitch;
  std::vector<std::wstring> arrivals;
  std::vector<int> arrivalTags;
  bool openAfterEscape = false, openAfterEnter = false;
  bool resultShown = false, resultOwnedByDialog = false, dialogDisabledMeanwhile = false;
  bool resultClosed = false, dialogBackAfterResult = false;
  ULONGLONG resultMs = 0;
};

void Drive(HWND mark, Seen &seen)
{
  HWND dialog = nullptr;
  seen.dialog = WaitFor([&] { return (dialog = FindDialogOf(GetCurrentProcessId())) != nullptr; }, kAppear);
  if (!seen.dialog)
    return;
  HWND main = MainWindowIn(dialog);
  seen.mainWindow = main && IsWindowVisible(main);
  // Looked at until the window has painted them right (a ceiling only bounds a failure).
  if (seen.mainWindow)
    WaitFor(
        [&] {
          seen.options = LookAtOptions(main);
          return seen.options.size() == 5 && std::all_of(seen.options.begin(), seen.options.end(), LooksRight);
        },
        kAppear);
  // The delta type clicked: its circle alone is filled.
  if (seen.mainWindow) {
    ClickOn(main, L"radio2");
    WaitFor(
        [&] {
          seen.afterSwitch = LookAtOptions(main);
          return OnlyTypeMarked(seen.afterSwitch, L"radio2");
        },
        kAppear);
  }

  // Two ports arrive, one leaves, a drive arrives: only the two arrivals reach the worker.
  ComThread_Process &worker = ComThread_Process::GetInstance();
  worker.ClearArrivedPorts();
  SendPortChange(dialog, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, L"COM12");
  SendPortChange(dialog, DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_PORT, L"COM9");
  SendPortChange(dialog, DBT_DEVICEARRIVAL, DBT_DEVTYP_VOLUME, L"COM8");
  SendPortChange(dialog, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, L"COM13");
  std::list<ArrivedPort> arrived;
  worker.PopArrivedPort(arrived);
  for (const ArrivedPort &p : arrived) {
    seen.arrivals.push_back(p.name.c_str());
    seen.arrivalTags.push_back(p.tag);
  }
  worker.ClearArrivedPorts();

  // Keys as the message loop gets them; the dialog manager would close on Escape.
  int marks = g_marks;
  for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
    PostMessageW(dialog, WM_KEYDOWN, key, 0);
    PostMessageW(mark, WM_APP, 0, 0);
    ++marks;
    WaitFor([&] { return g_marks >= marks || !IsWindow(dialog); }, kGone);
    (key == VK_ESCAPE ? seen.openAfterEscape : seen.openAfterEnter) = IsWindow(dialog) && IsWindowVisible(dialog);
  }
  if (!IsWindow(dialog))
    return;

  // The worker's success: the result window counts down over the dialog and closes itself. Created
  // visible, it disables its owner when its modal loop starts.
  g_watch.dialog = dialog;
  ULONGLONG posted = GetTickCount64();
  PostMessageW(main, WM_UPD_SUCCEED, 0, 0);
  seen.resultClosed = WaitFor([] { return g_watch.closed.load(); }, kGone);
  seen.resultShown = g_watch.shown;
  seen.resultOwnedByDialog = g_watch.ownedByDialog;
  seen.dialogDisabledMeanwhile = g_watch.dialogDisabled;
  if (seen.resultClosed) {
    seen.resultMs = g_watch.closedAt - posted;
    seen.dialogBackAfterResult =
        WaitFor([&] { return IsWindow(dialog) && IsWindowEnabled(dialog); }, kGone) && IsWindowVisible(dialog);
  }
}

TEST(WindowModeTest, DialogCarriesMainWindowTakesPortsIgnoresEscapeAndShowsTheResult)
{
  ScratchDir dir;
  CopySkin(dir.path());
  mfplat::SetProgramDirectory(dir.dir());
  HWND mark = CreateMarkWindow();
  ASSERT_NE(nullptr, mark);

  Seen seen;
  HHOOK watch = SetWindowsHookExW(WH_CALLWNDPROC, WatchResult, nullptr, GetCurrentThreadId());
  ASSERT_NE(nullptr, watch);
  std::thread driver([&] {
    Drive(mark, seen);
    if (HWND dialog = FindDialogOf(GetCurrentProcessId()))
      PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
  RunWindowMode();
  driver.join();
  UnhookWindowsHookEx(watch);
  DestroyWindow(mark);
  mfplat::SetProgramDirectory(L"");

  ASSERT_TRUE(seen.dialog);
  EXPECT_TRUE(seen.mainWindow);
  ASSERT_EQ(5u, seen.options.size());
  for (const OptionLook &look : seen.options)
    EXPECT_TRUE(LooksRight(look)) << mfplat::WideToAnsi(look.name) << ": contrast " << look.contrast << ", marked "
                                  << look.marked;
  std::string marks;
  for (const OptionLook &look : seen.afterSwitch)
    marks += mfplat::WideToAnsi(look.name) + (look.marked ? "=marked " : "=plain ");
  EXPECT_TRUE(OnlyTypeMarked(seen.afterSwitch, L"radio2")) << "after the switch: " << marks;
  EXPECT_EQ((std::vector<std::wstring>{L"COM12", L"COM13"}), seen.arrivals);
  EXPECT_EQ((std::vector<int>{0, 0}), seen.arrivalTags);
  EXPECT_TRUE(seen.openAfterEscape);
  EXPECT_TRUE(seen.openAfterEnter);
  ASSERT_TRUE(seen.resultShown);
  EXPECT_TRUE(seen.resultOwnedByDialog);
  EXPECT_TRUE(seen.dialogDisabledMeanwhile);
  EXPECT_TRUE(seen.resultClosed);
  // Six 900 ms ticks; a timer never fires early, a slow machine only makes it later.
  EXPECT_GE(seen.resultMs, 5400u - 100u);
  EXPECT_TRUE(seen.dialogBackAfterResult);
}

// What an earlier run that ended well left in the record.
const char kEarlierSuccess[] =
    "[RECORD_INFO]\nTime=\nStep=10\nNeedRte=Upgrade_SUCCSESS\nRtePath=\nRteFile=\nResult=SUCCESS\n";

// Ends a program a test started, whatever fails before the test does.
struct Reaper {
  HANDLE process;
  ~Reaper()
  {
    if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
      TerminateProcess(process, 1);
    CloseHandle(process);
  }
};

// Runs the current test of this program again as a child in dir, with env set for its start
// alone (the child finds its part by it), and gives the child's exit code once it ended.
void RunThisTestAsChild(const std::filesystem::path &dir, const std::vector<std::pair<const char *, std::string>> &env,
                        DWORD &code)
{
  const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --gtest_filter=" +
                     mfplat::AnsiToWide(std::string(test->test_suite_name()) + "." + test->name());
  std::wstring cwd = ToolPath(dir);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  for (const auto &e : env)
    SetEnv(e.first, e.second);
  const BOOL started = CreateProcessW(self, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi);
  for (auto e = env.rbegin(); e != env.rend(); ++e)
    UnsetEnv(e->first);
  ASSERT_TRUE(started);
  CloseHandle(pi.hThread);
  const Reaper reaper{pi.hProcess};

  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, BudgetLeft(kAppear + kGone)));
  GetExitCodeProcess(pi.hProcess, &code);
}

// The tool at `tool` ran twice (the tool and the child it started) and both have ended.
void ExpectToolAndItsChildEnded(const std::filesystem::path &tool)
{
  const std::vector<unsigned long> pids = FakeToolPids(tool);
  EXPECT_EQ(2u, pids.size());
  for (unsigned long pid : pids)
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(pid); }, kGone)) << pid;
}

// The record in dir holds a run's failure and nothing of an earlier success; with backups waiting
// to be written back, it points at their list.
void ExpectRecordFailed(const std::filesystem::path &dir, bool pending = false)
{
  std::string record = ReadText(dir / "UpgradeResult.ini");
  record.erase(std::remove(record.begin(), record.end(), '\r'), record.end());
  const std::string place = pending ? "RtePath=" + mfplat::WideToAnsi(ToolPath(dir)) + "\nRteFile=RestorePending.txt\n"
                                    : "RtePath=\nRteFile=\n";
  EXPECT_EQ("Step=0\nNeedRte=\n" + place + "Result=FAIL\n",
            record.substr(std::min(record.size(), record.find("Step="))));
}

// An NV item backup in dir, as a diagnostics-port run leaves it.
std::wstring NvBackupOf(const std::filesystem::path &dir)
{
  std::filesystem::create_directories(dir / "NVBAK");
  WriteBytes(dir / "NVBAK" / "Time_5_nvbak.bin", std::string(8192, 'n'));
  return ToolPath(dir / "NVBAK" / "Time_5_nvbak.bin");
}

std::pair<std::string, int> RunProgram(const std::filesystem::path &exe, const std::vector<std::wstring> &args)
{
  std::vector<std::wstring> argv = {ToolPath(exe)};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunAndRead(argv);
}

TEST(WindowModeTest, ProgramWithoutArgumentsStaysUpAloneAndTheConsoleAnswersAfterIt)
{
  ScratchDir dir;
  CopySkin(dir.path());
  std::filesystem::path exe = dir.path() / "Modflash.exe";
  std::filesystem::copy_file(MODFLASH_EXE, exe);

  std::wstring cmd = L"\"" + ToolPath(exe) + L"\"";
  std::wstring cwd = ToolPath(dir.path());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi));
  CloseHandle(pi.hThread);
  // Whatever fails below, the window does not outlive the test.
  const Reaper reaper{pi.hProcess};

  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = FindDialogOf(pi.dwProcessId)) != nullptr; }, kAppear));
  EXPECT_TRUE(WaitFor([&] { return MainWindowIn(dialog) != nullptr; }, kAppear));

  // A second start, with or without arguments, ends at once and says nothing.
  for (const std::vector<std::wstring> &args : {std::vector<std::wstring>{}, {L"-h"}}) {
    auto r = RunProgram(exe, args);
    EXPECT_EQ("", r.first);
    EXPECT_EQ(2, r.second);
  }
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 0)) << "the window went away";

  PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, BudgetLeft(kGone)));
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(2u, code);

  auto r = RunProgram(exe, {L"-h"});
  EXPECT_NE(std::string::npos, r.first.find("Usage: Modflash.exe [options]")) << r.first;
  EXPECT_EQ(2, r.second);
}

// A child's part: the window mode with dir as the program's folder and the current one (the
// whole-package log and the backups go there), and `drive` run on a thread of its own once the
// main window is up in the dialog. Returns only when the window mode did.
void RunWindowModeDriven(const std::filesystem::path &dir, const std::function<void(HWND dialog, HWND main)> &drive)
{
  mfplat::SetProgramDirectory((dir / "").wstring());
  std::filesystem::current_path(dir);
  std::thread driver([&] {
    HWND dialog = nullptr, main = nullptr;
    if (WaitFor([&] { return (dialog = FindDialogOf(GetCurrentProcessId())) && (main = MainWindowIn(dialog)); },
                kAppear))
      drive(dialog, main);
  });
  RunWindowMode();
  driver.join();
}

// The MediaTek tool of a package and an earlier run's success record in dir: the tool hangs once
// it has shown its progress.
std::filesystem::path HangingMtkTool(const std::filesystem::path &dir)
{
  const std::filesystem::path tool = dir / "MTK_Flash_Tool" / "ThinModemFlashTool.exe";
  InstallFakeTool(tool, "Progress 10%\n");
  WriteBytes(tool.string() + ".hang", "");
  WriteBytes(dir / "UpgradeResult.ini", kEarlierSuccess);
  return tool;
}

// In the child: a MediaTek run started on the worker as the main window starts one; returns once
// the run's tool and the child it started are up.
void StartMtkRun(HWND main, const std::filesystem::path &tool)
{
  ComThread_Process &worker = ComThread_Process::GetInstance();
  worker.m_strFwFile = L"C:\\fw\\flash.xml";
  worker.StartThread(main, 2, 1);
  WaitFor([&] { return FakeToolPids(tool).size() == 2; }, kAppear);
}

// The child's part of ClosedDuringARunStopsIt: the window mode, a run started on the worker as the
// main window starts a MediaTek one, and the window closed once the run's tool is up. Returns
// only when the window mode did.
void CloseDuringARun(const std::filesystem::path &dir)
{
  RunWindowModeDriven(dir, [&](HWND dialog, HWND main) {
    StartMtkRun(main, dir / "MTK_Flash_Tool" / "ThinModemFlashTool.exe");
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

// The window closed with its X during a whole-package run, while the tool programs: the program
// ends (code 2) with the tool and the child it started, the record holds this run's failure and
// nothing of an earlier success, and the whole-package log tells the stop. The program is this
// test program run again as a child, which plays the run's part (CloseDuringARun).
TEST(WindowModeTest, ClosedDuringARunStopsIt)
{
  if (const char *childDir = std::getenv("MODFLASH_CLOSED_DURING_RUN")) {
    CloseDuringARun(childDir);
    return;
  }
  ScratchDir dir;
  CopySkin(dir.path());
  const std::filesystem::path tool = HangingMtkTool(dir.path());

  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunThisTestAsChild(dir.path(), {{"MODFLASH_CLOSED_DURING_RUN", dir.path().string()}}, code));
  EXPECT_EQ(2u, code);
  ExpectToolAndItsChildEnded(tool);
  ExpectRecordFailed(dir.path());
  const std::string log = ReadText(dir.path() / "WholePKUpdate.log");
  EXPECT_NE(std::string::npos, log.find("[ERROR] Stopped before the end: the update did not finish.")) << log;
}

// The child's part of SessionEndDuringARunStopsIt: the window mode with a MediaTek run whose tool
// hangs, and the session's end asked and then made while the tool programs. What the window
// answered goes to session.txt in dir, one "name=value" a line, before the end is sent; a handler
// of the end that returns lets the process be ended as Windows ends it then (code 3).
void EndSessionDuringARun(const std::filesystem::path &dir)
{
  RunWindowModeDriven(dir, [&](HWND dialog, HWND main) {
    auto *window = static_cast<CModflashDlg *>(reinterpret_cast<CDialogEx *>(GetWindowLongPtrW(dialog, DWLP_USER)));
    std::string seen;
    seen += "idleQuery=" + std::to_string(SendMessageW(dialog, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) + "\n";
    seen += "idleReason=" + mfplat::WideToAnsi(window->SessionHold().Reason()) + "\n";
    SendMessageW(dialog, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);  // the log-off called off
    SendMessageW(dialog, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);   // and one made: nothing to stop
    seen += "idleEndReturned=1\n";

    StartMtkRun(main, dir / "MTK_Flash_Tool" / "ThinModemFlashTool.exe");
    // What a download that erases the NV items keeps pending before it starts.
    PendingBackup items;
    items.kind = PendingBackup::kItems;
    items.file = NvBackupOf(dir);
    AddPendingBackups({items});
    seen += "runQuery=" + std::to_string(SendMessageW(dialog, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) + "\n";
    seen += "runReason=" + mfplat::WideToAnsi(window->SessionHold().Reason()) + "\n";
    WriteBytes(dir / "session.txt", seen);
    SendMessageW(dialog, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    TerminateProcess(GetCurrentProcess(), 3);
  });
}

// A log-off asked during a whole-package run is refused with a reason the person sees, and when
// the session ends anyway the run is stopped as the window's X stops it before the process ends:
// the process ends itself (code 2) while the end is handled, with the tool and its child, the
// record holds the failure, the log tells the stop and names the NV backup still to be written
// back. With no run the log-off may go on and its end stops nothing. The program is this test
// program run again as a child (EndSessionDuringARun).
TEST(WindowModeTest, SessionEndDuringARunStopsIt)
{
  if (const char *childDir = std::getenv("MODFLASH_SESSION_END_DURING_RUN")) {
    EndSessionDuringARun(childDir);
    return;
  }
  ScratchDir dir;
  CopySkin(dir.path());
  const std::filesystem::path tool = HangingMtkTool(dir.path());

  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(
      RunThisTestAsChild(dir.path(), {{"MODFLASH_SESSION_END_DURING_RUN", dir.path().string()}}, code));
  EXPECT_EQ(2u, code) << "3: the end was handled and the run not stopped";
  std::string seen = ReadText(dir.path() / "session.txt");
  seen.erase(std::remove(seen.begin(), seen.end(), '\r'), seen.end());
  const std::string reason = mfplat::WideToAnsi(SessionHoldReason());
  EXPECT_EQ("idleQuery=1\nidleReason=\nidleEndReturned=1\nrunQuery=0\nrunReason=" + reason + "\n", seen);
  ExpectToolAndItsChildEnded(tool);
  ExpectRecordFailed(dir.path(), true);
  const std::string log = ReadText(dir.path() / "WholePKUpdate.log");
  EXPECT_NE(std::string::npos, log.find("[ERROR] Stopped before the end: the update did not finish.")) << log;
  EXPECT_NE(std::string::npos,
            log.find("NV items not restored! A run from the diagnostics port with Erase all on this module writes them "
                     "back. Their backup: " +
                     mfplat::WideToAnsi(NvBackupOf(dir.path())) + "\n"))
      << log;
}

// In the child: a run from the download port that keeps the NV partition "fsg", erase-all unless
// unticked, started on the worker as the main window starts one.
void StartKeptPartitionRun(const std::filesystem::path &dir, HWND main, bool eraseAll = true)
{
  CConfigUpdater::GetInstance().LoadFromFile(CStringW((dir / "settings.ini").wstring()));
  g_EraseAll = eraseAll ? 1 : 0;
  g_BackupNv = 1;
  ComThread_Process &worker = ComThread_Process::GetInstance();
  worker.m_strPortText = L"Qualcomm HS-USB QDLoader 9008 (COM12)";
  worker.m_strFwFile = (dir / "pkg" / "prog_firehose.mbn").wstring();
  worker.StartThread(main, 1, 1);
}

// The child's part of the first run of a kept partition: the window mode, the run, and the window
// closed once the program step runs, after the partition was read and erased. Returns only when
// the window mode did.
void CloseWhileAPartitionIsKept(const std::filesystem::path &dir)
{
  RunWindowModeDriven(dir, [&](HWND dialog, HWND main) {
    StartKeptPartitionRun(dir, main);
    WaitFor([&] { return FakeToolPids(dir / "BinLoader.exe").size() == 2; }, kAppear);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

// The child's part of a later run: the window mode and the same run (erase-all unless unticked),
// to its end. Once the result window has come and been closed (the window has then taken all the
// run told it), what the log view holds goes to window_log.txt in dir, and the end the person saw to
// window_end.txt: the status line, whether it fitted and where it lay, the result window's note,
// whether that fitted and where it lay, the status band's note, whether that fitted and where it
// lay, and the band's and the log view's heights before the run and after it, a line each. Then
// the window is closed.
void RunAfterAPartitionWasKept(const std::filesystem::path &dir, bool eraseAll = true)
{
  RunWindowModeDriven(dir, [&](HWND dialog, HWND main) {
    g_watch.dialog = dialog;
    const BandLook before = LookAtBand(main);
    // On the UI thread, where the result window comes after the run's last text.
    HHOOK watch = SetWindowsHookExW(WH_CALLWNDPROC, WatchResult, nullptr, GetWindowThreadProcessId(main, nullptr));
    StartKeptPartitionRun(dir, main, eraseAll);
    // Closed with its X once it is up and laid out, as a person closes it, not waited out.
    WindowImplBase *result = nullptr;
    CControlUI *close = nullptr;
    if (WaitFor([&] { return g_watch.dialogDisabled.load() || g_watch.closed.load(); }, kAppear + kGone) &&
        !g_watch.closed && (result = KitWindowOf(g_watch.result)) &&
        (close = result->GetManager().FindControl(L"notify_closebtn")) &&
        WaitFor([&] { return !close->GetPos().IsEmpty() || g_watch.closed.load(); }, kAppear))
      ClickOn(g_watch.result, L"notify_closebtn");
    WaitFor([] { return g_watch.closed.load(); }, kGone);
    UnhookWindowsHookEx(watch);
    const CPaintManagerUI &pm = KitWindowOf(main)->GetManager();
    WriteBytes(dir / "window_log.txt", mfplat::WideToAnsi(pm.FindControl(L"DownLoadStatus_ED")->GetText().c_str()));
    const BandLook band = LookAtBand(main);
    WriteBytes(dir / "window_end.txt",
               "tips=" + mfplat::WideToAnsi(pm.FindControl(L"Tips_LB")->GetText().c_str()) +
                   "\ntipsFit=" + (band.tipsFit ? "1" : "0") + "\ntipsWhere=" + band.tipsWhere +
                   "\nnote=" + mfplat::WideToAnsi(g_watch.note) + "\nfits=" + (g_watch.noteFits ? "1" : "0") +
                   "\nwhere=" + g_watch.noteWhere + "\nbandNote=" + mfplat::WideToAnsi(band.note) +
                   "\nbandFits=" + (band.fits ? "1" : "0") + "\nbandWhere=" + band.where +
                   "\nheights=" + std::to_string(before.height) + "," + std::to_string(before.logHeight) + "," +
                   std::to_string(band.height) + "," + std::to_string(band.logHeight) + "\n");
    PostMessageW(dialog, WM_CLOSE, 0, 0);
  });
}

// What a later run's end showed (window_end.txt): the status line, whether it fitted in the band
// and, to tell a misfit, where it lay; the result window's note (empty: none), whether that note
// fitted in its window and where it lay; the same of the status band's note, and the band's and
// the log view's heights before the run and after it.
struct WindowEnd {
  std::string tips;
  bool tipsFit = false;
  std::string tipsWhere, note;
  bool fits = false;
  std::string where;
  std::string bandNote;
  bool bandFits = false;
  std::string bandWhere;
  int bandBefore = 0, logBefore = 0, bandAfter = 0, logAfter = 0;
};

WindowEnd ReadWindowEnd(const std::filesystem::path &dir)
{
  std::map<std::string, std::string> value;  // by key, each line "key=value"
  std::istringstream in(ReadText(dir / "window_end.txt"));
  for (std::string line; std::getline(in, line);)
    if (line.find('=') != std::string::npos)
      value[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  WindowEnd end;
  end.tips = value["tips"];
  end.tipsFit = value["tipsFit"] == "1";
  end.tipsWhere = value["tipsWhere"];
  end.note = value["note"];
  end.fits = value["fits"] == "1";
  end.where = value["where"];
  end.bandNote = value["bandNote"];
  end.bandFits = value["bandFits"] == "1";
  end.bandWhere = value["bandWhere"];
  sscanf(value["heights"].c_str(), "%d,%d,%d,%d", &end.bandBefore, &end.logBefore, &end.bandAfter, &end.logAfter);
  return end;
}

// An end that left a note: the status line gives the result alone, whole; the note shows whole in
// a line of its own under it, in the status band grown by that line (22 pixels, which the log view
// gives up), and under the result in the result window.
void ExpectNoteShownWhole(const WindowEnd &end, const std::string &result, const std::string &note)
{
  EXPECT_EQ(result, end.tips);
  EXPECT_TRUE(end.tipsFit) << end.tipsWhere;
  EXPECT_EQ(note, end.bandNote);
  EXPECT_TRUE(end.bandFits) << end.bandWhere;
  EXPECT_EQ(30, end.bandBefore);
  EXPECT_EQ(30 + 22, end.bandAfter);
  EXPECT_GT(end.logBefore, 0);
  EXPECT_EQ(end.logBefore - 22, end.logAfter);
  EXPECT_EQ(note, end.note);
  EXPECT_TRUE(end.fits) << end.where;
}

// What the kept partition holds on the module before the first run.
std::string FsgBytes()
{
  std::string bytes;
  while (bytes.size() < 4096)
    bytes += "fsg as the module had it. ";
  bytes.resize(4096);
  return bytes;
}

// The folder of an erase-all run from the download port that keeps the NV partition "fsg": the
// package, the settings, an earlier run's success in the record, the module on its download port
// and its flash, kept by the fake flash tool, fsg holding FsgBytes(). The program step hangs.
struct KeptPartitionFolder {
  explicit KeptPartitionFolder(const std::filesystem::path &dir)
      : loader(dir / "BinLoader.exe"),
        devices(dir, "USB\\VID_05C6&PID_9008\\5&3F&0&4\tQualcomm HS-USB QDLoader 9008 (COM12)\tCOM12\n")
  {
    CopySkin(dir);
    InstallFakeTool(dir / "ProtocolServer.exe", "ok\n");
    InstallFakeTool(loader, "100%\n");
    WriteBytes(loader.string() + ".hang", "rawprogram");  // the program step alone hangs
    std::filesystem::create_directories(loader.string() + ".flash");
    WriteBytes(loader.string() + ".flash/fsg", FsgBytes());
    std::filesystem::create_directories(dir / "pkg");
    for (const char *f : {"prog_firehose.mbn", "patch0.xml"})
      WriteBytes(dir / "pkg" / f, "<data/>");
    WriteBytes(dir / "pkg" / "rawprogram0.xml",
               "<data><program label=\"fsg\" num_partition_sectors=\"8\" physical_partition_number=\"0\" "
               "start_sector=\"10\"/></data>");
    WriteBytes(dir / "settings.ini", "[PROJECT_TYPE]\nMODULE=ZR501\n[NV_INFO]\nNVRESERVE1=fsg\n");
    WriteBytes(dir / "UpgradeResult.ini", kEarlierSuccess);
  }
  std::filesystem::path loader;
  TestDevices devices;
};

// The file of the one backup the list in dir names, fsg's, as a run kept it: whole, below the
// program's folder.
void KeptBackupListed(const std::filesystem::path &dir, std::string &file)
{
  const std::string list = ReadText(dir / "RestorePending.txt");
  const std::string entry = "partition\tfsg\t\t";
  const size_t at = list.find('\n' + entry);
  ASSERT_NE(std::string::npos, at) << list;
  file = list.substr(at + 1 + entry.size(), list.find('\n', at + 1) - at - 1 - entry.size());
  EXPECT_EQ(list.size(), list.find('\n', at + 1) + 1) << list;
  const std::string fbak = mfplat::WideToAnsi(ToolPath(dir)) + "\\FBAK\\";
  ASSERT_EQ(fbak, file.substr(0, fbak.size()));
  const std::string backup = ReadText(dir / "FBAK" / file.substr(fbak.size()));
  EXPECT_TRUE(backup == FsgBytes()) << backup.substr(0, 64);
}

// Runs a child (a new process in dir) that plays the part `part` names in a run of a kept
// partition, and gives its exit code.
void RunKeptPartitionChild(const std::filesystem::path &dir, const char *part, DWORD &code)
{
  RunThisTestAsChild(dir,
                     {{part, dir.string()}, {"MODFLASH_TIME_SCALE", "1000"}},  // the countdown before the download
                     code);
}

// The window closed with its X while an erase-all run programs the module, its NV partition read
// into a file before the erase and not yet written back: the program ends (code 2) with its tool,
// the record says FAIL, and the whole-package log tells the stop and names the partition's file.
TEST(WindowModeTest, ClosedWhileAPartitionIsKeptNamesItsBackup)
{
  if (const char *childDir = std::getenv("MODFLASH_CLOSED_WHILE_KEPT")) {
    CloseWhileAPartitionIsKept(childDir);
    return;
  }
  ScratchDir dir;
  const KeptPartitionFolder folder(dir.path());
  ASSERT_TRUE(folder.devices.complete());

  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunKeptPartitionChild(dir.path(), "MODFLASH_CLOSED_WHILE_KEPT", code));
  EXPECT_EQ(2u, code);
  ExpectToolAndItsChildEnded(folder.loader);
  EXPECT_NE(std::string::npos, ReadText(dir.path() / "UpgradeResult.ini").find("Result=FAIL"));
  // The file the write-back would have programmed the partition from, named from the program's
  // folder.
  const std::string xml = ReadText(dir.path() / "Vantrel_NVBak_Write.xml");
  const size_t at = xml.find("filename=\"");
  ASSERT_NE(std::string::npos, at) << xml;
  const std::string file = xml.substr(at + 10, xml.find('"', at + 10) - at - 10);
  const std::string log = ReadText(dir.path() / "WholePKUpdate.log");
  EXPECT_NE(std::string::npos, log.find("[ERROR] Stopped before the end: the update did not finish.")) << log;
  const std::string named =
      "[Restore NV] : NV partition fsg not restored! A run with Erase all on this module writes it back. Its backup: ";
  const size_t line = log.find(named);
  ASSERT_NE(std::string::npos, line) << log;
  const std::string path = log.substr(line + named.size(), log.find_first_of("\r\n", line) - line - named.size());
  EXPECT_EQ(mfplat::WideToAnsi(ToolPath(dir.path())) + "\\" + file, path);
}

// The run a person starts after that one, in a new process, on the same module (no serial number
// read from the download port; its own read of fsg finds it erased): it writes the first run's
// backup back instead of its own read and says so in the window's log view, naming that backup
// whole; the module holds its partition again, nothing waits to be written back, and the record
// holds a plain success.
TEST(WindowModeTest, TheRunAfterAClosedOneWritesTheKeptPartitionBack)
{
  if (const char *childDir = std::getenv("MODFLASH_CLOSED_WHILE_KEPT")) {
    CloseWhileAPartitionIsKept(childDir);
    return;
  }
  if (const char *childDir = std::getenv("MODFLASH_RUN_AFTER_KEPT")) {
    RunAfterAPartitionWasKept(childDir);
    return;
  }
  ScratchDir dir;
  const KeptPartitionFolder folder(dir.path());
  ASSERT_TRUE(folder.devices.complete());
  const std::filesystem::path fsg = folder.loader.string() + ".flash/fsg";

  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunKeptPartitionChild(dir.path(), "MODFLASH_CLOSED_WHILE_KEPT", code));
  ASSERT_EQ(2u, code);
  ExpectToolAndItsChildEnded(folder.loader);
  const std::string erased = ReadText(fsg);
  EXPECT_TRUE(erased.size() == 4096 && erased.find_first_not_of('\xFF') == std::string::npos) << erased.substr(0, 64);
  // The list names the first run's backup alone, whole, below the program's folder.
  std::string first;
  ASSERT_NO_FATAL_FAILURE(KeptBackupListed(dir.path(), first));

  std::filesystem::remove(folder.loader.string() + ".hang");
  ASSERT_NO_FATAL_FAILURE(RunKeptPartitionChild(dir.path(), "MODFLASH_RUN_AFTER_KEPT", code));
  EXPECT_EQ(0u, code);
  const std::string told = "[Restore NV] : NV partition fsg is written back from its earlier backup " + first +
                           ", not from this run's read.";
  const std::string shown = ReadText(dir.path() / "window_log.txt");
  EXPECT_NE(std::string::npos, ('\n' + shown).find('\n' + told + '\n')) << shown;
  const std::string restored = ReadText(fsg);
  EXPECT_TRUE(restored == FsgBytes()) << restored.substr(0, 64);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "RestorePending.txt"));
  const std::string record = ReadText(dir.path() / "UpgradeResult.ini");
  EXPECT_NE(std::string::npos, record.find("\nRtePath=\nRteFile=\nResult=SUCCESS\n")) << record;
  // Nothing waits: the end says what it always has, the status band as it always was.
  const WindowEnd end = ReadWindowEnd(dir.path());
  EXPECT_EQ("Update Succeed! Please Reboot The Device!", end.tips);
  EXPECT_EQ("", end.note);
  EXPECT_EQ("", end.bandNote);
  EXPECT_EQ(30, end.bandBefore);
  EXPECT_EQ(30, end.bandAfter);
  EXPECT_GT(end.logBefore, 0);
  EXPECT_EQ(end.logBefore, end.logAfter);
}

// The run a person starts after that one on the same module with "Erase all partitions first"
// unticked, as the window opens: it writes no partition back, and the first run's backup waits
// on. Its read of fsg finds it erased: the log view names the backup as this module's, and the
// end says that backups wait, whole, under the result in the status band and in the result window.
TEST(WindowModeTest, TheRunWithoutEraseAllAfterAClosedOneSaysTheKeptPartitionWaits)
{
  if (const char *childDir = std::getenv("MODFLASH_CLOSED_WHILE_KEPT")) {
    CloseWhileAPartitionIsKept(childDir);
    return;
  }
  if (const char *childDir = std::getenv("MODFLASH_UNTICKED_AFTER_KEPT")) {
    RunAfterAPartitionWasKept(childDir, false);
    return;
  }
  ScratchDir dir;
  const KeptPartitionFolder folder(dir.path());
  ASSERT_TRUE(folder.devices.complete());

  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunKeptPartitionChild(dir.path(), "MODFLASH_CLOSED_WHILE_KEPT", code));
  ASSERT_EQ(2u, code);
  std::string first;
  ASSERT_NO_FATAL_FAILURE(KeptBackupListed(dir.path(), first));

  std::filesystem::remove(folder.loader.string() + ".hang");
  ASSERT_NO_FATAL_FAILURE(RunKeptPartitionChild(dir.path(), "MODFLASH_UNTICKED_AFTER_KEPT", code));
  EXPECT_EQ(0u, code);
  const std::string told =
      "[Restore NV] : NV partition fsg not restored! A run with Erase all on this module writes it back. Its backup: " +
      first;
  const std::string shown = ReadText(dir.path() / "window_log.txt");
  EXPECT_NE(std::string::npos, ('\n' + shown).find('\n' + told + '\n')) << shown;
  const std::string note = "NV backups that may be this module's wait to be written back: see the log.";
  ExpectNoteShownWhole(ReadWindowEnd(dir.path()), "Update Succeed! Please Reboot The Device!", note);
}

// The last lines of a text, as many as asked for (fewer when it has fewer).
std::vector<std::string> LastLines(const std::string &text, size_t count)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())));
  return lines;
}

// An erase-all run on a module whose fsg reads erased, while two earlier runs' fsg backups wait
// (as the last release listed them, no serial number read): each would be this module's, which
// of them cannot be told, and the run stops before its erase. The log view ends with the stop,
// each backup named and what to do, after the backups that wait; the status line says why the run
// stopped, and the status band and the result window give what to do under it, each whole.
TEST(WindowModeTest, AnEraseAllRunThatCannotTellWhichEarlierBackupIsItsStops)
{
  if (const char *childDir = std::getenv("MODFLASH_TWO_KEPT_FIT")) {
    RunAfterAPartitionWasKept(childDir);
    return;
  }
  ScratchDir dir;
  const KeptPartitionFolder folder(dir.path());
  ASSERT_TRUE(folder.devices.complete());
  std::filesystem::remove(folder.loader.string() + ".hang");
  WriteBytes(folder.loader.string() + ".flash/fsg", std::string(4096, '\xFF'));
  std::filesystem::create_directories(dir.path() / "FBAK");
  std::vector<std::string> kept;
  std::string list;
  for (const char *name : {"fsg_one.bin", "fsg_two.bin"}) {
    std::string bytes = FsgBytes();  // each run's own, as big as the partition
    bytes.replace(0, strlen(name), name);
    WriteBytes(dir.path() / "FBAK" / name, bytes);
    kept.push_back(mfplat::WideToAnsi(ToolPath(dir.path() / "FBAK" / name)));
    list += "partition\tfsg\t\t" + kept.back() + "\r\n";
  }
  WriteBytes(dir.path() / "RestorePending.txt", list);

  DWORD code = 0;
  ASSERT_NO_FATAL_FAILURE(RunKeptPartitionChild(dir.path(), "MODFLASH_TWO_KEPT_FIT", code));
  EXPECT_EQ(0u, code);
  const std::vector<std::string> told = {
      "[Restore NV] : NV backups of more than one earlier run may be this module's and which of them is cannot be "
      "told, update stopped before the erase! Nothing on the module was erased.",
      "[Restore NV] : Kept by the run of an earlier release, no serial number read: NV partition fsg, " + kept[0],
      "[Restore NV] : Kept by the run of an earlier release, no serial number read: NV partition fsg, " + kept[1],
      "[Restore NV] : Move the backup files above that are not this module's into another folder (an NV items "
      "backup with the .idx file beside it) and start again. Move them back before you flash the module they came "
      "from.",
  };
  const std::string shown = ReadText(dir.path() / "window_log.txt");
  EXPECT_EQ(told, LastLines(shown, told.size())) << shown;
  ExpectNoteShownWhole(ReadWindowEnd(dir.path()), "Stopped Before Erase! 2+ Modules' NV Match!",
                       "Move the NV backups not this module's aside and start again: see the log.");
}

}  // namespace
}  // namespace mftest
