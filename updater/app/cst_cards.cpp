/*
 * Builds four composite controls whose inner parts are made in the constructor and joined into the
 * tree on DoInit. The grid deals its first twelve children into three rows of four cells, and its
 * attributes show rows and columns or move a cell's first child. The header row passes a press on
 * only when the pressed item is enabled, CenterHost keeps one child between two spacers, and the
 * picture card has a fixed size.
 */
#include "cst_cards.h"

#include <algorithm>
#include <iterator>

#include "ui_manager.h"

using ui::EqualsNoCase;

namespace {

// "column,row": two integers with one character between them.
void ReadPair(const wchar_t *value, int *first, int *second)
{
  // The first number ends where ParseInt stops; if text remains, one separator character is
  // skipped, otherwise the second number is 0. For example, "2,1" gives 2 and 1, and "4" gives 4
  // and 0.
  const wchar_t *end;
  *first = ui::ParseInt(value, &end);
  *second = *end ? ui::ParseInt(end + 1) : 0;
}

}  // namespace

// The column, the three rows and the twelve cells are made here but held by m_parts; they join the
// grid only in DoInit, so children added before that wait in detached cells.
CCst_H4V3CO_UI::CCst_H4V3CO_UI() : m_pColumn(m_parts.Make<CCst_VerticalLayoutUI>())
{
  for (int r = 0; r < 3; ++r) {
    m_pRows[r] = m_parts.Make<CCst_HorizontalLayoutUI>();
    for (int c = 0; c < 4; ++c)
      m_pCells[r][c] = m_parts.Make<CCst_VerticalLayoutUI>();
  }
}

CControlUI *CCst_H4V3CO_UI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_H4V3CO") ? this : CCst_HorizontalLayoutUI::GetInterface(name);
}

CCst_VerticalLayoutUI *CCst_H4V3CO_UI::GetCell(int k) const { return k >= 0 && k < 12 ? m_pCells[k / 4][k % 4] : nullptr; }

CCst_VerticalLayoutUI *CCst_H4V3CO_UI::GetCellAt(int column, int row) const
{
  return column >= 0 && column < 4 && row >= 0 && row < 3 ? m_pCells[row][column] : nullptr;
}

// m_nItemCount counts only the children dealt into cells, so the thirteenth and later children go
// to the grid's own list. A null child is refused without using up a cell.
bool CCst_H4V3CO_UI::Add(CControlUI *control)
{
  CCst_VerticalLayoutUI *cell = GetCell(m_nItemCount);
  if (!cell)
    return CContainerUI::Add(control);
  if (!control)
    return false;
  cst::Adopt(this, cell, control);
  ++m_nItemCount;
  return cell->Add(control);
}

void CCst_H4V3CO_UI::DoInit()
{
  if (m_parts.Join()) {
    CContainerUI::Add(m_pColumn);
    for (int r = 0; r < 3; ++r) {
      m_pColumn->Add(m_pRows[r]);
      for (int c = 0; c < 4; ++c)
        m_pRows[r]->Add(m_pCells[r][c]);
    }
  }
  SetAttribute(L"bkcolor", L"#FF000000");
  m_pColumn->SetAttribute(L"bkcolor", L"#FF222222");
  m_pColumn->SetAttribute(L"inset", L"10,10,10,10");
  m_pColumn->SetChildPadding(15);
  for (int r = 0; r < 3; ++r) {
    m_pRows[r]->SetChildPadding(15);
    for (int c = 0; c < 4; ++c)
      m_pCells[r][c]->SetAttribute(L"bkcolor", L"#FF444444");
  }
}

void CCst_H4V3CO_UI::ShowRows(int n)
{
  if (n < 0 || n > 3)
    return;
  for (int r = 0; r < 3; ++r)
    m_pRows[r]->SetVisible(r < n);
}

void CCst_H4V3CO_UI::ShowColumns(int row, int n)
{
  if (row < 0 || row > 2 || n < 0 || n > 4)
    return;
  for (int c = 0; c < 4; ++c)
    m_pCells[row][c]->SetVisible(c < n);
}

void CCst_H4V3CO_UI::ShowGrid(int columns, int rows)
{
  // Rows and columns are checked separately: "5,3" shows three rows but leaves each row's cells as
  // they were, because five columns are refused.
  ShowRows(rows);
  for (int r = 0; r < 3; ++r)
    ShowColumns(r, columns);
}

