/*
 * Implements the value adjusters and the events that pass between them. The slider sends its value
 * in custom events to the module around it. The value edit sends the number from its text up to
 * any of several receiver classes. The module keeps the slider and the edit in step and reports
 * changes up to page classes, either directly or through the captioned wrapper. Each composite
 * creates its children in its constructor through a PendingParts holder and adds them to the tree
 * in DoInit when Join returns true. The looks are applied on every DoInit call.
 */
#include "cst_value.h"

#include "ui_manager.h"

using ui::EqualsNoCase;

namespace {

// Class names that the ancestor searches match against. The module list is also used for the
// wheel.
const std::initializer_list<const wchar_t *> kModule = {L"CCst_ValAdjModual_UI"};
const std::initializer_list<const wchar_t *> kEditReceivers = {L"CCst_ValAdjModual_UI", L"CCst_LayerKeyPage_UI",
                                                               L"CCst_LayerHuePage_UI"};
const std::initializer_list<const wchar_t *> kPages = {L"CCst_SetLayerPage_UI", L"CCst_InputSetPage_UI",
                                                       L"CCst_LayerCropPage_UI"};

}  // namespace

CControlUI *CCst_Slider_UI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Slider") ? this : CSliderUI::GetInterface(name);
}

void CCst_Slider_UI::Report(int type)
{
  // The module is cached only once it is found, so a failed search is tried again on the next
  // report.
  if (!m_pModule)
    m_pModule = cst::FindAncestor(this, kModule);
  if (m_pModule)
    cst::SendEvent(m_pModule, type, this, cst::ValueParam(GetValue()));
}

void CCst_Slider_UI::DoEvent(TEventUI &event)
{
  switch (event.Type) {
    case UIEVENT_SCROLLWHEEL:
      // The wheel is forwarded to the module, and the slider itself never handles it, so its value
      // stays the same.
      if (CControlUI *module = cst::FindAncestor(this, kModule))
        module->DoEvent(event);
      return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_RBUTTONUP: {
      // A disabled slider leaves the release to the base class.
      if (!IsEnabled())
        break;
      m_uButtonState &= ~static_cast<unsigned>(UISTATE_CAPTURED);
      int v = ValueFromPoint(event.ptMouse);
      // A value outside min to max is not stored, but the text update and report still run, so the
      // module receives the current value.
      if (v >= m_nMin && v <= m_nMax) {
        m_nValue = v;
        if (m_pManager)
          m_pManager->SendNotify(this, L"valuechanged");
        Invalidate();
      }
      UpdateText();
      // The module takes this event as the committed value and copies it into the edit.
      Report(EVENT_CST_SLIDER_VALUE);
      return;
    }
    case UIEVENT_MOUSEMOVE: {
      bool captured = (m_uButtonState & UISTATE_CAPTURED) != 0;
      if (captured) {
        // While dragging, the value follows the pointer, and notifications go out only when
        // m_bSendMove is set.
        m_nValue = ValueFromPoint(event.ptMouse);
        if (m_bSendMove) {
          UpdateText();
          if (m_pManager)
            m_pManager->SendNotify(this, L"movevaluechanged");
        }
        Invalidate();
      }
      if (IsEnabled() && GetThumbRect().Contains(event.ptMouse))
        m_uButtonState |= UISTATE_HOT;
      else
        m_uButtonState &= ~static_cast<unsigned>(UISTATE_HOT);
      Invalidate();
      if (captured)
        Report(EVENT_CST_VALUE);
      return;
    }
    default:
      break;
  }
  CSliderUI::DoEvent(event);
}

CCst_ValueEdit_UI::CCst_ValueEdit_UI()
    : m_pRow(m_parts.Make<CCst_HorizontalLayoutUI>()),
      m_pEdit(m_parts.Make<CCst_Edit_UI>()),
      m_pMinusBtn(m_parts.Make<CCst_ButtonUI>()),
      m_pPlusBtn(m_parts.Make<CCst_ButtonUI>())
{
}

CControlUI *CCst_ValueEdit_UI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_ValueEdit") ? this : CCst_HorizontalLayoutUI::GetInterface(name);
}

bool CCst_ValueEdit_UI::OnChildEvent(void *event)
{
  // Returning true marks the child event as handled after it has run through this control's own
  // DoEvent.
  DoEvent(*static_cast<TEventUI *>(event));
  return true;
}

