/*
 * Paints a control tree on a device context and finds the control under a point. PaintTree starts
 * GDI+, wraps the DC in a GdiDevice and lets PaintControl walk the tree depth-first, clipping each
 * control to the part of its parent's client area that is still visible. GdiDevice caches one GDI
 * font per font id for the length of one paint, while pictures are cached per file in a
 * process-wide map that also remembers failed loads. Each control gets its background colour and
 * picture, then a pass for its kind, then its status image, text and border, and finally its
 * children. ControlAt walks the tree the same way for hit testing, and CGdiTextMeasure sizes text
 * with the fonts CreateKitFont makes.
 */
#include "ui_gdi_paint.h"

#include <map>
#include <memory>
#include <mutex>

#include "ui_attr.h"
#include "ui_container.h"
#include "ui_controls.h"
#include "ui_list.h"

// GDI+ after our headers: it needs min/max, which NOMINMAX took away, and the COM types that
// the lean Windows headers leave out.
#include <objidl.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace ui {

namespace {

// Fill of a progress bar's done part when no foreimage loads and forecolor parses to 0.
const uint32_t kDefaultProgressColor = 0xFF3C8CE6;
// Shared by selected list rows and by chosen options that have no selectedimage that loads.
const uint32_t kSelectedRowColor = 0xFFCCE4F7;
// Only drawn as the one-pixel frame around a chosen option that has no picture of its own.
const uint32_t kSelectedBorderColor = 0xFF2B5078;

// Pictures are loaded once per path and kept for the life of the process.
std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> &Pictures()
{
  // Keyed by the file part only, so two attributes naming the same file with different dest parts
  // share one bitmap. Entries are never erased; a null entry stands for a file that did not load.
  static std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> pictures;
  return pictures;
}

// "file='a.png' dest='...'" or a bare file name: the file part.
std::wstring PictureFile(const CDuiString &image)
{
  std::wstring s = image.c_str();
  size_t at = s.find(L"file='");
  if (at == std::wstring::npos)
    return s;
  // 6 is the length of the file=' prefix. An unclosed quote takes the rest of the string, so
  // file='a.png gives a.png.
  size_t start = at + 6, end = s.find(L'\'', start);
  return s.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// Returns the cached bitmap or null. The pointer stays valid for the process, since the cache
// keeps its entries. An empty file part gives null without touching the cache.
Gdiplus::Bitmap *LoadPicture(const CDuiString &image)
{
  std::wstring file = PictureFile(image);
  if (file.empty())
    return nullptr;
  auto &cache = Pictures();
  auto it = cache.find(file);
  if (it != cache.end())
    return it->second.get();
  std::unique_ptr<Gdiplus::Bitmap> bmp;
  // Relative to the resource path, then to its skin folder.
  for (const wchar_t *folder : {L"", L"skin\\"}) {
    std::wstring path = std::wstring(CPaintManagerUI::GetResourcePath().c_str()) + folder + file;
    // FromFile can return an object in an error state rather than null, so both the pointer and
    // GetLastStatus are checked before the loop stops.
    bmp.reset(Gdiplus::Bitmap::FromFile(path.c_str()));
    if (bmp && bmp->GetLastStatus() == Gdiplus::Ok)
      break;
    bmp.reset();
  }
  // Taken before the move so the caller still gets the pointer; null when neither folder gave a
  // usable picture.
  Gdiplus::Bitmap *raw = bmp.get();
  cache[file] = std::move(bmp);  // a missing picture is remembered as missing
  return raw;
}

// An IRenderDevice over one HDC for a single PaintTree call. The fonts it creates belong to it and
// are deleted in its destructor, so a font handle from it is only good until the paint ends.
class GdiDevice : public IRenderDevice {
 public:
  GdiDevice(HDC dc, CPaintManagerUI *manager) : dc_(dc), manager_(manager) {}
  ~GdiDevice() override
  {
    for (auto &f : fonts_)
      DeleteObject(f.second);
  }

  // A control's text colour, where 0 stands for the manager's default.
  uint32_t TextColor(uint32_t color) const { return color ? color : manager_->GetDefaultFontColor(); }

  // Selects the font of the id, draws transparent text and puts the old font back, leaving the DC
  // as it was. DT_NOPREFIX is always added, so an ampersand shows as itself instead of underlining
  // the next character.
  void DrawText(const KRect &rc, const CDuiString &text, uint32_t color, int font, unsigned style) override
  {
    if (text.IsEmpty() || rc.IsEmpty())
      return;
    HGDIOBJ old = SelectObject(dc_, Font(font));
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, ToColorRef(TextColor(color)));
    RECT r = ToRect(rc);
    ::DrawTextW(dc_, text.c_str(), text.GetLength(), &r, style | DT_NOPREFIX);
    SelectObject(dc_, old);
  }

  // False when the attribute names no file, the file did not load, or rc is empty; callers use
  // false to fall back to another picture or a fill. The picture is stretched to fill rc.
  bool DrawImage(const KRect &rc, const CDuiString &image) override
  {
    Gdiplus::Bitmap *bmp = LoadPicture(image);
    if (!bmp || rc.IsEmpty())
      return false;
    Gdiplus::Graphics g(dc_);
    g.DrawImage(bmp, rc.left, rc.top, rc.GetWidth(), rc.GetHeight());
    return true;
  }

  void Fill(const KRect &rc, uint32_t color)
  {
    // Alpha 0 means no colour, so a control whose colour is unset (0) paints nothing. Any other
    // alpha fills opaquely, because ToColorRef drops the alpha byte.
    if ((color >> 24) == 0 || rc.IsEmpty())
      return;
    HBRUSH brush = CreateSolidBrush(ToColorRef(color));
    RECT r = ToRect(rc);
    FillRect(dc_, &r, brush);
    DeleteObject(brush);
  }

  // Four strips inside rc, each as thick as the matching side of widths. A side of width 0 gives
  // an empty strip, which Fill skips. The corners are filled twice with the same colour.
  void Border(const KRect &rc, const KRect &widths, uint32_t color)
  {
    if ((color >> 24) == 0)
      return;
    Fill(KRect{rc.left, rc.top, rc.left + widths.left, rc.bottom}, color);
    Fill(KRect{rc.left, rc.top, rc.right, rc.top + widths.top}, color);
    Fill(KRect{rc.right - widths.right, rc.top, rc.right, rc.bottom}, color);
    Fill(KRect{rc.left, rc.bottom - widths.bottom, rc.right, rc.bottom}, color);
  }

  HDC dc() const { return dc_; }

 private:
  // Ids with no font info, such as the -1 that list rows and combos pass, get the manager's
  // default font info. The font is cached under the id that was asked for.
  HFONT Font(int id)
  {
    auto it = fonts_.find(id);
    if (it != fonts_.end())
      return it->second;
    const TFontInfo *info = manager_->GetFontInfo(id);
    HFONT f = CreateKitFont(info ? *info : manager_->GetDefaultFontInfo());
    fonts_[id] = f;
    return f;
  }

  HDC dc_;
  CPaintManagerUI *manager_;
  std::map<int, HFONT> fonts_;
};

// The picture of a button's state: pushed, hot, disabled or normal, with an option's selected one.
void PaintButtonPictures(GdiDevice &dev, CButtonUI *button)
{
  const KRect &rc = button->GetPos();
  unsigned state = button->GetButtonState();
  // Disabled wins over pushed, and pushed over hot: a button that is both pushed and hot shows
  // pushedimage.
  const wchar_t *name = !button->IsEnabled()            ? L"disabledimage"
                        : (state & UISTATE_PUSHED) != 0 ? L"pushedimage"
                        : (state & UISTATE_HOT) != 0    ? L"hotimage"
                                                        : L"normalimage";
  // A state picture that is unset or does not load falls back to normalimage.
  if (!dev.DrawImage(rc, button->GetKeptAttribute(name)))
    dev.DrawImage(rc, button->GetKeptAttribute(L"normalimage"));
  auto *option = dynamic_cast<COptionUI *>(button);
  // The selected picture is drawn over the state picture. The tinted box is used only when
  // selectedimage does not draw.
  if (option && option->IsSelected() && !dev.DrawImage(rc, option->GetKeptAttribute(L"selectedimage"))) {
    // A chosen option without pictures of its own: a tinted box.
    dev.Fill(rc, kSelectedRowColor);
    dev.Border(rc, KRect{1, 1, 1, 1}, kSelectedBorderColor);
  }
}

// An option that has no pictures: its mark is drawn here (kOptionMarkLeft and the rest).
COptionUI *MarkedOption(CControlUI *control)
{
  // Null for anything that is not an option, and for an option that has any of the five state
  // pictures set. PaintControl tests this first and also uses it to skip the control's own text
  // paint.
  auto *option = dynamic_cast<COptionUI *>(control);
  if (!option)
    return nullptr;
  for (const wchar_t *name : {L"normalimage", L"hotimage", L"pushedimage", L"selectedimage", L"disabledimage"})
    if (!option->GetKeptAttribute(name).IsEmpty())
      return nullptr;
  return option;
}

void PaintOptionWithMark(GdiDevice &dev, COptionUI *option)
{
  const KRect &rc = option->GetPos();
  // Colour 0 (unset) falls back to the manager's default, so the mark and the text share one
  // colour.
  const uint32_t color =
      dev.TextColor(option->IsEnabled() ? option->GetTextColor() : option->GetDisabledTextColor());
  // top centres the mark vertically: for rc.top 10, rc.bottom 30 and size 13, top is (40 - 13) / 2
  // = 13.
  const int left = rc.left + kOptionMarkLeft, top = (rc.top + rc.bottom - kOptionMarkSize) / 2;
  // An option with a group is drawn as a circle; any other option is drawn as a box.
  const bool radio = !option->GetGroup().IsEmpty();
  HDC dc = dev.dc();
  HPEN pen = CreatePen(PS_SOLID, 1, ToColorRef(color));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The null brush leaves the inside of the outline unfilled. The old pen and brush are kept so
  // the DC is restored before the new objects are deleted.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (radio)
    Ellipse(dc, left, top, left + kOptionMarkSize, top + kOptionMarkSize);
  else
    Rectangle(dc, left, top, left + kOptionMarkSize, top + kOptionMarkSize);
  if (option->IsSelected() && radio) {
    HBRUSH dot = CreateSolidBrush(ToColorRef(color));
    SelectObject(dc, dot);
    // Inset 3 pixels on each side, so a 13-pixel mark holds a 7-pixel dot.
    Ellipse(dc, left + 3, top + 3, left + kOptionMarkSize - 3, top + kOptionMarkSize - 3);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    DeleteObject(dot);
  } else if (option->IsSelected()) {
    HPEN tick = CreatePen(PS_SOLID, 2, ToColorRef(color));
    SelectObject(dc, tick);
    // Three points relative to the mark's corner, drawn with a 2-pixel pen, make the tick.
    POINT points[] = {{left + 3, top + 6}, {left + 5, top + 9}, {left + 10, top + 3}};
    Polyline(dc, points, 3);
    // The outline pen goes back in before tick is deleted, because GDI objects are not deleted
    // while selected into a DC.
    SelectObject(dc, pen);
    DeleteObject(tick);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);

  const KRect &pad = option->GetTextPadding();
  // The text starts kOptionTextLeft plus the left padding from the option's left edge, to the
  // right of the mark.
  dev.DrawText(KRect{rc.left + kOptionTextLeft + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom},
               option->GetText(), color, option->GetFont(), option->GetTextStyle());
}

// The log view: the last lines that fit, wrapped at the width.
void PaintLog(GdiDevice &dev, CPaintManagerUI *manager, CControlUI *log)
{
  KRect rc = log->GetPos();
  CDuiString text = log->GetText();
  if (text.IsEmpty())
    return;
  // The log uses its own default font, not the device's cache, and deletes it at the end.
  HFONT font = CreateKitFont(manager->GetDefaultFontInfo());
  HGDIOBJ old = SelectObject(dev.dc(), font);
  // A zero-height rectangle with DT_CALCRECT only measures: DrawTextW grows need.bottom to the
  // height the wrapped text takes at this width.
  RECT need{rc.left + 4, rc.top, rc.right - 4, rc.top};
  ::DrawTextW(dev.dc(), text.c_str(), text.GetLength(), &need, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  RECT r{rc.left + 4, rc.top + 2, rc.right - 4, rc.bottom - 2};
  // For example, text 300 pixels tall in a 200-pixel box gives over = 100. r.top moves up by 100,
  // so the last line ends at the bottom and the clip region from PaintControl hides the lines
  // above.
  int over = (need.bottom - need.top) - (r.bottom - r.top);
  if (over > 0)
    r.top -= over;  // the end stays in view; the clip cuts the top
  SetBkMode(dev.dc(), TRANSPARENT);
  SetTextColor(dev.dc(), ToColorRef(manager->GetDefaultFontColor()));
  ::DrawTextW(dev.dc(), text.c_str(), text.GetLength(), &r, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dev.dc(), old);
  DeleteObject(font);
}

void PaintControl(GdiDevice &dev, CPaintManagerUI *manager, CControlUI *control, const KRect &clip)
{
  // An invisible control hides its whole subtree.
  if (!control || !control->IsVisible())
    return;
  const KRect &rc = control->GetPos();
  KRect visible = rc.Intersect(clip);
  if (visible.IsEmpty())
    return;
  // The clip is the control's part of its parent's visible area, so nothing painted here spills
  // outside it.
  HRGN region = CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom);
  SelectClipRgn(dev.dc(), region);

  // Colour first, then the picture over it, so the colour shows through the clear parts of the
  // picture.
  dev.Fill(rc, control->GetBkColor());
  dev.DrawImage(rc, control->GetKeptAttribute(L"bkimage"));
  if (auto *progress = dynamic_cast<CProgressUI *>(control)) {
    int range = progress->GetMaxValue() - progress->GetMinValue();
    if (range > 0) {
      KRect done = rc;
      // For example, width 200, min 0, max 50 and value 10 give right = left + 200 * 10 / 50 =
      // left + 40. Multiplying before dividing keeps integer precision.
      done.right = rc.left + rc.GetWidth() * (progress->GetValue() - progress->GetMinValue()) / range;
      // A forecolor that parses to 0 gives the default fill below.
      uint32_t fore = ParseColor(progress->GetKeptAttribute(L"forecolor").c_str());
      if (!dev.DrawImage(done, progress->GetKeptAttribute(L"foreimage")))
        dev.Fill(done, fore ? fore : kDefaultProgressColor);
    }
  } else if (COptionUI *option = MarkedOption(control)) {
    PaintOptionWithMark(dev, option);
  } else if (auto *button = dynamic_cast<CButtonUI *>(control)) {
    PaintButtonPictures(dev, button);
  } else if (auto *row = dynamic_cast<CListLabelElementUI *>(control)) {
    if (row->IsSelected())
      dev.Fill(rc, kSelectedRowColor);
    // Colour 0 and font -1 give the manager's default colour and default font.
    dev.DrawText(KRect{rc.left + 4, rc.top, rc.right - 4, rc.bottom}, row->GetText(), 0, -1,
                 DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  } else if (dynamic_cast<CRichEditUI *>(control)) {
    PaintLog(dev, manager, control);
  } else if (dynamic_cast<CComboUI *>(control)) {
    dev.DrawText(KRect{rc.left + 4, rc.top, rc.right - 18, rc.bottom}, control->GetText(), 0, -1,
                 DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The arrow sits in the rightmost 14 pixels, and the text stops 18 pixels short of the edge so
    // it does not run under the arrow.
    dev.DrawText(KRect{rc.right - 16, rc.top, rc.right - 2, rc.bottom}, L"\x25BC", 0, -1,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  control->PaintStatusImage(dev);
  if (!MarkedOption(control))  // its text stands right of its mark
    control->PaintText(dev);
  // The border comes last, on top of everything the control drew.
  dev.Border(rc, control->GetBorderSize(), control->GetBorderColor());

  // A combo's rows live in its drop list, not on the window.
  auto *container = dynamic_cast<CContainerUI *>(control);
  if (container && !dynamic_cast<CComboUI *>(control)) {
    // Children are clipped to the client area within what is visible, and the loop stops as soon
    // as that is empty.
    KRect inner = container->GetClientPos().Intersect(visible);
    for (int i = 0; i < container->GetCount() && !inner.IsEmpty(); ++i)
      PaintControl(dev, manager, container->GetItemAt(i), inner);
  }
  // The clip is cleared before the region is deleted. Each child sets its own clip, so the parent
  // does not need its own clip restored after the loop.
  SelectClipRgn(dev.dc(), nullptr);
  DeleteObject(region);
}

}  // namespace

// call_once makes repeated calls from PaintTree cheap and safe across threads. The token is not
// kept, so GdiplusShutdown is never called.
void StartPictures()
{
  static std::once_flag once;
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);  // ended by the process's exit
  });
}

HFONT CreateKitFont(const TFontInfo &font)
{
  // An empty face name falls back to Tahoma. The negative height asks GDI for a character height
  // of iSize rather than a cell height.
  const wchar_t *face = font.sFontName.IsEmpty() ? L"Tahoma" : font.sFontName.c_str();
  return CreateFontW(-font.iSize, 0, 0, 0, font.bBold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// clip uses the same coordinates as the controls' positions. The device, and its fonts, last only
// for this call.
void PaintTree(HDC dc, CPaintManagerUI *manager, CControlUI *root, const RECT &clip)
{
  StartPictures();
  GdiDevice dev(dc, manager);
  PaintControl(dev, manager, root, FromRect(clip));
}

CControlUI *ControlAt(CControlUI *root, KPoint pt)
{
  // A control that does not contain pt hides its whole subtree from the test, even children that
  // reach outside it.
  if (!root || !root->IsVisible() || !root->GetPos().Contains(pt))
    return nullptr;
  auto *container = dynamic_cast<CContainerUI *>(root);
  // A combo's rows are never hit, since they are shown in a menu rather than on the window.
  if (container && !dynamic_cast<CComboUI *>(root) && container->GetClientPos().Contains(pt)) {
    // Later children lie on top of earlier ones.
    for (int i = container->GetCount() - 1; i >= 0; --i)
      if (CControlUI *hit = ControlAt(container->GetItemAt(i), pt))
        return hit;
  }
  // A control that takes no mouse input and has no hit child returns null. The parent's loop then
  // goes on to earlier siblings and, failing those, to the parent itself.
  return root->IsMouseEnabled() ? root : nullptr;
}

// Uses the screen DC and a fresh font on each call. DT_CALCRECT inside a 9999-pixel square returns
// the size the text would take, wrapping only at 9999 pixels when the style asks for word breaks.
KSize CGdiTextMeasure::Measure(const CDuiString &text, const TFontInfo &font, unsigned style)
{
  HDC dc = GetDC(nullptr);
  HFONT f = CreateKitFont(font);
  HGDIOBJ old = SelectObject(dc, f);
  RECT r{0, 0, 9999, 9999};
  ::DrawTextW(dc, text.c_str(), text.GetLength(), &r, style | DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(f);
  ReleaseDC(nullptr, dc);
  return KSize{r.right - r.left, r.bottom - r.top};
}

}  // namespace ui