void CCst_H4V3CO_UI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"H_V_num")) {
    int columns, rows;
    ReadPair(value, &columns, &rows);
    ShowGrid(columns, rows);
  }
  if (ui::StartsWithNoCase(name, L"Seat_")) {
    // name + 4 is the underscore after "Seat", so the number is read from the next character:
    // Seat_5 gives n = 5, which is source cell 4 (row 1, column 0).
    const wchar_t *underscore = name + 4;
    int n = ui::ParseInt(underscore + 1);
    int column, row;
    ReadPair(value, &column, &row);
    CCst_VerticalLayoutUI *source = n >= 1 && n <= 12 ? GetCell(n - 1) : nullptr;
    CCst_VerticalLayoutUI *target = GetCellAt(column, row);
    if (source && target && source->GetCount() > 0) {
      CControlUI *child = source->GetItemAt(0);
      // Auto-destroy is off during the Remove so that the child is detached and not deleted; it is
      // then switched back on for the cell's later removals.
      source->SetAutoDestroy(false);
      source->Remove(child);
      source->SetAutoDestroy(true);
      target->Add(child);
      // A completed move returns here. A bad number, a bad target or an empty source falls
      // through, and the attribute reaches the base class unchanged.
      return;
    }
  }
  CCst_HorizontalLayoutUI::SetAttribute(name, value);
}

CCst_HPopCardUI::CCst_HPopCardUI()
{
  for (auto &card : m_pCards)
    card = m_parts.Make<CCst_VPopUI>(m_nCardSize);
}

CControlUI *CCst_HPopCardUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_HPopCard") ? this : CCst_HorizontalLayoutUI::GetInterface(name);
}

void CCst_HPopCardUI::DoInit()
{
  m_nOpenCard = 1;
  SetAttribute(L"bkcolor", L"#FF202020");
  SetFixedHeight(m_nCardSize);
  if (m_parts.Join())
    for (CCst_VPopUI *card : m_pCards)
      Add(card);
  UnselectAll();
  SelectCard(1, 1);
}

void CCst_HPopCardUI::DoEvent(TEventUI &event)
{
  if (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK) {
    // Presses are matched by the sender's name against tab_p1 to tab_p4, the names that
    // SetCardName gives the items; presses from any other sender go straight to the base.
    CDuiString name = event.pSender ? event.pSender->GetName() : CDuiString();
    for (int k = 1; k <= 4; ++k) {
      if (name != kit::Format<wchar_t>(L"tab_p%d", k))
        continue;
      if (m_bCardEnabled[k - 1] != 1)
        return;  // a disabled item swallows the press: the page does not switch either
      UnselectAll();
      m_pCards[k - 1]->SetSelected(1);
      m_nOpenCard = k;
    }
  }
  CCst_HorizontalLayoutUI::DoEvent(event);
}

void CCst_HPopCardUI::UnselectAll()
{
  for (CCst_VPopUI *card : m_pCards)
    card->SetSelected(0);
}

void CCst_HPopCardUI::SelectCard(int k, int on)
{
  if (CCst_VPopUI *card = GetCard(k)) {
    UnselectAll();
    card->SetSelected(on);
  }
}

void CCst_HPopCardUI::SetCardText(int k, const wchar_t *text)
{
  if (CCst_VPopUI *card = GetCard(k))
    card->SetItemText(text);
}

void CCst_HPopCardUI::SetCardName(int k, const wchar_t *name)
{
  if (CCst_VPopUI *card = GetCard(k))
    card->SetItemName(name);
}

void CCst_HPopCardUI::SetCardEnabled(int k, int on)
{
  if (CCst_VPopUI *card = GetCard(k)) {
    // Only on == 1 enables an item; any other value stores 0. The flags all start at 0, so presses
    // are swallowed until the program enables an item.
    m_bCardEnabled[k - 1] = on == 1 ? 1 : 0;
    card->SetItemEnabled(m_bCardEnabled[k - 1]);
  }
}

CenterHost::CenterHost(CContainerUI *self, CContainerUI *const (&parts)[5], int middle, CControlUI *trailing)
    : m_self(self), m_middle(parts[middle]), m_trailing(trailing)
{
  std::copy(std::begin(parts), std::end(parts), m_parts);
}

bool CenterHost::Add(CControlUI *child)
{
  if (!child || m_nChildCount >= m_nMaxChildren)
    return false;
  cst::Adopt(m_self, m_middle, child);
  m_pChild = child;
  bool ok = m_middle->Add(child);
  CControlUI *trailing = m_trailing.get();
  // The trailing spacer goes in after the child, so the middle line reads leading spacer, child,
  // trailing spacer. Ownership of the spacer is released only once the middle line has accepted
  // it.
  if (ok && m_middle->Add(trailing)) {
    m_trailing.release();
    ++m_nChildCount;
    return true;
  }
  return false;
}

