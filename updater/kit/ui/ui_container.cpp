/*
 * Provides scroll bars, the generic container and the horizontal and vertical linear layouts. A
 * container owns its children when auto-destroy is set and passes its manager and visibility down
 * to them. Its base SetPos gives every visible child the whole client area. LayoutLinear measures
 * the children along one axis, shares the leftover length among children with no length of their
 * own, and places them with alignment and scroll offsets. It then reports the needed size to
 * ProcessScrollBar, which may show or hide bars and lay out again. The vertical layout also lets a
 * separator at one edge be dragged to change its height.
 */
#include "ui_container.h"

#include <algorithm>

#include "ui_attr.h"
#include "ui_manager.h"

// The bar's thickness across its own direction is fixed at 16.
CScrollBarUI::CScrollBarUI(bool horizontal) : m_bHorizontal(horizontal)
{
  if (horizontal)
    m_cxyFixed.cy = 16;
  else
    m_cxyFixed.cx = 16;
}

void CScrollBarUI::SetScrollRange(int range)
{
  // A negative range becomes 0, and the position is clamped again to the new range: range 50 with
  // position 70 leaves position 50.
  m_nRange = std::max(0, range);
  SetScrollPos(m_nScrollPos);
}

void CScrollBarUI::SetScrollPos(int pos) { m_nScrollPos = std::min(std::max(0, pos), m_nRange); }

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI()
{
  if (m_bAutoDestroy)
    for (CControlUI *c : m_items)
      delete c;
}

CControlUI *CContainerUI::GetInterface(const wchar_t *name)
{
  if (ui::EqualsNoCase(name, L"Container") || ui::EqualsNoCase(name, L"IContainer"))
    return this;
  return CControlUI::GetInterface(name);
}

