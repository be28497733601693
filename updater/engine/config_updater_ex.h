// The record of a whole-package download's outcome in "UpgradeResult.ini", section RECORD_INFO.
// RtePath and RteFile name, while any backup of NV data waits to be written back to its module,
// the folder and name of the list of such backups ("RestorePending.txt"); they are empty otherwise.
// Besides its six keys it may note that the module's identity was not written back after the
// download (key Identity); the key stands in the file only while it says so.
// A record that cannot be written whole is removed, so that no older run's record (or half of
// one) answers for this run; the run's end tells what happened through WriteProblem. Writes of
// the file by the records of one process take turns.
#pragma once

#include <atomic>

#include "config.h"

class CConfigUpdaterEx : public CConfig {
 public:
  ~CConfigUpdaterEx() override = default;
  static CConfigUpdaterEx &GetInstance();

  void Load();  // "UpgradeResult.ini" in the program directory
  void LoadFromFile(const CStringW &path);
  // Renew Time, then write all six keys (and Identity); false when the record could not be written.
  bool Save();
  bool SaveToFile(const CStringW &path);

  // How the writes since the last reset went; a failure stays until the next reset.
  enum WriteState { kWritten, kNotWritten /* and removed */, kStale /* not even removed */ };
  WriteState GetWriteState() const { return static_cast<WriteState>(m_writeState.load()); }
  void ResetWriteState() { m_writeState = kWritten; }
  // What a run's end tells of a record it could not write; empty when every write went through.
  CStringW WriteProblem() const;

  // The file's record with RtePath and RteFile as the list of pending backups now stands, the rest
  // as read: called as the list changes, so that a run killed outright still leaves the pointer.
  void RefreshPendingPlace();

  // A run cut short: the file's record is made a failure (as read, with Result "FAIL") and no
  // later save of this object changes it. Callable from another thread than the run's, which may
  // be filling this object's values meanwhile: those are not used.
  void SealAsFailed();

  CStringW GetStep() const { return Step; }
  CStringW GetNeedRte() const { return NeedRte; }
  CStringW GetRtePath() const { return RtePath; }
  CStringW GetRteFile() const { return RteFile; }
  CStringW GetResult() const { return Result; }
  CStringW GetIdentity() const { return Identity; }
  void SetStep(const CStringW &v) { Step = v; }
  void SetNeedRte(const CStringW &v) { NeedRte = v; }
  void SetRtePath(const CStringW &v) { RtePath = v; }
  void SetRteFile(const CStringW &v) { RteFile = v; }
  void SetResult(const CStringW &v) { Result = v; }
  void SetIdentity(const CStringW &v) { Identity = v; }

 private:
  CStringW Time, Step, NeedRte, RtePath, RteFile, Result;
  CStringW Identity;  // empty, or what was not written back, such as "SN_IMEI_NOT_RESTORED"
  std::atomic<int> m_writeState{kWritten};  // written by the worker, read by the window
  bool m_sealed = false;                    // guarded by the process's write turn

  bool Write(const CStringW &path);
};
