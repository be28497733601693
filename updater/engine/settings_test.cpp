/*
 * Tests CConfigUpdater, which reads the updater's INI settings, and CConfigUpdaterEx, the
 * UpgradeResult.ini record of a run. Settings are compared whole as a 46-entry vector in a fixed
 * order, against defaults where keys are missing. The record tests check the order the keys are
 * written in, the time renewed on each save, how a failed write stays reported until reset, and
 * that a sealed record stays FAIL.
 */
#include "config_updater.h"
#include "config_updater_ex.h"
#include "engine_test_util.h"
#include "platform_ini.h"

namespace {

class SettingsTest : public mftest::EngineTest {
 protected:
  // Every value of the settings, in a fixed order, for whole comparisons.
  static std::vector<std::wstring> Values(const CConfigUpdater &c)
  {
    // Fifteen named values fill 0..14, NVRESERVE1..10 fill 15..24, VPIDRESERVE1..20 fill 25..44,
    // and TOOLTIMEOUT is 45, hence 46 entries.
    std::vector<std::wstring> v = {c.GetMODULE(), c.GetCGMM(), c.GetCGMR(), c.GetGTUD(), c.GetGTUDSET(),
                                   c.GetGTUDCHECK(), c.GetGTDELTA(), c.GetSYSCMD(), c.GetGTSN(),
                                   c.GetCFSN(), c.GetCGSN(), c.GetNVMETHOD(), c.GetNVFASTFLASH(),
                                   c.GetNVREADFILE(), c.GetNVWRITEFILE()};
    for (int i = 1; i <= 10; ++i)
      v.push_back(c.GetNVRESERVE(i));
    for (int i = 1; i <= 20; ++i)
      v.push_back(c.GetVPIDRESERVE(i));
    v.push_back(c.GetTOOLTIMEOUT());
    return v;
  }
  static std::vector<std::wstring> Defaults()
  {
    // Index 11 is NVMETHOD and 12 is NVFASTFLASH; every value not set here defaults to empty.
    std::vector<std::wstring> v(46);
    v[0] = L"Common";
    v[11] = L"3";
    v[12] = L"0";
    v[45] = L"1800";
    return v;
  }
};

// Every section the settings read, with "gtsn" in lower case yet read as GTSN, NVMETHOD present
// but empty, and only the first and last reserve slots set.
const char kFull[] =
    "[PROJECT_TYPE]\nMODULE=ZR501-A\n"
    "[MARK_TYPE]\nCGMM=AT+CGMM\nCGMR=AT+CGMR\nGTUD=AT+GTUD\nGTUDSET=AT+GTUDSET\n"
    "GTUDCHECK=AT+GTUDCHECK\nGTDELTA=AT+DELTA\n"
    "[SYS_TYPE]\nSYSCMD=AT+SYSCMD\n"
    "[NV_TYPE]\ngtsn=AT+GTSN\nCFSN=AT+CFSN\nCGSN=AT+CGSN\n"
    "[nv_info]\nNVMETHOD=\nNVFASTFLASH=1\nNVRESERVE1=modemst1\nNVRESERVE10=fsg\n"
    "NVREADFILE=MyRead\nNVWRITEFILE=MyWrite\n"
    "[VPID_INFO]\nVPIDRESERVE1=VID_1111&PID_2222\nVPIDRESERVE20=VID_3333&PID_4444\n"
    "[TOOL_INFO]\nTOOLTIMEOUT=600\n";

TEST_F(SettingsTest, EmptyUntilLoadedThenDefaultsForAMissingFile)
{
  CConfigUpdater c;
  // Before any Load every value is empty, not its default.
  EXPECT_EQ(Values(c), std::vector<std::wstring>(46));
  // A missing file still fills in the defaults.
  c.Load(L"no-such-settings.ini");
  EXPECT_EQ(Values(c), Defaults());
}

TEST_F(SettingsTest, LoadReadsEveryKeyAndASecondLoadReplacesAll)
{
  mftest::WriteBytes(dir_.path() / "ATSettings.ini", kFull);
  mftest::WriteBytes(dir_.path() / "Other.ini", "[PROJECT_TYPE]\nMODULE=ZM610\n");
  CConfigUpdater c;
  c.Load(L"ATSettings.ini");  // relative to the program directory
  std::vector<std::wstring> want = {L"ZR501-A", L"AT+CGMM", L"AT+CGMR", L"AT+GTUD", L"AT+GTUDSET",
                                    L"AT+GTUDCHECK", L"AT+DELTA", L"AT+SYSCMD", L"AT+GTSN", L"AT+CFSN",
                                    L"AT+CGSN", L"", L"1", L"MyRead", L"MyWrite"};
  // The reserves land at 15 (NVRESERVE1), 24 (NVRESERVE10), 25 (VPIDRESERVE1) and 44
  // (VPIDRESERVE20), following the order in Values.
  want.resize(46);
  want[15] = L"modemst1";
  want[24] = L"fsg";
  want[25] = L"VID_1111&PID_2222";
  want[44] = L"VID_3333&PID_4444";
  want[45] = L"600";
  EXPECT_EQ(Values(c), want);  // NVMETHOD present but empty stays empty

  // The second file sets only MODULE, so every other value falls back to its default rather than
  // keeping the first file's values.
  c.Load(L"Other.ini");
  std::vector<std::wstring> other = Defaults();
  other[0] = L"ZM610";
  EXPECT_EQ(Values(c), other);
}

TEST_F(SettingsTest, NvReserveSettersStayInMemory)
{
  mftest::WriteBytes(dir_.path() / "ATSettings.ini", kFull);
  const std::string before = mftest::ReadText(dir_.path() / "ATSettings.ini");
  CConfigUpdater c;
  c.Load(L"ATSettings.ini");
  // Setters change only memory: the file keeps its bytes, and a reload brings back its values, an
  // empty reserve 3 and "fsg" for reserve 10.
  c.SetNVRESERVE3(L"efs2");
  c.SetNVRESERVE10(L"");
  EXPECT_EQ(c.GetNVRESERVE3(), L"efs2");
  EXPECT_EQ(c.GetNVRESERVE10(), L"");
  EXPECT_EQ(mftest::ReadText(dir_.path() / "ATSettings.ini"), before);
  c.Load(L"ATSettings.ini");
  EXPECT_EQ(c.GetNVRESERVE3(), L"");
  EXPECT_EQ(c.GetNVRESERVE10(), L"fsg");
}

TEST_F(SettingsTest, ValuesAreCutAt1023Characters)
{
  // 2000 characters are written; the value read keeps 1023 of them.
  mftest::WriteBytes(dir_.path() / "s.ini", "[MARK_TYPE]\nCGMM=" + std::string(2000, 'A') + "\n");
  CConfigUpdater c;
  c.LoadFromFile(dir_.file("s.ini"));
  EXPECT_EQ(c.GetCGMM(), std::wstring(1023, L'A'));
  // LoadFromFile takes a full path, and GetIniPath reports it unchanged.
  EXPECT_EQ(c.GetIniPath(), dir_.file("s.ini"));
}

TEST_F(SettingsTest, ModuleDirectoryAndLocalTimeText)
{
  wchar_t buffer[260];
  // The program directory is the fixture's scratch directory, and the time comes from the
  // fixture's fixed clock, written without zero padding.
  CConfig::GetModuleDirectory(buffer);
  EXPECT_EQ(std::wstring(buffer), dir_.dir());
  CStringW t;
  CConfig::GetLocalTimeString(t);
  EXPECT_EQ(t, L"[2026-1-5 9:3:7]");
}

// The keys of RECORD_INFO in the order they stand in the file.
std::vector<std::string> RecordKeys(const std::string &text)
{
  // Lines without "=", such as the section header, are skipped; a key is everything before the
  // first "=".
  std::vector<std::string> keys;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.find('=') != std::string::npos)
      keys.push_back(line.substr(0, line.find('=')));
  return keys;
}