CControlUI *CContainerUI::GetItemAt(int index) const
{
  return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI *control) const
{
  auto it = std::find(m_items.begin(), m_items.end(), control);
  return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::Add(CControlUI *control) { return AddAt(control, GetCount()); }

// index may equal the count, which appends. On false the caller still owns control.
bool CContainerUI::AddAt(CControlUI *control, int index)
{
  if (!control || index < 0 || index > GetCount())
    return false;
  // The child gets this container as its parent before it is inserted, and is initialised through
  // the manager when there is one. A hidden container marks the new child as internally hidden.
  if (m_pManager)
    m_pManager->InitControls(control, this);
  else
    control->SetManager(nullptr, this, false);
  if (IsVisible())
    NeedUpdate();
  else
    control->SetInternVisible(false);
  m_items.insert(m_items.begin() + index, control);
  return true;
}

bool CContainerUI::Remove(CControlUI *control)
{
  int i = GetItemIndex(control);
  if (i < 0)
    return false;
  // The control is taken out of the list before it is deleted. A control that is not a child
  // returns false and is neither removed nor deleted.
  m_items.erase(m_items.begin() + i);
  if (m_bAutoDestroy)
    delete control;
  NeedUpdate();
  return true;
}

void CContainerUI::RemoveAll()
{
  // The list is emptied before any child is deleted, so the container never lists a deleted
  // pointer while the destructors run.
  std::vector<CControlUI *> items;
  items.swap(m_items);
  if (m_bAutoDestroy)
    for (CControlUI *c : items)
      delete c;
  NeedUpdate();
}

void CContainerUI::EnableScrollBar(bool vertical, bool horizontal)
{
  // An existing bar is kept along with its position; only a false flag destroys one.
  if (vertical && !m_pVerticalScrollBar) {
    m_pVerticalScrollBar = std::make_unique<CScrollBarUI>(false);
    m_pVerticalScrollBar->SetManager(m_pManager, this, false);
  } else if (!vertical) {
    m_pVerticalScrollBar.reset();
  }
  if (horizontal && !m_pHorizontalScrollBar) {
    m_pHorizontalScrollBar = std::make_unique<CScrollBarUI>(true);
    m_pHorizontalScrollBar->SetManager(m_pManager, this, false);
  } else if (!horizontal) {
    m_pHorizontalScrollBar.reset();
  }
  NeedUpdate();
}

void CContainerUI::ProcessScrollBar(KRect rc, int cxRequired, int cyRequired)
{
  m_szNeeded = KSize{cxRequired, cyRequired};
  // A bar shows only while there is something to scroll; when one appears or goes, the children
  // are laid out once more in the space that is left.
  bool changed = false;
  auto update = [&](CScrollBarUI *bar, int range) {
    if (!bar)
      return;
    bool show = range > 0;
    // The layout adds a shown bar's range to the space along it, so a new range is a change too.
    if (bar->IsVisible() != show || (show && bar->GetScrollRange() != range))
      changed = true;
    bar->SetScrollRange(range);
    bar->SetVisible(show);
  };
  // The range is what the content needs beyond the space given. Example: a 200 px high area with
  // 260 needed shows the vertical bar with range 60, while 180 needed hides it.
  update(m_pVerticalScrollBar.get(), cyRequired - rc.GetHeight());
  update(m_pHorizontalScrollBar.get(), cxRequired - rc.GetWidth());
  // The relayout runs SetPos on the same rectangle, which comes back here. The depth counter
  // allows at most two nested rounds, so bars that keep flipping stop after that.
  if (changed && m_nRelayouts < 2) {
    ++m_nRelayouts;
    SetPos(m_rcItem, false);
    --m_nRelayouts;
  }
}

void CContainerUI::SetFloatPos(int index)
{
  CControlUI *c = GetItemAt(index);
  if (!c)
    return;
  KSize xy = c->GetFixedXY();
  // A floating child sits at its fixed offset from the container's outer top-left, ignoring the
  // inset, with its fixed size. Example: offset 10,20 in a container at 100,50 with size 80x30
  // gives {110,70,190,100}.
  KRect rc{m_rcItem.left + xy.cx, m_rcItem.top + xy.cy, 0, 0};
  rc.right = rc.left + c->GetFixedWidth();
  rc.bottom = rc.top + c->GetFixedHeight();
  c->SetPos(rc, false);
}

CControlUI *CContainerUI::FindSubControl(const wchar_t *name)
{
  if (!name || !*name)
    return nullptr;  // an empty name matches no control
  // Children are searched in order, and the first match in any subtree wins; the container's own
  // name is not tested here.
  for (CControlUI *c : m_items)
    if (CControlUI *found = CPaintManagerUI::FindSubControlByName(c, name))
      return found;
  return nullptr;
}

void CContainerUI::SetManager(CPaintManagerUI *manager, CControlUI *parent, bool init)
{
  // Children and bars get the manager before the container itself, and bars are never initialised.
  for (CControlUI *c : m_items)
    c->SetManager(manager, this, init);
  if (m_pVerticalScrollBar)
    m_pVerticalScrollBar->SetManager(manager, this, false);
  if (m_pHorizontalScrollBar)
    m_pHorizontalScrollBar->SetManager(manager, this, false);
  CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::SetVisible(bool visible)
{
  // When visibility does not change, nothing is passed on to the children.
  if (m_bVisible == visible)
    return;
  CControlUI::SetVisible(visible);
  for (CControlUI *c : m_items)
    c->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible)
{
  CControlUI::SetInternVisible(visible);
  for (CControlUI *c : m_items)
    c->SetInternVisible(IsVisible());
}

KRect CContainerUI::GetClientPos() const
{
  KRect rc = m_rcItem;
  rc.left += m_rcInset.left, rc.top += m_rcInset.top;
  rc.right -= m_rcInset.right, rc.bottom -= m_rcInset.bottom;
  // Shown bars take their fixed thickness off the right or bottom edge. The inset is used here as
  // stored, without DPI scaling.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible())
    rc.right -= m_pVerticalScrollBar->GetFixedWidth();
  if (m_pHorizontalScrollBar && m_pHorizontalScrollBar->IsVisible())
    rc.bottom -= m_pHorizontalScrollBar->GetFixedHeight();
  return rc;
}

void CContainerUI::SetPos(KRect rc, bool needInvalidate)
{
  CControlUI::SetPos(rc, needInvalidate);
  // Every visible child gets the same full client rectangle, so children overlap unless a derived
  // layout places them.
  for (CControlUI *c : m_items)
    if (c->IsVisible())
      c->SetPos(GetClientPos(), false);
}

void CContainerUI::Move(KSize offset, bool needInvalidate)
{
  CControlUI::Move(offset, needInvalidate);
  for (CControlUI *c : m_items)
    c->Move(offset, false);
}

void CContainerUI::DoEvent(TEventUI &event)
{
  CScrollBarUI *bar = m_pVerticalScrollBar.get();
  if (event.Type == UIEVENT_SCROLLWHEEL && bar && bar->IsVisible() && bar->IsEnabled()) {
    // wParam 0: the wheel turned away from the user.
    int step = event.wParam == 0 ? -bar->GetLineSize() : bar->GetLineSize();
    // The position is clamped to the bar's range, and the event goes no further.
    bar->SetScrollPos(bar->GetScrollPos() + step);
    NeedUpdate();
    return;
  }
  CControlUI::DoEvent(event);
}

void CContainerUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  using ui::EqualsNoCase;
  // Unknown alignment words fall back to left and top. Turning one scroll bar on or off keeps the
  // other as it is.
  if (EqualsNoCase(name, L"inset"))
    SetInset(ui::ParseRect(value));
  else if (EqualsNoCase(name, L"childpadding"))
    SetChildPadding(ui::ParseInt(value));
  else if (EqualsNoCase(name, L"childalign"))
    SetChildAlign(EqualsNoCase(value, L"center") ? DT_CENTER : EqualsNoCase(value, L"right") ? DT_RIGHT : DT_LEFT);
  else if (EqualsNoCase(name, L"childvalign"))
    SetChildVAlign(EqualsNoCase(value, L"vcenter") ? DT_VCENTER : EqualsNoCase(value, L"bottom") ? DT_BOTTOM : DT_TOP);
  else if (EqualsNoCase(name, L"vscrollbar"))
    EnableScrollBar(ui::ParseBool(value), GetHorizontalScrollBar() != nullptr);
  else if (EqualsNoCase(name, L"hscrollbar"))
    EnableScrollBar(GetVerticalScrollBar() != nullptr, ui::ParseBool(value));
  else
    CControlUI::SetAttribute(name, value);
}

namespace {

// One axis of a rectangle or size: 0 the x axis, 1 the y axis.
int &Lo(KRect &r, int axis) { return axis == 0 ? r.left : r.top; }
int &Hi(KRect &r, int axis) { return axis == 0 ? r.right : r.bottom; }
int &Of(KSize &s, int axis) { return axis == 0 ? s.cx : s.cy; }
int Fixed(const CControlUI *c, int axis) { return axis == 0 ? c->GetFixedWidth() : c->GetFixedHeight(); }
int Min(const CControlUI *c, int axis) { return axis == 0 ? c->GetMinWidth() : c->GetMinHeight(); }
int Max(const CControlUI *c, int axis) { return axis == 0 ? c->GetMaxWidth() : c->GetMaxHeight(); }
// A fixed size, when set, acts as the child's limit; otherwise its maximum does.
int Limit(const CControlUI *c, int axis) { return Fixed(c, axis) > 0 ? Fixed(c, axis) : Max(c, axis); }
// The minimum is applied first, so a maximum below the minimum wins.
int Clamp(const CControlUI *c, int axis, int v) { return std::min(std::max(v, Min(c, axis)), Max(c, axis)); }
bool Shown(const CScrollBarUI *bar) { return bar && bar->IsVisible(); }

}  // namespace

// Lays out the visible, non-floating children one after another along the line axis a and sizes
// and aligns them across axis b. Floating children are placed by SetFloatPos in the same pass.
void LayoutLinear(CContainerUI *box, bool horizontal, bool alignLine)
{
  const int a = horizontal ? 0 : 1, b = 1 - a;  // the line's axis and the cross axis
  KRect rc = box->GetPos();
  KRect inset = box->GetInset();
  // The inset is scaled to the manager's DPI; with no manager it is used as is.
  if (box->GetManager())
    box->GetManager()->GetDPIObj()->Scale(&inset);
  rc.left += inset.left, rc.top += inset.top, rc.right -= inset.right, rc.bottom -= inset.bottom;
  CScrollBarUI *vbar = box->GetVerticalScrollBar(), *hbar = box->GetHorizontalScrollBar();
  if (Shown(vbar))
    rc.right -= vbar->GetFixedWidth();
  if (Shown(hbar))
    rc.bottom -= hbar->GetFixedHeight();
  // An empty container reports no needed size, which hides both bars.
  if (box->GetCount() == 0) {
    box->ProcessScrollBar(rc, 0, 0);
    return;
  }
  CScrollBarUI *lineBar = horizontal ? hbar : vbar, *crossBar = horizontal ? vbar : hbar;
  KSize avail{rc.GetWidth(), rc.GetHeight()};
  // With a cross bar shown, the cross space grows by the bar's range, so children are laid out at
  // the full scrolled extent and then shifted by the bar's position.
  if (Shown(crossBar))
    Of(avail, b) += crossBar->GetScrollRange();
  const int gap = box->GetChildPadding();

  // Measuring.
  int fixedLen = 0, stretchCount = 0, placedCount = 0;
  KSize needed;
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI *c = box->GetItemAt(i);
    if (!c->IsVisible() || c->IsFloat())
      continue;
    KRect pad = c->GetPadding();
    KSize cell = avail;
    Of(cell, b) -= Lo(pad, b) + Hi(pad, b);
    Of(cell, a) = std::min(Of(cell, a), Limit(c, a));
    Of(cell, b) = std::min(Of(cell, b), Limit(c, b));
    // A child whose estimate has no length along the line stretches. Any other length is clamped
    // to the child's minimum and maximum.
    KSize sz = c->EstimateSize(cell);
    if (Of(sz, a) == 0)
      ++stretchCount;
    else
      Of(sz, a) = Clamp(c, a, Of(sz, a));
    fixedLen += Of(sz, a) + Lo(pad, a) + Hi(pad, a);
    int cross = Clamp(c, b, std::max(Of(sz, b), 0));
    Of(needed, b) = std::max(Of(needed, b), cross + Lo(pad, b) + Hi(pad, b));
    ++placedCount;
  }
  // Gaps go only between placed children: three placed children with child padding 5 add 10.
  fixedLen += (placedCount - 1) * gap;
  // The length left over is split evenly among the stretching children, and extra holds the pixels
  // the division drops. Example: 300 available, 100 fixed and three stretching children give share
  // 66 and extra 2.
  int share = stretchCount > 0 ? std::max(0, (Of(avail, a) - fixedLen) / stretchCount) : 0;
  int extra = (Of(avail, a) - fixedLen) - share * stretchCount;

  // Placing.
  int pos = Lo(rc, a);
  if (Shown(lineBar))
    pos -= lineBar->GetScrollPos();
  // Alignment along the line applies only when no child stretches and there is space to spare.
  // With 300 available and 100 used, centring starts the children 100 further in.
  if (alignLine && stretchCount == 0 && fixedLen < Of(avail, a)) {
    unsigned align = horizontal ? box->GetChildAlign() : box->GetChildVAlign();
    unsigned centre = horizontal ? DT_CENTER : DT_VCENTER, end = horizontal ? DT_RIGHT : DT_BOTTOM;
    if (align & centre)
      pos += (Of(avail, a) - fixedLen) / 2;
    else if (align & end)
      pos += Of(avail, a) - fixedLen;
  }
  const unsigned crossAlign = horizontal ? box->GetChildVAlign() : box->GetChildAlign();
  const bool centred = crossAlign & (horizontal ? DT_VCENTER : DT_CENTER);
  // Centring wins when both the centre and the end flags are set.
  const bool atEnd = !centred && (crossAlign & (horizontal ? DT_BOTTOM : DT_RIGHT));
  // remain is the line length not yet used up to the current child. fixedLeft is the fixed length,
  // paddings and gaps still to come after that child, which the last stretching child must leave
  // free.
  int remain = Of(avail, a), fixedLeft = fixedLen, placedIndex = 0, stretchIndex = 0;
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI *c = box->GetItemAt(i);
    if (!c->IsVisible())
      continue;
    if (c->IsFloat()) {
      box->SetFloatPos(i);
      continue;
    }
    KRect pad = c->GetPadding();
    ++placedIndex;
    remain -= Lo(pad, a);
    KSize cell = avail;
    Of(cell, a) = remain;
    Of(cell, b) -= Lo(pad, b) + Hi(pad, b);
    Of(cell, a) = std::min(Of(cell, a), Limit(c, a));
    Of(cell, b) = std::min(Of(cell, b), Limit(c, b));
    fixedLeft -= Lo(pad, a) + Hi(pad, a);
    if (placedIndex > 1)
      fixedLeft -= gap;
    KSize sz = c->EstimateSize(cell);
    int len;
    if (Of(sz, a) == 0) {
      ++stretchIndex;
      // The last stretching child takes whatever is left after the fixed length still to come,
      // which absorbs the rounding. The others get share, plus one pixel while extra lasts; the
      // example above gives 67, 67 and 66.
      if (stretchIndex == stretchCount) {
        len = std::max(0, remain - Hi(pad, a) - fixedLeft);
      } else {
        len = share;
        if (extra > 0)
          ++len, --extra;
      }
      // Since remain tracks the lengths actually used, the last stretching child makes up for an
      // earlier clamp; its own clamp can leave space or overflow.
      len = Clamp(c, a, len);
    } else {
      len = Clamp(c, a, Of(sz, a));
      fixedLeft -= len;
    }
    // Across the line, a child spans its maximum, or the whole cross space less its padding when
    // the maximum is 0. The result is capped by the cell and raised to the child's minimum.
    int across = Max(c, b);
    if (across == 0)
      across = Of(avail, b) - Lo(pad, b) - Hi(pad, b);
    across = std::max(std::min(std::max(across, 0), Of(cell, b)), Min(c, b));

    KRect out;
    Lo(out, a) = pos + Lo(pad, a);
    Hi(out, a) = pos + Lo(pad, a) + len;
    if (centred) {
      // This is the centre of the scrolled content: it moves by half the bar's range and back by
      // the bar's position.
      int mid = (Lo(rc, b) + Hi(rc, b)) / 2;
      if (Shown(crossBar))
        mid += crossBar->GetScrollRange() / 2 - crossBar->GetScrollPos();
      Lo(out, b) = mid - across / 2;
      Hi(out, b) = mid + across - across / 2;
    } else if (atEnd) {
      // The far edge of the scrolled content is the visible edge plus the range, less the
      // position.
      int edge = Hi(rc, b);
      if (Shown(crossBar))
        edge += crossBar->GetScrollRange() - crossBar->GetScrollPos();
      Lo(out, b) = edge - Hi(pad, b) - across;
      Hi(out, b) = edge - Hi(pad, b);
    } else {
      int edge = Lo(rc, b);
      if (Shown(crossBar))
        edge -= crossBar->GetScrollPos();
      Lo(out, b) = edge + Lo(pad, b);
      Hi(out, b) = edge + Lo(pad, b) + across;
    }
    c->SetPos(out, false);
    // The next child starts after this one's length, both its paddings and one gap.
    pos += len + gap + Lo(pad, a) + Hi(pad, a);
    Of(needed, a) += len + Lo(pad, a) + Hi(pad, a);
    remain -= len + gap + Hi(pad, a);
  }
  Of(needed, a) += (placedCount - 1) * gap;
  // The needed size, gaps included, decides the scroll bars. A change in the bars lays the
  // container out once more.
  box->ProcessScrollBar(rc, needed.cx, needed.cy);
}

