/*
 * Implements two layouts. The first is a vertical twin of the horizontal centring layout, whose
 * centre row holds one child between a left and a right spacer through the shared CenterHost. The
 * second is a vertical layout with drag handles on its edges: each mouse move during a drag
 * resizes a working rectangle and notifies the nearest ancestor named dse_1 to dse_4, and release
 * commits the rectangle.
 */
#include "cst_center_adj.h"

#include <algorithm>

#include "ui_manager.h"

using ui::EqualsNoCase;

CCst_V_CenterLayoutUI::CCst_V_CenterLayoutUI()
    : m_pTop(new CHorizontalLayoutUI),
      m_pCenter(new CCst_HorizontalLayoutUI),
      m_pBottom(new CHorizontalLayoutUI),
      m_pLeftSpacer(new CHorizontalLayoutUI),
      m_pRightSpacer(new CHorizontalLayoutUI),
      m_host(this, {m_pTop, m_pCenter, m_pBottom, m_pLeftSpacer, m_pRightSpacer}, 1, m_pRightSpacer)
{
  // Attached at once, as in the horizontal twin, so that a child always lands between the
  // left and the right spacer.
  CCst_V_CenterLayoutUI::AttachParts();
}

CControlUI *CCst_V_CenterLayoutUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_V_CenterLayout") ? this : CCst_VerticalLayoutUI::GetInterface(name);
}

void CCst_V_CenterLayoutUI::AttachParts()
{
  CContainerUI::Add(m_pTop);
  CContainerUI::Add(m_pCenter);
  CContainerUI::Add(m_pBottom);
  m_pCenter->Add(m_pLeftSpacer);
}

void CCst_V_CenterLayoutUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"childminheight"))
    m_pCenter->SetAttribute(L"minheight", value);
  else if (EqualsNoCase(name, L"childminwidth")) {
    // The centre's minimum width is the child's value plus both spacers' minimums as they stand at
    // this moment, so adj_min_left and adj_min_right must be set first; for example, 10 + 100 + 20
    // gives 130.
    int width = m_pLeftSpacer->GetMinWidth() + ui::ParseInt(value) + m_pRightSpacer->GetMinWidth();
    m_pCenter->SetAttribute(L"minwidth", kit::Format<wchar_t>(L"%d", width).c_str());
  } else if (EqualsNoCase(name, L"childheight"))
    m_pCenter->SetAttribute(L"height", value);
  else if (EqualsNoCase(name, L"childwidth")) {
    // childwidth acts only on a child that is already hosted. Every attribute name also reaches
    // the base class.
    if (GetChild())
      GetChild()->SetAttribute(L"width", value);
  } else if (EqualsNoCase(name, L"adjcolor"))
    m_host.SetAdjColour(value, true);
  else if (EqualsNoCase(name, L"adj_min_top"))
    m_pTop->SetAttribute(L"minheight", value);
  else if (EqualsNoCase(name, L"adj_min_bottom"))
    m_pBottom->SetAttribute(L"minheight", value);
  else if (EqualsNoCase(name, L"adj_min_left"))
    m_pLeftSpacer->SetAttribute(L"minwidth", value);
  else if (EqualsNoCase(name, L"adj_min_right"))
    m_pRightSpacer->SetAttribute(L"minwidth", value);
  CCst_VerticalLayoutUI::SetAttribute(name, value);
}

void CCst_V_H_AdjLayoutUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"sepwidth"))
    m_nSepWidth = ui::ParseInt(value);
  CCst_VerticalLayoutUI::SetAttribute(name, value);
}

KRect CCst_V_H_AdjLayoutUI::GetAdjThumbRect(bool horizontal, bool useNew) const
{
  const KRect &b = (m_uButtonState & UISTATE_CAPTURED) && useNew ? m_rcNewPos : m_rcItem;
  if (horizontal) {
    int s = m_nSepWidth;
    // A positive width puts the side handle at the right edge and a negative one at the left. For
    // b = {0,0,200,100}, s = 4 gives {196,0,200,100} and s = -4 gives {0,0,4,100}.
    return s < 0 ? KRect{b.left, b.top, b.left - s, b.bottom} : KRect{b.right - s, b.top, b.right, b.bottom};
  }
  int s = m_iSepHeight;
  return s >= 0 ? KRect{b.left, std::max(b.bottom - s, b.top), b.right, b.bottom}
                : KRect{b.left, b.top, b.right, std::min(b.top - s, b.bottom)};
}

void CCst_V_H_AdjLayoutUI::NotifyAdjAncestor(int type)
{
  // Only the nearest ancestor named dse_1 to dse_4 is told, with its number as the event's value;
  // if there is no such ancestor, no notice is sent.
  for (CControlUI *p = GetParent(); p; p = p->GetParent())
    for (int d = 1; d <= 4; ++d)
      if (p->GetName() == kit::Format<wchar_t>(L"dse_%d", d)) {
        cst::SendEvent(p, type, this, static_cast<uintptr_t>(d));
        return;
      }
}

