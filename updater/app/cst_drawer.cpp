/*
 * Builds the drawer's strip of three buttons when the Cst_style attribute arrives, and handles
 * their events as one control. Hot, pushed and released states are applied to every button
 * together. Each release toggles between out and back, swaps the middle button's arrow images and
 * notifies the manager.
 */
#include "cst_drawer.h"

#include "ui_manager.h"

using ui::EqualsNoCase;

namespace {

// The image sets: outer buttons, then the arrows left, right, up and down.
enum { kBK, kVL, kVR, kHU, kHD };
// Rows follow kBK to kHD; the columns are the normal, hot and pushed images.
const wchar_t *const kImages[][3] = {
    {L"file='skin\\res\\BKNDrawer.png' ", L"file='skin\\res\\BKHDrawer.png' ", L"file='skin\\res\\BKPDrawer.png' "},
    {L"file='skin\\res\\VLNDrawer.png' ", L"file='skin\\res\\VLHDrawer.png' ", L"file='skin\\res\\VLPDrawer.png' "},
    {L"file='skin\\res\\VRNDrawer.png' ", L"file='skin\\res\\VRHDrawer.png' ", L"file='skin\\res\\VRPDrawer.png' "},
    {L"file='skin\\res\\HUNDrawer.png' ", L"file='skin\\res\\HUHDrawer.png' ", L"file='skin\\res\\HUPDrawer.png' "},
    {L"file='skin\\res\\HDNDrawer.png' ", L"file='skin\\res\\HDHDrawer.png' ", L"file='skin\\res\\HDPDrawer.png' "},
};

// By style (1 left to 4 down): the arrow while out and while back.
const int kOutArrow[] = {0, kVL, kHU, kVR, kHD};
// Index 0 is unused since styles start at 1. For example, style kUp (2) shows kHU while out and
// kHD while back.
const int kBackArrow[] = {0, kVR, kHD, kVL, kHU};

void SetImages(CControlUI *button, int set)
{
  button->SetAttribute(L"normalimage", kImages[set][0]);
  button->SetAttribute(L"hotimage", kImages[set][1]);
  button->SetAttribute(L"pushedimage", kImages[set][2]);
}

}  // namespace

CControlUI *CCst_DrawerUI::GetInterface(const wchar_t *name)
{
  return EqualsNoCase(name, L"Cst_Drawer") ? this : CVerticalLayoutUI::GetInterface(name);
}

void CCst_DrawerUI::SetAttribute(const wchar_t *name, const wchar_t *value)
{
  // A value matching none of the four leaves m_nStyle as it was, kLeft by default, and BuildStrip
  // runs either way.
  if (EqualsNoCase(name, L"Cst_style")) {
    const wchar_t *styles[] = {L"left", L"up", L"right", L"down"};
    for (int s = 0; s < 4; ++s)
      if (EqualsNoCase(value, styles[s]))
        m_nStyle = s + 1;
    BuildStrip();
  }
  // The attribute is also passed on to the base class.
  CVerticalLayoutUI::SetAttribute(name, value);
}

void CCst_DrawerUI::SetArrow(int set) { SetImages(m_pBtn2, set); }

void CCst_DrawerUI::BuildStrip()
{
  const bool across = m_nStyle == kUp || m_nStyle == kDown;  // a strip lying along the top or bottom
  // The strip is 13 pixels thick across the side it lies on: height for up and down, width for
  // left and right.
  SetAttribute(across ? L"height" : L"width", L"13");
  m_pBtn1 = new CCst_ButtonUI;
  m_pBtn1->SetAttribute(L"name", L"btn1");
  m_pBtn1->SetAttribute(L"bkcolor", L"#FF333333");
  SetImages(m_pBtn1, kBK);
  m_pBtn2 = new CCst_ButtonUI;
  m_pBtn2->SetAttribute(L"name", L"btn2");
  m_pBtn2->SetAttribute(across ? L"width" : L"height", L"30");
  m_pBtn2->SetAttribute(L"bkcolor", L"#FF228899");
  // The arrow starts as the out arrow, matching the initial m_bOut of 1.
  SetArrow(kOutArrow[m_nStyle]);
  m_pBtn3 = new CCst_ButtonUI;
  m_pBtn3->SetAttribute(L"name", L"btn3");
  m_pBtn3->SetAttribute(L"bkcolor", L"#FF333333");
  SetImages(m_pBtn3, kBK);
  CContainerUI *strip;
  if (across)
    strip = m_pHStrip = new CHorizontalLayoutUI;
  else
    strip = m_pVStrip = new CVerticalLayoutUI;
  // The strip joins the drawer before the buttons join the strip.
  Add(strip);
  for (CCst_ButtonUI *b : {m_pBtn1, m_pBtn2, m_pBtn3})
    strip->Add(b);
  for (CCst_ButtonUI *b : {m_pBtn1, m_pBtn2, m_pBtn3})
    b->OnEvent += MakeDelegate(this, &CCst_DrawerUI::OnButtonEvent);
}

bool CCst_DrawerUI::OnButtonEvent(void *param)
{
  const TEventUI &event = *static_cast<TEventUI *>(param);
  CCst_ButtonUI *buttons[] = {m_pBtn1, m_pBtn2, m_pBtn3};
  // Each event is applied to all three buttons, so the strip acts as one.
  switch (event.Type) {
    case UIEVENT_MOUSEENTER:
      for (CCst_ButtonUI *b : buttons)
        b->SetHot();
      break;
    case UIEVENT_MOUSELEAVE:
      for (CCst_ButtonUI *b : buttons)
        b->ClearHot();
      break;
    case UIEVENT_BUTTONDOWN:
    // A double-click presses just as a first press does.
    case UIEVENT_DBLCLICK:
      for (CCst_ButtonUI *b : buttons)
        b->Press();
      break;
    case UIEVENT_BUTTONUP: {
      for (CCst_ButtonUI *b : buttons)
        b->Release();
      // The first release turns the drawer back, the next one out again.
      m_bOut = m_bOut == 1 ? 0 : 1;
      SetArrow(m_bOut == 1 ? kOutArrow[m_nStyle] : kBackArrow[m_nStyle]);
      // Without a manager the state and arrow still toggle, but nobody is told.
      if (m_pManager)
        m_pManager->SendNotify(this, m_bOut == 1 ? L"DrawerOut" : L"DrawerBack");
      Invalidate();
      break;
    }
    default:
      break;
  }
  return true;
}
