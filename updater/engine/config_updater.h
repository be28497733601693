// The project settings: module family, AT command verbs, NV backup options and extra USB
// identities, read from the settings INI file with a default for every missing value.
#pragma once

#include "config.h"

class CConfigUpdater : public CConfig {
 public:
  static constexpr int kNvReserveCount = 10;
  static constexpr int kVpidReserveCount = 20;  // 1-10 Qualcomm family, 11-20 MediaTek

  ~CConfigUpdater() override = default;
  static CConfigUpdater &GetInstance();

  // name is relative to the program directory.
  void Load(const CStringW &name);
  void LoadFromFile(const CStringW &path);

  CStringW GetMODULE() const { return MODULE; }
  CStringW GetCGMM() const { return CGMM; }
  CStringW GetCGMR() const { return CGMR; }
  CStringW GetGTUD() const { return GTUD; }
  CStringW GetGTUDSET() const { return GTUDSET; }
  CStringW GetGTUDCHECK() const { return GTUDCHECK; }
  CStringW GetGTDELTA() const { return GTDELTA; }
  CStringW GetSYSCMD() const { return SYSCMD; }
  CStringW GetGTSN() const { return GTSN; }
  CStringW GetCFSN() const { return CFSN; }
  CStringW GetCGSN() const { return CGSN; }
  CStringW GetNVMETHOD() const { return NVMETHOD; }
  CStringW GetNVFASTFLASH() const { return NVFASTFLASH; }
  CStringW GetNVREADFILE() const { return NVREADFILE; }
  CStringW GetNVWRITEFILE() const { return NVWRITEFILE; }
  // The longest an external flash tool may run, in seconds (TOOL_INFO/TOOLTIMEOUT).
  CStringW GetTOOLTIMEOUT() const { return TOOLTIMEOUT; }

  // Slot i (1 to 10) of NVRESERVE; the setters change memory only, never the file.
  CStringW GetNVRESERVE(int i) const { return NVRESERVE[i - 1]; }
  void SetNVRESERVE(int i, const CStringW &value) { NVRESERVE[i - 1] = value; }
#define MODFLASH_NVRESERVE(n)                                                    \
  CStringW GetNVRESERVE##n() const { return GetNVRESERVE(n); }                   \
  void SetNVRESERVE##n(const CStringW &value) { SetNVRESERVE(n, value); }
  MODFLASH_NVRESERVE(1) MODFLASH_NVRESERVE(2) MODFLASH_NVRESERVE(3) MODFLASH_NVRESERVE(4)
  MODFLASH_NVRESERVE(5) MODFLASH_NVRESERVE(6) MODFLASH_NVRESERVE(7) MODFLASH_NVRESERVE(8)
  MODFLASH_NVRESERVE(9) MODFLASH_NVRESERVE(10)
#undef MODFLASH_NVRESERVE

  CStringW GetVPIDRESERVE(int i) const { return VPIDRESERVE[i - 1]; }  // 1 to 20

  // USB identity tests on a device-instance ID (case-sensitive substring searches).
  int IsSupportedDeviceId(const CStringW &deviceId) const;
  // Writes 1 (Qualcomm family), 2 (MediaTek) or 0; returns 1 when a platform was found.
  int DetectPlatformFromDeviceId(const CStringW &deviceId, int &platform) const;

 private:
  CStringW MODULE, CGMM, CGMR, GTUD, GTUDSET, GTUDCHECK, GTDELTA, SYSCMD, GTSN, CFSN, CGSN;
  CStringW NVMETHOD, NVFASTFLASH;
  CStringW NVRESERVE[kNvReserveCount];
  CStringW NVREADFILE, NVWRITEFILE;
  CStringW TOOLTIMEOUT;
  CStringW VPIDRESERVE[kVpidReserveCount];
};