TEST_F(SettingsTest, FailureRecordWithoutAFile)
{
  CConfigUpdaterEx r;
  r.Load();
  r.SetResult(L"FAIL");
  // Load with no file, then Save, writes the six keys in this order; a Step never set reads back
  // as "0", and the other unset fields as empty.
  r.Save();
  std::string text = mftest::ReadText(dir_.path() / "UpgradeResult.ini");
  EXPECT_EQ(RecordKeys(text),
            (std::vector<std::string>{"Time", "Step", "NeedRte", "RtePath", "RteFile", "Result"}));
  CConfigUpdaterEx back;
  back.Load();
  EXPECT_EQ(back.GetStep(), L"0");
  EXPECT_EQ(back.GetNeedRte(), L"");
  EXPECT_EQ(back.GetRtePath(), L"");
  EXPECT_EQ(back.GetRteFile(), L"");
  EXPECT_EQ(back.GetResult(), L"FAIL");
  EXPECT_EQ(mfplat::IniRead(L"RECORD_INFO", L"Time", L"", dir_.file("UpgradeResult.ini")),
            L"[2026-1-5 9:3:7]");
}

TEST_F(SettingsTest, SavingAgainRenewsTimeAndKeepsTheRest)
{
  CConfigUpdaterEx r;
  r.SetStep(L"10");
  r.SetNeedRte(L"Upgrade_SUCCSESS");
  r.SetResult(L"SUCCESS");
  r.Save();
  // Advancing 61000 ms moves the minute and the second on by one each, showing that Save writes
  // the current time on every call.
  clock_.Advance(61000);
  r.Save();
  const std::wstring path = dir_.file("UpgradeResult.ini");
  EXPECT_EQ(mfplat::IniRead(L"RECORD_INFO", L"Time", L"", path), L"[2026-1-5 9:4:8]");
  CConfigUpdaterEx back;
  back.Load();
  EXPECT_EQ(back.GetStep(), L"10");
  EXPECT_EQ(back.GetNeedRte(), L"Upgrade_SUCCSESS");
  EXPECT_EQ(back.GetResult(), L"SUCCESS");
  // Two saves still leave six keys, with none repeated.
  EXPECT_EQ(RecordKeys(mftest::ReadText(dir_.path() / "UpgradeResult.ini")).size(), 6u);

  // A record without Step reads it as "0".
  mftest::WriteBytes(dir_.path() / "partial.ini", "[RECORD_INFO]\nResult=FAIL\n");
  back.LoadFromFile(dir_.file("partial.ini"));
  EXPECT_EQ(back.GetStep(), L"0");
  EXPECT_EQ(back.GetResult(), L"FAIL");
}

