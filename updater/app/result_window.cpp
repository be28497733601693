/*
 * Shows an update's result with a countdown. On "windowinit", Notify sets the count to 5, disables
 * the OK button with "5(s)", writes the result text and, when SetHandles recorded this window's
 * own handle, starts a 900 ms timer. Each tick passes through HandleMessage to OnTimer, which
 * shows the count and then lowers it. Once the count drops below zero, OK shows "OK", is enabled,
 * and the window closes. The close button ends the window at once.
 */
#include "result_window.h"

#include <algorithm>

#include "ui_container.h"
#include "ui_controls.h"

void CDuiFrameWndNotify::SetHandles(UIHWND owner, UIHWND self)
{
  m_hOwner = owner;
  m_hSelf = self;
}

void CDuiFrameWndNotify::ShowNote(const CDuiString &note)
{
  auto *line = dynamic_cast<CLabelUI *>(m_pm.FindControl(L"notify_note"));
  CControlUI *result = m_pm.FindControl(L"notify_warnmsg");
  if (note.IsEmpty() || !line || !result)
    return;
  line->SetText(note.c_str());
  line->SetVisible(true);
  // The line is one line of text in the result's column, which the skin has laid out by now.
  const KRect client = GetClientRect();
  // Margins are the client width beyond the result column, for example 360 − 328 = 32.
  const int margins = client.GetWidth() - result->GetPos().GetWidth();
  const KRect &pad = line->GetTextPadding();
  const int text = m_pm.MeasureText(note, line->GetFont(), line->GetTextStyle()).cx + pad.left + pad.right;
  // The window never narrows: text of 500 pixels gives 532, while text of 100 pixels keeps 360.
  const int width = std::max(client.GetWidth(), text + margins);
  auto *column = dynamic_cast<CContainerUI *>(line->GetParent());
  // Grows by the note line plus the column's spacing, for example 190 + 20 + 16 = 226.
  const int height = client.GetHeight() + line->GetFixedHeight() + (column ? column->GetChildPadding() : 0);
  ResizeClient(width, height);
  CenterWindow();
}

void CDuiFrameWndNotify::CloseNow()
{
  // The timer lives on the window's own handle, which Create gave the caller.
  if (m_hSelf == GetHWND())
    KillTimer(TIMER_NOTIFY_COUNTDOWN);
  // Posting queues the close instead of running it inside the current handler.
  PostMessage(ui::kMsgClose, 0, 0);
}

void CDuiFrameWndNotify::Notify(TNotifyUI &msg)
{
  CDuiString sender = msg.pSender ? msg.pSender->GetName() : CDuiString();
  if (msg.sType == L"windowinit") {
    m_bCountdownOver = false;
    m_nCountdown = 5;
    m_pWarnMsg = m_pm.FindControl(L"notify_warnmsg");
    m_pOkBtn = m_pm.FindControl(L"notify_okbtn");
    m_pOkBtn->SetText(L"5(s)");
    m_pOkBtn->SetEnabled(false);
    m_pWarnMsg->SetText(ResultText());
    if (m_hSelf == GetHWND())
      SetTimer(TIMER_NOTIFY_COUNTDOWN, kStepMs);
  } else if (msg.sType == L"click" && sender == L"notify_closebtn") {
    CloseNow();
    return;
  } else if (msg.sType == L"click" && sender == L"notify_okbtn") {
    // During the countdown the button is disabled, and even a click delivered anyway does nothing.
    if (m_bCountdownOver)
      CloseNow();
  }
  WindowImplBase::Notify(msg);
}

intptr_t CDuiFrameWndNotify::OnTimer(unsigned, uintptr_t wParam, intptr_t)
{
  // Timers with other IDs are ignored and change nothing.
  if (wParam != TIMER_NOTIFY_COUNTDOWN)
    return 0;
  // The value shown is the count before decrementing: ticks show 5, 4, 3, 2 and 1, and the sixth
  // tick (count −1) closes the window at 5400 ms.
  int shown = m_nCountdown--;
  CDuiString step;
  step.Format(L"%d(s)", shown);
  if (m_nCountdown < 0) {
    m_bCountdownOver = true;
    m_pOkBtn->SetText(L"OK");
    m_pOkBtn->SetEnabled(true);
    CloseNow();
  } else {
    m_pOkBtn->SetText(step.c_str());
  }
  m_pWarnMsg->SetText(ResultText());
  return 0;
}

intptr_t CDuiFrameWndNotify::HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam)
{
  if (msg == ui::kMsgTimer)
    return OnTimer(msg, wParam, lParam);
  return WindowImplBase::HandleMessage(msg, wParam, lParam);
}
