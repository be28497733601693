// The updater's main window: every input of an update, the worker's progress, log and status
// lines, the result window at the end and the handles of the external tools the worker starts.
// It lives as a child of the host dialog, which it moves, sizes and closes through the window
// services.
#pragma once

#include <vector>

#include "control_factory.h"
#include "ui_controls.h"
#include "ui_list.h"
#include "ui_window.h"

extern CStringW g_SelectedPort;  // the port text last chosen in the port window, upper-cased

class CDuiFrameWnd : public WindowImplBase {
 public:
  static constexpr int kMaxChildProcesses = 20;
  static constexpr unsigned kFitTimer = 999;

  CDuiFrameWnd();
  ~CDuiFrameWnd() override;

  const wchar_t *GetWindowClassName() const override { return L"DUIMainFrame"; }
  intptr_t HandleMessage(unsigned msg, uintptr_t wParam, intptr_t lParam) override;
  void InitWindow() override;
  void Notify(TNotifyUI &msg) override;
  CControlUI *CreateControl(const wchar_t *className) override;

  void SetOwner(UIHWND owner, UIHWND self);
  void AddChildProcess(uintptr_t process);
  void RemoveChildProcess(uintptr_t process);
  void TerminateChildProcesses();

  void SetPlatformMode(int mode);
  void SetProgress(CProgressUI *progress, int percent);
  void EnableInputControls(bool on);
  void PrepareUpdateUi();
  void EnableControlsAfterUpdate();
  // The result window, with the note the run left under its result (none when empty).
  void OnUpdateFinished(int result, const CDuiString &note = CDuiString());
  void GatherInputs(CDuiString &portText, int &portNumber, int &updateType, CDuiString &file);
  int ValidateInputs(const CDuiString &portText, int portNumber, int updateType, const CDuiString &file);
  int WarnIfToolRunning(int kind);
  void FillSettingsCombo();
  void ApplyConfigToUi();
  void AddComboItem(CComboUI *combo, const CDuiString &text);
  void SetOptionHighlight(int on, CControlUI *control);
  void DetectConnectedDevice();
  // The process id of the first running program whose name holds name (upper-cased on both
  // sides); 0 when none runs or the list cannot be had.
  static uint32_t FindProcessByName(const wchar_t *name);
  // g_PortKind of an upper-cased port text: 1 AT, 2 modem, 3 diagnostics, 4 QDLoader, 0 other.
  static int PortKindOf(const CStringW &upperText);
  // "a.b.c.d" from the program's version resource; empty without one.
  static CDuiString ProgramVersion();

  int m_nNvSectionCount = 0;
  int m_nPlatform = 0;
  int m_bManual = 0;
  int m_bResetOn = 1;
  int m_bCheckFwOn = 1;
  UIHWND m_hOwner = nullptr;
  uintptr_t m_hChildProcess[kMaxChildProcesses] = {};
  int m_nUpdateType = 0;

 protected:
  CDuiString GetSkinFile() override { return L"//skin//xml//duilib.xml"; }
  CDuiString GetSkinFolder() override { return L""; }

 private:
  void OnWorkerText(uintptr_t text, intptr_t lParam);
  void AppendLog(const CStringW &text);  // to the log view, scrolled to its end
  void OnRebootResult(bool succeeded, uintptr_t wParam);
  // The note a run's end leaves, on a line of its own under the result in the status band, which
  // grows by that line; an empty note hides the line and gives the band its skin's height again.
  void ShowEndNote(const CStringW &note);
  void ReapplyPlatform();
  void SetControlEnabled(CControlUI *control, bool on);
  // The inputs an update disables while it runs (mouse too) and enables again at its end.
  std::vector<CControlUI *> UpdateInputs() const;

  // Control events.
  void OnClickSender(const CDuiString &name, bool &stop);
  // The whole-package (1) or delta (2) set-up of the inputs.
  void SetUpUpdateType(int type);
  void BrowseFile();
  void AddNvSection();
  void StartUpdate();
  void ChoosePort();
  void CheckReconnectDelay();
  void FitOwner(CControlUI *sender);

  CControlFactory m_factory;

  COptionUI *m_pPlatQualcomm = nullptr, *m_pPlatMtk = nullptr;
  CLabelUI *m_pSelectPoName = nullptr;
  COptionUI *m_pRadio1 = nullptr, *m_pEraseAll = nullptr, *m_pBackup = nullptr, *m_pRadio2 = nullptr;
  CControlUI *m_pFwFile = nullptr;
  CControlUI *m_pSelectPo = nullptr, *m_pBrowseFile = nullptr, *m_pDownload = nullptr, *m_pConfig = nullptr;
  CRichEditUI *m_pLog = nullptr;
  CProgressUI *m_pProgress = nullptr;
  CLabelUI *m_pTips = nullptr, *m_pNote = nullptr;
  CControlUI *m_pStatusBand = nullptr;
  int m_nStatusBandHeight = 0;  // the band's height without a note
  CControlUI *m_pNvFile = nullptr, *m_pBrowseNv = nullptr, *m_pBackupBtn = nullptr, *m_pRestoreBtn = nullptr,
             *m_pSaharaBtn = nullptr;
  COptionUI *m_pManual = nullptr, *m_pEnableReset = nullptr, *m_pEnableCheckFw = nullptr;
  CControlUI *m_pReconnectDelay = nullptr;
  CControlUI *m_pOptX = nullptr, *m_pOptY = nullptr;
  CComboUI *m_pNvSections = nullptr, *m_pSettings = nullptr;
  CControlUI *m_pAddSection = nullptr, *m_pNewSection = nullptr;
};
