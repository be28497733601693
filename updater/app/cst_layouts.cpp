/*
 * Row and column whose SetPos sets only their own rectangle through CControlUI and then places the
 * children with LayoutLinear, and whose mouse wheel goes to CControlUI's handling instead of their
 * own scrolling.
 */
#include "cst_layouts.h"

#include "ui_attr.h"

void CCst_HorizontalLayoutUI::SetPos(KRect rc, bool needInvalidate)
{
  CControlUI::SetPos(rc, needInvalidate);
  // The arguments pick the main axis, true for the row; the column passes false.
  LayoutLinear(this, true, false);
}

void CCst_HorizontalLayoutUI::DoEvent(TEventUI &event)
{
  if (event.Type == UIEVENT_SCROLLWHEEL)
    CControlUI::DoEvent(event);
  else
    CHorizontalLayoutUI::DoEvent(event);
}

// Name matching ignores case, and unmatched names fall back to the base class.
CControlUI *CCst_VerticalLayoutUI::GetInterface(const wchar_t *name)
{
  return ui::EqualsNoCase(name, L"Cst_VerticalLayout") ? this : CVerticalLayoutUI::GetInterface(name);
}

void CCst_VerticalLayoutUI::SetPos(KRect rc, bool needInvalidate)
{
  CControlUI::SetPos(rc, needInvalidate);
  LayoutLinear(this, false, false);
}

void CCst_VerticalLayoutUI::DoEvent(TEventUI &event)
{
  if (event.Type == UIEVENT_SCROLLWHEEL)
    CControlUI::DoEvent(event);
  else
    CVerticalLayoutUI::DoEvent(event);
}
