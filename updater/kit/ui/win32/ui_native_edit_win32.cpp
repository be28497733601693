/*
 * Creates native edit windows whose class superclasses a system class. CWin32EditHost registers
 * the class once per class name, records the system procedure in SuperProcs, and creates each
 * window with a Win32Edit as its creation parameter. Win32Edit::Proc hands messages to the sink
 * once CreateEdit has marked the edit ready, and the sink passes what it does not handle back to
 * the system procedure through DefaultProc. The window owns its Win32Edit: the object deletes
 * itself at WM_NCDESTROY and then tells the sink, unless creation failed. ReflectToChildEdit lets
 * a parent send command and colour messages back to such an edit.
 */
#include "ui_native_edit_win32.h"

#include <map>
#include <string>

namespace ui {

namespace {

// The system edit's own procedure, by the superclass registered over it.
std::map<std::wstring, WNDPROC> &SuperProcs()
{
  // Local to this file. CreateEdit fills it, and ReflectToChildEdit reads it to recognise edit
  // classes.
  static std::map<std::wstring, WNDPROC> procs;
  return procs;
}

class Win32Edit : public INativeEdit {
 public:
  Win32Edit(INativeEditSink *sink, WNDPROC super) : sink_(sink), super_(super) {}
  ~Win32Edit() override
  {
    if (font_)
      DeleteObject(font_);
    if (brush_)
      DeleteObject(brush_);
  }

  // Shared by every edit of every registered class; the object is found through the window's user
  // data.
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
  {
    auto *self = reinterpret_cast<Win32Edit *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // WM_NCCREATE is the first message that carries the create parameter. Any message that comes
    // before it finds no object and goes to DefWindowProcW.
    if (msg == WM_NCCREATE) {
      self = static_cast<Win32Edit *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self)
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
      // The system edit finishes its own teardown first. The user data is then cleared so no later
      // message finds the pointer that is about to be freed.
      LRESULT r = CallWindowProcW(self->super_, hwnd, msg, wParam, lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (!self->ready_)
        return r;  // creation failed: CreateEdit cleans up, the sink never had the edit
      // sink is copied out because self is deleted before OnFinalMessage is called.
      INativeEditSink *sink = self->sink_;
      delete self;
      sink->OnFinalMessage();
      return r;
    }
    // Until CreateEdit has handed the edit to its sink, the sink cannot call it back.
    if (!self->ready_)
      return CallWindowProcW(self->super_, hwnd, msg, wParam, lParam);
    return self->sink_->HandleMessage(msg, wParam, lParam);
  }

  intptr_t DefaultProc(unsigned msg, uintptr_t wParam, intptr_t lParam) override
  {
    return CallWindowProcW(super_, hwnd_, msg, wParam, lParam);
  }
  void PostMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override
  {
    PostMessageW(hwnd_, msg, wParam, lParam);
  }
  void Destroy() override { DestroyWindow(hwnd_); }
  void SetWindowText(const CDuiString &text) override { SetWindowTextW(hwnd_, text.c_str()); }
  CDuiString GetWindowText() const override
  {
    int n = GetWindowTextLengthW(hwnd_);
    // n + 1 leaves room for the terminator that GetWindowTextW writes. The string is then cut to
    // the count actually copied.
    std::wstring s(static_cast<size_t>(n) + 1, L'\0');
    s.resize(static_cast<size_t>(GetWindowTextW(hwnd_, &s[0], n + 1)));
    return CDuiString(s);
  }
  void SetSel(int start, int end) override { SendMessageW(hwnd_, EM_SETSEL, start, end); }
  void GetSel(int *start, int *end) const override
  {
    DWORD s = 0, e = 0;
    // EM_GETSEL writes the start and end offsets through the two pointers.
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    *start = static_cast<int>(s), *end = static_cast<int>(e);
  }
  void SetLimitText(unsigned chars) override { SendMessageW(hwnd_, EM_LIMITTEXT, chars, 0); }
  void SetPasswordChar(wchar_t c) override { SendMessageW(hwnd_, EM_SETPASSWORDCHAR, c, 0); }
  void SetReadOnly(bool on) override { SendMessageW(hwnd_, EM_SETREADONLY, on, 0); }
  void SetModify(bool on) override { SendMessageW(hwnd_, EM_SETMODIFY, on, 0); }
  void SetMargins(int left, int right) override
  {
    // MAKELPARAM puts left in the low word and right in the high word.
    SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(left, right));
  }
  void SetFontHeight(int metricHeight) override
  {
    // The old font is deleted only after the edit has taken the new one, so it is no longer in use
    // when it goes.
    HFONT f = CreateFontW(-metricHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    if (font_)
      DeleteObject(font_);
    font_ = f;
  }
  void Enable(bool on) override { EnableWindow(hwnd_, on); }
  unsigned GetStyle() const override { return static_cast<unsigned>(GetWindowLongPtrW(hwnd_, GWL_STYLE)); }
  void SetStyle(unsigned style) override { SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG>(style)); }
  void MoveTo(const KRect &rc, bool resize) override
  {
    SetWindowPos(hwnd_, nullptr, rc.left, rc.top, rc.GetWidth(), rc.GetHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE | (resize ? 0 : SWP_NOSIZE));
  }
  void ShowNoActivate() override { ShowWindow(hwnd_, SW_SHOWNOACTIVATE); }
  void TakeKeyboardFocus() override { ::SetFocus(hwnd_); }
  void InvalidateClient() override { InvalidateRect(hwnd_, nullptr, FALSE); }
  // Answers a colour message: the returned brush paints the edit's background. The brush is made
  // from the first brushRef and kept, so later calls get that same brush whatever brushRef they
  // pass.
  intptr_t UseColors(uintptr_t dc, uint32_t textRef, uint32_t brushRef) override
  {
    HDC hdc = reinterpret_cast<HDC>(dc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, textRef);
    if (!brush_)
      brush_ = CreateSolidBrush(brushRef);
    return reinterpret_cast<intptr_t>(brush_);
  }