void CCst_ValueEdit_UI::DoInit()
{
  if (m_parts.Join()) {
    Add(m_pRow);
    m_pRow->Add(m_pEdit);
    m_pRow->Add(m_pMinusBtn);
    m_pRow->Add(m_pPlusBtn);
    m_pEdit->OnEvent += MakeDelegate(this, &CCst_ValueEdit_UI::OnChildEvent);
    m_pMinusBtn->OnEvent += MakeDelegate(this, &CCst_ValueEdit_UI::OnChildEvent);
    m_pPlusBtn->OnEvent += MakeDelegate(this, &CCst_ValueEdit_UI::OnChildEvent);
  }
  SetAttribute(L"inset", L"0,0,0,0");
  SetAttribute(L"height", L"230");
  m_pRow->SetAttribute(L"childpadding", L"5");
  const wchar_t *editLook[][2] = {
      {L"name", L"val_edit"},           {L"edit_tx_or_val", L"1"}, {L"bkcolor", L"#FF333333"},
      {L"textcolor", L"#FFFFFFFF"},     {L"bordercolor", L"#FFFFFFFF"}, {L"borderround", L"2,2"},
      {L"bordersize", L"1"},            {L"nativebkcolor", L"#FF333333"}, {L"font", L"5"},
  };
  for (auto &a : editLook)
    m_pEdit->SetAttribute(a[0], a[1]);
  struct {
    CCst_ButtonUI *button;
    const wchar_t *name, *normal, *pushed;
  } buttons[] = {
      {m_pMinusBtn, L"bt_minus", L"file='skin\\res\\bt_minus_n.png' ", L"file='skin\\res\\bt_minus_p.png' "},
      {m_pPlusBtn, L"bt_plus", L"file='skin\\res\\bt_plus_n.png' ", L"file='skin\\res\\bt_plus_p.png' "},
  };
  for (auto &b : buttons) {
    b.button->SetAttribute(L"name", b.name);
    b.button->SetAttribute(L"bkcolor", L"#FFAAAAAA");
    b.button->SetAttribute(L"width", L"30");
    b.button->SetAttribute(L"normalimage", b.normal);
    b.button->SetAttribute(L"pushedimage", b.pushed);
  }
}

void CCst_ValueEdit_UI::SetValue(int v)
{
  // A value outside the edit's limits is ignored without any notice.
  if (v >= m_pEdit->GetNumMin() && v <= m_pEdit->GetNumMax())
    m_pEdit->SetText(kit::Format<wchar_t>(L"%d", v).c_str());
}

void CCst_ValueEdit_UI::DoEvent(TEventUI &event)
{
  // The edit text is parsed as the value to send, so a stepped value is sent as well as a typed
  // one.
  auto commit = [this] {
    cst::SendToAncestor(this, kEditReceivers, EVENT_CST_EDIT_VALUE, this,
                        cst::ValueParam(ui::ParseInt(m_pEdit->GetText().c_str())));
  };
  switch (event.Type) {
    // Every button-up commits, not only those from the two buttons. A plus step past the maximum
    // leaves the text at the maximum.
    case UIEVENT_BUTTONUP:
      if (event.pSender && event.pSender->GetName() == L"bt_minus")
        m_pEdit->StepDown();
      else if (event.pSender && event.pSender->GetName() == L"bt_plus")
        m_pEdit->StepUp();
      commit();
      break;
    case EVENT_CST_VALUE:
      commit();
      break;
    case EVENT_CST_VALUE_RETURN:
      // Focus moves from the inner edit to this row. The tests show that this ends editing, and
      // the commit follows.
      SetFocus();
      break;
    default:
      break;
  }
  CCst_HorizontalLayoutUI::DoEvent(event);
}

CCst_ValAdjModual_UI::CCst_ValAdjModual_UI()
    : m_pRow(m_parts.Make<CCst_HorizontalLayoutUI>()),
      m_pColumn(m_parts.Make<CCst_VerticalLayoutUI>()),
      m_pTopSpacer(m_parts.Make<CCst_VerticalLayoutUI>()),
      m_pSlider(m_parts.Make<CCst_Slider_UI>()),
      m_pBottomSpacer(m_parts.Make<CCst_VerticalLayoutUI>()),
      m_pValueEdit(m_parts.Make<CCst_ValueEdit_UI>())
{
  SetRangeMax(1080);
  SetRangeMin(-300);
}

CControlUI *CCst_ValAdjModual_UI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_ValAdjModual") ? this : CCst_HorizontalLayoutUI::GetInterface(name);
}

void CCst_ValAdjModual_UI::SetRangeMax(int n)
{
  // A bound outside the edit's limit is dropped, and neither control changes.
  if (n < -CCst_Edit_UI::kLimit || n > CCst_Edit_UI::kLimit)
    return;
  m_pSlider->SetMaxValue(n);
  // When min equals max the slider takes no mouse input. Both setters recheck this after either
  // bound changes.
  m_pSlider->SetMouseEnabled(m_pSlider->GetMaxValue() != m_pSlider->GetMinValue());
  m_pValueEdit->SetMax(n);
}