void CenterHost::SetAdjColour(const wchar_t *colour, bool fromSkin)
{
  m_self->SetAttribute(L"bkcolor", colour);
  for (CContainerUI *part : m_parts)
    part->SetAttribute(L"bkcolor", colour);
  // Only a colour from the skin sets the flag that stops DoInit from applying its defaults; a
  // colour set from code before init is overwritten unless the skin also gave one.
  if (fromSkin)
    m_bAdjColour = 1;
}

void CenterHost::DoInit()
{
  if (!m_bAdjColour)
    m_self->SetAttribute(L"bkcolor", L"#FFF00000");
  m_self->EnableScrollBar(true, true);
  if (!m_bAdjColour)
    for (CContainerUI *part : m_parts)
      part->SetAttribute(L"bkcolor", L"#FF000000");
}

CCst_H_CenterLayoutUI::CCst_H_CenterLayoutUI()
    : m_pLeft(new CVerticalLayoutUI),
      m_pCenter(new CCst_VerticalLayoutUI),
      m_pRight(new CVerticalLayoutUI),
      m_pTopSpacer(new CVerticalLayoutUI),
      m_pBottomSpacer(new CVerticalLayoutUI),
      m_host(this, {m_pLeft, m_pCenter, m_pRight, m_pTopSpacer, m_pBottomSpacer}, 1, m_pBottomSpacer)
{
  // The qualified call attaches left, centre and right, and puts the top spacer in the centre now,
  // so the first child added lands after it.
  CCst_H_CenterLayoutUI::AttachParts();
}

CControlUI *CCst_H_CenterLayoutUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_H_CenterLayout") ? this : CHorizontalLayoutUI::GetInterface(name);
}

void CCst_H_CenterLayoutUI::AttachParts()
{
  CContainerUI::Add(m_pLeft);
  CContainerUI::Add(m_pCenter);
  CContainerUI::Add(m_pRight);
  m_pCenter->Add(m_pTopSpacer);
}

void CCst_H_CenterLayoutUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  if (EqualsNoCase(name, L"childminheight"))
    m_pCenter->SetAttribute(L"minheight", value);
  else if (EqualsNoCase(name, L"childminwidth"))
    m_pCenter->SetAttribute(L"minwidth", value);
  else if (EqualsNoCase(name, L"childheight")) {
    // childheight acts on the hosted child and is lost if no child is there yet. Every attribute
    // name also reaches the base class.
    if (GetChild())
      GetChild()->SetAttribute(L"height", value);
  } else if (EqualsNoCase(name, L"childwidth"))
    m_pCenter->SetAttribute(L"width", value);
  else if (EqualsNoCase(name, L"adjcolor"))
    m_host.SetAdjColour(value, true);
  CHorizontalLayoutUI::SetAttribute(name, value);
}

CCst_Pic_CardUI::CCst_Pic_CardUI()
    : m_pRow(m_parts.Make<CCst_HorizontalLayoutUI>()),
      m_pPicColumn(m_parts.Make<CCst_VerticalLayoutUI>()),
      m_pTextColumn(m_parts.Make<CCst_VerticalLayoutUI>()),
      m_pPicture(m_parts.Make<UIControlEx>())
{
  for (auto &line : m_pLines)
    line = m_parts.Make<CCst_LabelUI>();
}

CControlUI *CCst_Pic_CardUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Pic_Card") ? this : CHorizontalLayoutUI::GetInterface(name);
}

void CCst_Pic_CardUI::DoInit()
{
  if (m_parts.Join()) {
    Add(m_pRow);
    m_pRow->Add(m_pPicColumn);
    m_pRow->Add(m_pTextColumn);
    m_pPicColumn->Add(m_pPicture);
    for (CCst_LabelUI *line : m_pLines)
      m_pTextColumn->Add(line);
  }
  // Size and colours are set on every init, so a width or height given before init is replaced by
  // 300 by 120.
  SetFixedWidth(300);
  SetFixedHeight(120);
  m_pRow->SetAttribute(L"bkcolor", L"#FF555555");
  m_pRow->SetAttribute(L"inset", L"5,5,5,5");
  m_pRow->SetAttribute(L"childpadding", L"10");
  m_pPicColumn->SetFixedWidth(100);
  m_pPicColumn->SetAttribute(L"bordersize", L"2\uFF0C2\uFF0C2\uFF0C2");
  m_pPicColumn->SetAttribute(L"inset", L"2\uFF0C2\uFF0C2\uFF0C2");
  m_pPicColumn->SetAttribute(L"bordercolor", L"#FF151515");
  for (CCst_LabelUI *line : m_pLines) {
    line->SetAttribute(L"textcolor", L"#FFFFFFFF");
    line->SetAttribute(L"font", L"8");
  }
}