  // Public so that Proc and CreateEdit can set them.
  HWND hwnd_ = nullptr;
  // False until CreateEdit returns the edit; until then Proc bypasses the sink.
  bool ready_ = false;

 private:
  INativeEditSink *sink_;
  WNDPROC super_;
  HFONT font_ = nullptr;
  HBRUSH brush_ = nullptr;
};

}  // namespace

CWin32EditHost::CWin32EditHost(HWND parent, const wchar_t *className, const wchar_t *superClassName)
    : m_hParent(parent), m_className(className), m_superClassName(superClassName)
{
}

// Null when the super class cannot be found, the class cannot be registered, or the window cannot
// be created.
INativeEdit *CWin32EditHost::CreateEdit(INativeEditSink *sink, unsigned style, const KRect &rc)
{
  HINSTANCE instance = GetModuleHandleW(nullptr);
  auto &procs = SuperProcs();
  auto it = procs.find(m_className);
  if (it == procs.end()) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // A null instance finds system classes. The copy keeps the system class's styles and extra
    // bytes, and gets Proc and this module in their place.
    if (!GetClassInfoExW(nullptr, m_superClassName, &wc))
      return nullptr;
    WNDPROC super = wc.lpfnWndProc;
    wc.lpfnWndProc = &Win32Edit::Proc;
    wc.hInstance = instance;
    wc.lpszClassName = m_className;
    if (!RegisterClassExW(&wc))
      return nullptr;
    // Recorded only after registration succeeds, so a failed attempt is tried again on the next
    // call.
    it = procs.emplace(m_className, super).first;
  }
  auto *edit = new Win32Edit(sink, it->second);
  // The edit travels as the create parameter and is picked up by Proc at WM_NCCREATE.
  HWND hwnd = CreateWindowExW(0, m_className, L"", style, rc.left, rc.top, rc.GetWidth(), rc.GetHeight(), m_hParent,
                              nullptr, instance, edit);
  if (!hwnd) {
    // Proc left deletion to this path because ready_ was still false.
    delete edit;
    return nullptr;
  }
  // From here on, messages reach the sink.
  edit->ready_ = true;
  return edit;
}

bool ReflectToChildEdit(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  HWND child = nullptr;
  // A command from a control carries its window in lParam; menu and accelerator commands have
  // lParam 0 and are left alone.
  if (msg == WM_COMMAND && lParam)
    child = reinterpret_cast<HWND>(lParam);
  else if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC)
    child = reinterpret_cast<HWND>(lParam);
  // Nothing can be reflected before the default edit class has been registered.
  if (!child || !SuperProcs().count(L"KXE_CEditWnd"))
    return false;
  wchar_t cls[64] = {};
  // Only windows whose class was registered here get the message back.
  GetClassNameW(child, cls, 64);
  if (!SuperProcs().count(cls))
    return false;
  *result = SendMessageW(child, 0x2000 + msg, wParam, lParam);  // the kit's reflection: 0x2000 above
  return true;
}

}  // namespace ui