void CCst_ValAdjModual_UI::SetRangeMin(int n)
{
  if (n < -CCst_Edit_UI::kLimit || n > CCst_Edit_UI::kLimit)
    return;
  m_pSlider->SetMinValue(n);
  m_pSlider->SetMouseEnabled(m_pSlider->GetMaxValue() != m_pSlider->GetMinValue());
  m_pValueEdit->SetMin(n);
}

void CCst_ValAdjModual_UI::DoInit()
{
  if (m_parts.Join()) {
    Add(m_pRow);
    m_pRow->Add(m_pColumn);
    m_pColumn->Add(m_pTopSpacer);
    m_pColumn->Add(m_pSlider);
    m_pColumn->Add(m_pBottomSpacer);
    m_pRow->Add(m_pValueEdit);
  }
  // This uses the height the value edit set in its own DoInit, which the tests read as 230.
  SetFixedHeight(m_pValueEdit->GetFixedHeight());
  SetAttribute(L"inset", L"8,0,8,0");
  SetAttribute(L"bkcolor", L"#FF333333");
  SetAttribute(L"bordercolor", L"#FFAA5555");
  SetAttribute(L"bordersize", L"0");
  m_pSlider->SetFixedWidth(110);
  m_pSlider->SetFixedHeight(14);
  const wchar_t *look[][2] = {
      {L"bkimage", L"file='skin\\res\\slider_gray.png' corner = '4,0,4,0'"},
      {L"foreimage", L"file='skin\\res\\slider_blue_2.png' corner = '4,0,0,0''"},
      {L"thumbimage", L"file='skin\\res\\thumb_n.png'"},
      {L"thumbhotimage", L"file='skin\\res\\thumb_p.png'"},
      {L"thumbpushedimage", L"file='skin\\res\\thumb_p.png'"},
      {L"thumbdisabledimage", L"file='skin\\res\\thumb_dis.png'"},
      {L"thumbsize", L"14,14"},
      {L"value", L"0"},
  };
  for (auto &a : look)
    m_pSlider->SetAttribute(a[0], a[1]);
}

void CCst_ValAdjModual_UI::DoEvent(TEventUI &event)
{
  if (event.Type == EVENT_CST_SLIDER_VALUE) {
    // m_nValue changes only here, so an edit commit moves the slider but leaves GetValue
    // unchanged.
    m_nValue = cst::ParamValue(event.wParam);
    m_pValueEdit->SetValue(m_nValue);
    cst::SendToAncestor(this, kPages, EVENT_CST_VALUE_CHANGED, this);
    return;
  }
  if (event.Type == EVENT_CST_EDIT_VALUE) {
    int v = cst::ParamValue(event.wParam);
    // The event goes out only if the value differs from the slider's. Setting the slider does not
    // report back, so the two never loop.
    if (v != m_pSlider->GetValue()) {
      m_pSlider->SetValue(v);
      cst::SendToAncestor(this, {L"CCst_TxVAM_UI"}, EVENT_CST_VALUE_CHANGED, this);
    }
    return;
  }
  CCst_HorizontalLayoutUI::DoEvent(event);
}

CCst_TxVAM_UI::CCst_TxVAM_UI()
    : m_pColumn(m_parts.Make<CCst_VerticalLayoutUI>()),
      m_pCaption(m_parts.Make<CCst_LabelUI>()),
      m_pModule(m_parts.Make<CCst_ValAdjModual_UI>())
{
}

CControlUI *CCst_TxVAM_UI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_TxVAM") ? this : CCst_HorizontalLayoutUI::GetInterface(name);
}

void CCst_TxVAM_UI::DoInit()
{
  if (m_parts.Join()) {
    Add(m_pColumn);
    m_pColumn->Add(m_pCaption);
    m_pColumn->Add(m_pModule);
  }
  SetFixedHeight(60);
  SetAttribute(L"bkcolor", L"#FF333333");
  m_pCaption->SetAttribute(L"bkcolor", L"#FF333333");
  m_pCaption->SetAttribute(L"textcolor", L"#FFFFFFFF");
  m_pCaption->SetAttribute(L"align", L"left");
  m_pCaption->SetAttribute(L"font", L"5");
  m_pCaption->SetAttribute(L"padding", L"8,0,0,0");
}

void CCst_TxVAM_UI::DoEvent(TEventUI &event)
{
  if (event.Type == EVENT_CST_VALUE_CHANGED) {
    // The change is sent on with the wrapper as sender, and the event stops here.
    cst::SendToAncestor(this, kPages, EVENT_CST_VALUE_CHANGED, this);
    return;
  }
  CCst_HorizontalLayoutUI::DoEvent(event);
}