// A record that cannot be written must not leave an older SUCCESS (or half of one) to answer for
// the run: it is removed, and what happened stays told until the next run starts.
TEST_F(SettingsTest, RecordThatCannotBeWritten)
{
  const std::filesystem::path file = dir_.path() / "UpgradeResult.ini";
  const std::string older =
      "[RECORD_INFO]\nTime=\nStep=10\nNeedRte=Upgrade_SUCCSESS\nRtePath=\nRteFile=\nResult=SUCCESS\n";
  CConfigUpdaterEx r;
  // A fresh record is kWritten with no problem text.
  EXPECT_EQ(r.GetWriteState(), CConfigUpdaterEx::kWritten);
  EXPECT_EQ(r.WriteProblem(), L"");
#ifndef _WIN32
  {
    SCOPED_TRACE("the disk is full");
    mftest::WriteBytes(file, older);
    r.Load();
    r.SetResult(L"FAIL");
    {
      // NoFileGrowth makes writes that grow a file fail, as on a full disk; Save then removes the
      // older SUCCESS record and reports kNotWritten.
      mftest::NoFileGrowth full;
      EXPECT_FALSE(r.Save());
    }
    EXPECT_FALSE(std::filesystem::exists(file));  // no record rather than the older one
    EXPECT_EQ(r.GetWriteState(), CConfigUpdaterEx::kNotWritten);
    EXPECT_EQ(r.WriteProblem(), L"UpgradeResult.ini could not be written: this run's result is not recorded!");
  }
#endif
  {
    SCOPED_TRACE("a folder stands in its place");
    // A directory at the record's path can be neither written nor removed, so the old content
    // stays and the state is kStale.
    std::filesystem::create_directory(file);
    EXPECT_FALSE(r.Save());
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_EQ(r.GetWriteState(), CConfigUpdaterEx::kStale);
    EXPECT_EQ(r.WriteProblem(),
              L"UpgradeResult.ini could not be written or removed: what it holds is not this run's result!");
  }
  // A later write that goes through does not hide it; the next run's reset does.
  std::filesystem::remove(file);
  EXPECT_TRUE(r.Save());
  EXPECT_EQ(r.GetWriteState(), CConfigUpdaterEx::kStale);
  r.ResetWriteState();
  EXPECT_EQ(r.GetWriteState(), CConfigUpdaterEx::kWritten);
  EXPECT_EQ(r.WriteProblem(), L"");
}

// A run cut short makes the file's record a failure, which no later save of the run replaces.
TEST_F(SettingsTest, SealedRecordStaysFailed)
{
  mftest::WriteBytes(dir_.path() / "UpgradeResult.ini",
                     "[RECORD_INFO]\nTime=\nStep=6\nNeedRte=UpgradeStep1_Fail\nRtePath=\nRteFile=\nResult=SUCCESS\n");
  CConfigUpdaterEx r;
  r.SetStep(L"10");  // what the run was filling: not used by the seal
  r.SealAsFailed();
  r.SetResult(L"SUCCESS");
  EXPECT_TRUE(r.Save());
  CConfigUpdaterEx back;
  back.Load();
  // The record reads back Step 6 and NeedRte from the file, not the 10 set in memory, with Result
  // FAIL despite the SUCCESS saved after the seal.
  EXPECT_EQ(back.GetStep(), L"6");
  EXPECT_EQ(back.GetNeedRte(), L"UpgradeStep1_Fail");
  EXPECT_EQ(back.GetResult(), L"FAIL");
}

}  // namespace