// The vertical part of a drag; false when the move is to be dropped.
bool CCst_V_H_AdjLayoutUI::DragVertical(KRect &r, const KRect &n, KPoint pt, int dy) const
{
  int s = m_iSepHeight, minH = GetMinHeight(), maxH = GetMaxHeight();
  if (s >= 0) {
    // Moving down requires the pointer at or below bottom + s, and moving up requires it at or
    // above the bottom; otherwise the whole move is dropped.
    if ((dy > 0 && pt.y < n.bottom + s) || (dy < 0 && pt.y > n.bottom))
      return false;
    r.bottom += dy;
    // The height snaps to a bound only when the working height was already at or past it before
    // this step. For example, with minH 50, a height of 50 moved by -10 becomes 50 again.
    if (r.GetHeight() <= minH && n.GetHeight() <= minH)
      r.bottom = r.top + minH;
    if (r.GetHeight() >= maxH && n.GetHeight() >= maxH)
      r.bottom = r.top + maxH;
  } else {
    if ((dy > 0 && pt.y < n.top) || (dy < 0 && pt.y > n.top + s))
      return false;
    r.top += dy;
    if (r.GetHeight() <= minH && n.GetHeight() <= minH)
      r.top = r.bottom - minH;
    if (r.GetHeight() >= maxH && n.GetHeight() >= maxH)
      r.top = r.bottom - maxH;
  }
  return true;
}

bool CCst_V_H_AdjLayoutUI::DragHorizontal(KRect &r, const KRect &n, KPoint pt, int dx) const
{
  int s = m_nSepWidth, minW = GetMinWidth(), maxW = GetMaxWidth();
  if (s >= 0) {
    if ((dx > 0 && pt.x < n.right - s) || (dx < 0 && pt.x > n.right))
      return false;
    r.right += dx;
    if (r.GetWidth() <= minW && n.GetWidth() <= minW)
      r.right = r.left + minW;
    if (r.GetWidth() >= maxW && n.GetWidth() >= maxW)
      r.right = r.left + maxW;
  } else {
    if ((dx > 0 && pt.x < n.left) || (dx < 0 && pt.x > n.left - s))
      return false;
    r.left += dx;
    if (r.GetWidth() <= minW && n.GetWidth() <= minW)
      r.left = r.right - minW;
    if (r.GetWidth() >= maxW && n.GetWidth() >= maxW)
      r.left = r.right - maxW;
  }
  return true;
}

void CCst_V_H_AdjLayoutUI::DoEvent(TEventUI &event)
{
  const KPoint pt = event.ptMouse;
  const bool captured = (m_uButtonState & UISTATE_CAPTURED) != 0;
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN: {
      if (!IsEnabled())
        break;
      bool inV = GetAdjThumbRect(false, false).Contains(pt), inH = GetAdjThumbRect(true, false).Contains(pt);
      if (!inV && !inH)
        break;
      // Mode 0 drags the bottom or top edge, mode 1 the side edge, and mode 2 both, used when the
      // pointer is in the corner where the two handles overlap.
      m_nDragMode = inV && inH ? 2 : inV ? 0 : 1;
      m_uButtonState |= UISTATE_CAPTURED;
      m_ptLastMouse = pt;
      m_rcNewPos = m_rcItem;
      if (!m_bImmMode && m_pManager)
        m_pManager->AddPostPaint(this);
      return;
    }
    case UIEVENT_BUTTONUP:
      if (captured) {
        m_nDragMode = -1;
        m_uButtonState &= ~static_cast<unsigned>(UISTATE_CAPTURED);
        // Release commits the working rectangle and asks the parent to lay out again; a resized
        // notice goes out only if a move was taken during the drag.
        m_rcItem = m_rcNewPos;
        if (!m_bImmMode && m_pManager)
          m_pManager->RemovePostPaint(this);
        NeedParentUpdate();
        if (m_nResizePending == 1)
          NotifyAdjAncestor(EVENT_CST_ADJ_RESIZED);
        m_nResizePending = -1;
        return;
      }
      if (m_nResizePending == 1) {
        NotifyAdjAncestor(EVENT_CST_ADJ_RESIZED);
        m_nResizePending = -1;
      }
      break;
    case UIEVENT_MOUSEMOVE: {
      if (!captured)
        break;
      int dy = pt.y - m_ptLastMouse.y, dx = pt.x - m_ptLastMouse.x;
      // The last point is updated even when the move is then dropped, so the next delta is
      // measured from here.
      m_ptLastMouse = pt;
      const KRect n = m_rcNewPos;
      KRect r = n;
      if ((m_nDragMode == 0 || m_nDragMode == 2) && !DragVertical(r, n, pt, dy))
        return;
      if ((m_nDragMode == 1 || m_nDragMode == 2) && !DragHorizontal(r, n, pt, dx))
        return;
      // The old handle rectangle is read before m_rcNewPos changes, so the repaint covers where
      // the handle was as well as where it now is.
      KRect inv = GetAdjThumbRect(false, true);
      m_rcNewPos = r;
      m_cxyFixed = KSize{r.GetWidth(), r.GetHeight()};
      if (m_bImmMode) {
        m_rcItem = r;
        NeedParentUpdate();
      } else {
        inv = inv.Join(GetAdjThumbRect(false, true)).Join(GetAdjThumbRect(false, false));
        if (m_pManager)
          m_pManager->Invalidate(inv);
      }
      m_nResizePending = 1;
      NotifyAdjAncestor(EVENT_CST_ADJ_RESIZING);
      return;
    }
    case UIEVENT_SETCURSOR: {
      bool inV = GetAdjThumbRect(false, false).Contains(pt), inH = GetAdjThumbRect(true, false).Contains(pt);
      if (IsEnabled() && m_pManager) {
        if (inV && inH)
          m_pManager->SetCursor(kCursorSizeNWSE);
        else if (inV)
          m_pManager->SetCursor(kCursorSizeNS);
        else if (inH)
          m_pManager->SetCursor(kCursorSizeWE);
      }
      // Set-cursor always returns here, so the container never sets the cursor for this layout.
      return;
    }
    default:
      break;
  }
  // Events not handled above go to CContainerUI's handler, skipping the direct base's.
  CContainerUI::DoEvent(event);
}
