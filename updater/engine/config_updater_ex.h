// The record of a whole-package download's outcome in "UpgradeResult.ini", section RECORD_INFO.
// Besides its six keys it may note that the module's identity was not written back after the
// download (key Identity); the key stands in the file only while it says so.
#pragma once

#include "config.h"

class CConfigUpdaterEx : public CConfig {
 public:
  ~CConfigUpdaterEx() override = default;
  static CConfigUpdaterEx &GetInstance();

  void Load();  // "UpgradeResult.ini" in the program directory
  void LoadFromFile(const CStringW &path);
  void Save();
  void SaveToFile(const CStringW &path);  // renews Time, then writes all six keys (and Identity)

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
};
