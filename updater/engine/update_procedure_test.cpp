/*
 * Checks that a CUpdateProcedure takes a copy of the loaded settings when it is built, and that
 * its NV item buffers are zeroed and freed and its partition entries start cleared. The fixture
 * writes an INI file with a fixed module and the given NV_INFO lines, then loads it into the
 * CConfigUpdater singleton. Each test loads settings before it builds a procedure, because the
 * procedure reads them only at construction.
 */
#include <algorithm>
#include <memory>

#include "config_updater.h"
#include "engine_test_util.h"
#include "update_procedure.h"

namespace {

class UpdateProcedureTest : public mftest::EngineTest {
 protected:
  // The [PROJECT_TYPE] header and MODULE line are always written, so only the NV_INFO section
  // changes from test to test.
  void LoadSettings(const std::string &nvInfo)
  {
    mftest::WriteBytes(dir_.path() / "ATSettings.ini", "[PROJECT_TYPE]\nMODULE=ZG800\n[NV_INFO]\n" + nvInfo);
    CConfigUpdater::GetInstance().Load(L"ATSettings.ini");
  }
};

TEST_F(UpdateProcedureTest, CopiesTheSettingsAtTheStart)
{
  LoadSettings("NVMETHOD=1\nNVRESERVE10=fsg\nNVREADFILE=R\n");
  CUpdateProcedure run;
  EXPECT_EQ(run.m_nProgress, 0);
  EXPECT_EQ(run.m_nMatchState, -1);
  EXPECT_EQ(run.m_strModule, L"ZG800");
  EXPECT_EQ(run.m_strNvMethod, L"1");
  // NVFASTFLASH is absent from the file yet reads "0", while the absent NVWRITEFILE reads empty.
  EXPECT_EQ(run.m_strNvFastFlash, L"0");
  EXPECT_EQ(run.m_strNvReadFile, L"R");
  EXPECT_EQ(run.m_strNvWriteFile, L"");
  // NVRESERVE10 lands at index 9: the slots are numbered from 1 in the file.
  EXPECT_EQ(run.m_arrNvReserve[9], L"fsg");
  EXPECT_EQ(run.HasNvReserve(), 1);

  // The singleton is changed after construction; the run keeps its copy until LoadNvSlots reads
  // the slots again, and the emptied slot then leaves no reserve.
  CConfigUpdater::GetInstance().SetNVRESERVE10(L"");  // later changes do not reach the run
  EXPECT_EQ(run.m_arrNvReserve[9], L"fsg");
  run.LoadNvSlots();
  EXPECT_EQ(run.HasNvReserve(), 0);

  run.ClearSettings();
  EXPECT_EQ(run.m_strModule, L"");
  EXPECT_EQ(run.m_strNvMethod, L"");
}

TEST_F(UpdateProcedureTest, NoReserveWhenAllSlotsAreEmpty)
{
  // A slot that is present but empty counts as no reserve at all.
  LoadSettings("NVRESERVE1=\n");
  EXPECT_EQ(CUpdateProcedure().HasNvReserve(), 0);
}

TEST_F(UpdateProcedureTest, ItemBuffersAreZeroedAndFreed)
{
  LoadSettings("");
  // The count is measured against its value before construction, since other buffers may already
  // be live.
  const int before = NvItem::LiveBuffers();
  auto run = std::make_unique<CUpdateProcedure>();
  // Construction allocates one buffer per item, kNvItems in all, and destruction releases every
  // one of them.
  EXPECT_EQ(NvItem::LiveBuffers(), before + CUpdateProcedure::kNvItems);
  for (const NvItem &item : run->m_nvItems) {
    ASSERT_NE(item.data, nullptr);
    EXPECT_EQ(std::count(item.data, item.data + NvItem::kDataSize, 0), static_cast<long>(NvItem::kDataSize));
    EXPECT_EQ(item.name[0], '\0');
  }
  run.reset();
  EXPECT_EQ(NvItem::LiveBuffers(), before);
}

TEST_F(UpdateProcedureTest, PartitionEntriesStartClearAndClearWhole)
{
  LoadSettings("");
  CUpdateProcedure run;
  PartitionEntry &e = run.m_exactEntries[3];
  EXPECT_EQ(e.used, 0);
  e.used = 1;
  e.label = L"fsg";
  e.start_sector = L"1024";
  // A copy keeps the values. Clear then resets the flag and every text field of the original.
  PartitionEntry copy = e;
  EXPECT_EQ(copy.used, 1);
  EXPECT_EQ(copy.label, L"fsg");
  e.Clear();
  EXPECT_EQ(e.used, 0);
  EXPECT_EQ(e.label, L"");
  EXPECT_EQ(e.start_sector, L"");
  EXPECT_EQ(run.m_likeEntries[9].used, 0);
}

}  // namespace
