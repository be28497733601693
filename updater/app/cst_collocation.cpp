/*
 * Builds the collocation list. Each Option_Item_3 makes its three option controls in its
 * constructor and adds them to the tree only on its first DoInit, handing their events to its own
 * DoEvent. FB_Collocation_List puts all kRows rows, hidden and 50 pixels tall, into an inner
 * column and shows seven of them on DoInit. Row events go to the list's DoEvent, which notifies
 * the manager when a double-click comes from the option named "Option_Item_3_2".
 */
#include "cst_collocation.h"

#include "ui_manager.h"

Option_Item_3::Option_Item_3()
{
  for (int k = 0; k < 3; ++k) {
    // m_parts keeps the options until Join, so an item destroyed before DoInit deletes them.
    CCst_Option_BKUI *o = m_pOptions[k] = m_parts.Make<CCst_Option_BKUI>();
    o->SetToggleOnPress(0);
    // The names run Option_Item_3_0 to Option_Item_3_2, and the list's DoEvent picks out the third
    // column by that exact text.
    o->SetName(kit::Format<wchar_t>(L"Option_Item_3_%d", k).c_str());
    // The mouse stays off until SetItemTexts gives the column a non-empty text.
    o->SetMouseEnabled(false);
  }
}

bool Option_Item_3::OnChildEvent(void *event)
{
  DoEvent(*static_cast<TEventUI *>(event));
  return true;
}

void Option_Item_3::DoInit()
{
  // Join is true only once, so a repeated DoInit neither adds the options again nor doubles their
  // delegates; the attributes below are set on every call.
  if (m_parts.Join())
    for (CCst_Option_BKUI *o : m_pOptions) {
      Add(o);
      o->OnEvent += MakeDelegate(this, &Option_Item_3::OnChildEvent);
    }
  for (CCst_Option_BKUI *o : m_pOptions)
    o->SetAttribute(L"font", L"10");
  m_pOptions[1]->SetAttribute(L"align", L"left");
  for (CCst_Option_BKUI *o : m_pOptions) {
    o->SetAttribute(L"textcolor", L"#FFFFFFFF");
    o->SetLooks(L"", L"", L"", L"", L"", L"#FF333333");
  }
}

void Option_Item_3::SetItemTexts(const wchar_t *t0, const wchar_t *t1, const wchar_t *t2)
{
  const wchar_t *texts[] = {t0, t1, t2};
  for (int k = 0; k < 3; ++k) {
    m_pOptions[k]->SetText(texts[k]);
    m_pOptions[k]->SetToolTip(texts[k]);
    // The first character of each text is read, so every text must be non-null.
    m_pOptions[k]->SetMouseEnabled(*texts[k] != 0);
  }
}

FB_Collocation_List::FB_Collocation_List() : m_pList(new CCst_VerticalLayoutUI)
{
  for (int i = 0; i < kRows; ++i) {
    m_pRows[i] = new CCst_HorizontalLayoutUI;
    m_pItems[i] = new Option_Item_3;
    m_pRows[i]->Add(m_pItems[i]);
    m_pRows[i]->SetAttribute(L"visible", L"false");
    m_pRows[i]->SetFixedHeight(50);
    m_pList->Add(m_pRows[i]);
    m_pRows[i]->OnEvent += MakeDelegate(this, &FB_Collocation_List::OnChildEvent);
  }
  CContainerUI::Add(m_pList);
}

CControlUI *FB_Collocation_List::GetInterface(const wchar_t *name)
{
  return ui::EqualsNoCase(name, L"FB_Collocation_List") ? this : CCst_VerticalLayoutUI::GetInterface(name);
}

bool FB_Collocation_List::OnChildEvent(void *event)
{
  DoEvent(*static_cast<TEventUI *>(event));
  return true;
}

void FB_Collocation_List::DoInit()
{
  // 354 is 7 × 50 + 4, the height ShowRows(7, …) gives the inner list, so the seven rows fill the
  // control exactly.
  SetFixedHeight(354);
  SetAttribute(L"vscrollbar", L"true");
  m_pList->SetAttribute(L"bkcolor", L"#FF666666");
  m_pList->SetAttribute(L"inset", L"2,2,2,2");
  ShowRows(7, 1);
}

void FB_Collocation_List::ShowRows(int count, int blank)
{
  for (int i = 0; i < kRows; ++i) {
    // With blank set to 1 the texts of every row are cleared, hidden ones included; any other
    // value keeps them.
    m_pRows[i]->SetVisible(i < count);
    if (blank == 1)
      m_pItems[i]->SetItemTexts(L"", L"", L"");
  }
  // The 4 is the top and bottom inset of 2 set in DoInit. For example, count 0 gives 4, and count
  // 20 gives 1004, which is taller than 354, so the scroll bar has a range.
  m_pList->SetFixedHeight(count * 50 + 4);
}

void FB_Collocation_List::DoEvent(TEventUI &event)
{
  // This goes straight to CVerticalLayoutUI::DoEvent, past CCst_VerticalLayoutUI's handling that
  // would pass the wheel on, so the list scrolls itself.
  if (event.Type == UIEVENT_SCROLLWHEEL) {
    CVerticalLayoutUI::DoEvent(event);
    return;
  }
  if (event.Type == UIEVENT_DBLCLICK && event.pSender && event.pSender->GetName() == L"Option_Item_3_2" &&
      m_pManager)
    m_pManager->SendNotify(event.pSender, L"FB_COLC_List_MES_IT_DBCLK");
  CCst_VerticalLayoutUI::DoEvent(event);
}