CControlUI *CHorizontalLayoutUI::GetInterface(const wchar_t *name)
{
  return ui::EqualsNoCase(name, L"HorizontalLayout") ? this : CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(KRect rc, bool needInvalidate)
{
  // The base control's SetPos is used rather than the container's, so children are not first given
  // the whole area; LayoutLinear then places them.
  CControlUI::SetPos(rc, needInvalidate);
  LayoutLinear(this, true, true);
}

CControlUI *CVerticalLayoutUI::GetInterface(const wchar_t *name)
{
  return ui::EqualsNoCase(name, L"VerticalLayout") ? this : CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetPos(KRect rc, bool needInvalidate)
{
  CControlUI::SetPos(rc, needInvalidate);
  LayoutLinear(this, false, true);
}

void CVerticalLayoutUI::DoEvent(TEventUI &event)
{
  const int s = m_iSepHeight;
  const KRect &b = m_rcItem;
  // The grip is the bottom s pixels when s is positive and the top -s pixels when it is negative.
  // For a rectangle from 100 to 300, s 4 grips 296 to 300 and s -4 grips 100 to 104.
  KRect grip = s >= 0 ? KRect{b.left, b.bottom - s, b.right, b.bottom} : KRect{b.left, b.top, b.right, b.top - s};
  const bool captured = (m_uButtonState & UISTATE_CAPTURED) != 0;
  // With sepheight 0 or a disabled layout, no event is handled here, and all of them go to the
  // container.
  if (s != 0 && IsEnabled()) {
    switch (event.Type) {
      case UIEVENT_BUTTONDOWN:
        if (!grip.Contains(event.ptMouse))
          break;
        m_uButtonState |= UISTATE_CAPTURED;
        m_ptLastMouse = event.ptMouse;
        // The drag works on m_rcNewPos, starting from the current rectangle. Outside immediate
        // mode, the layout is added to the manager's post-paint list for the length of the drag.
        m_rcNewPos = m_rcItem;
        if (!m_bImmMode && m_pManager)
          m_pManager->AddPostPaint(this);
        return;
      case UIEVENT_BUTTONUP:
        if (!captured)
          break;
        m_uButtonState &= ~static_cast<unsigned>(UISTATE_CAPTURED);
        // The dragged rectangle becomes the item rectangle only on release, and the parent then
        // lays out again.
        m_rcItem = m_rcNewPos;
        if (!m_bImmMode && m_pManager)
          m_pManager->RemovePostPaint(this);
        NeedParentUpdate();
        return;
      case UIEVENT_MOUSEMOVE: {
        if (!captured)
          break;
        int dy = event.ptMouse.y - m_ptLastMouse.y;
        m_ptLastMouse = event.ptMouse;
        KRect r = m_rcNewPos;
        // Dragging down grows a bottom grip and shrinks a top grip, and the height stays within
        // the minimum and maximum. Example: height 200 with a bottom grip and the mouse moved down
        // 15 px gives 215.
        int h = std::min(std::max(r.GetHeight() + (s >= 0 ? dy : -dy), GetMinHeight()), GetMaxHeight());
        if (s >= 0)
          r.bottom = r.top + h;
        else
          r.top = r.bottom - h;
        m_rcNewPos = r;
        // The fixed height is updated on each move, so the parent's next layout keeps the new
        // height.
        m_cxyFixed.cy = h;
        // Immediate mode applies each step and lays out the parent at once; otherwise only the new
        // rectangle is invalidated until release.
        if (m_bImmMode) {
          m_rcItem = r;
          NeedParentUpdate();
        } else if (m_pManager) {
          m_pManager->Invalidate(r);
        }
        return;
      }
      case UIEVENT_SETCURSOR:
        if (!grip.Contains(event.ptMouse))
          break;
        if (m_pManager)
          m_pManager->SetCursor(kCursorSizeNS);
        return;
      default:
        break;
    }
  }
  CContainerUI::DoEvent(event);
}

void CVerticalLayoutUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  // sepheight sets the grip's thickness, with its sign choosing the edge; sepimm turns on
  // immediate resizing.
  if (ui::EqualsNoCase(name, L"sepheight"))
    m_iSepHeight = ui::ParseInt(value);
  else if (ui::EqualsNoCase(name, L"sepimm"))
    m_bImmMode = ui::ParseBool(value);
  else
    CContainerUI::SetAttribute(name, value);
}
