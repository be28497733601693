#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "module_sim.h"
#include "serial_test_util.h"
#include "update_procedure.h"

namespace {

// The NV calls against the diagnostics port's simulator on COM3, on a flow clock: each wait for an
// answer ends once the module has answered.
class NvBackupTest : public mftest::SerialTest {
 protected:
  NvBackupTest() : use_(flow_) { flow_.settled = [this] { return !diag_ || diag_->Idle(); }; }
  mftest::DiagSim &Diag()
  {
    diag_ = std::make_unique<mftest::DiagSim>(dir_.path(), 3);
    return *diag_;
  }
  CStringW List(const std::string &text)
  {
    mftest::WriteBytes(dir_.path() / "NVbackup_modem.txt", text);
    return dir_.file("NVbackup_modem.txt");
  }
  // The backup files, without their indexes.
  std::vector<std::filesystem::path> BackupFiles()
  {
    std::vector<std::filesystem::path> v;
    for (const auto &e : std::filesystem::directory_iterator(dir_.path() / "NVBAK"))
      if (e.path().extension() != ".idx")
        v.push_back(e.path());
    return v;
  }
  static size_t Count(const std::string &log, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
      ++n;
    return n;
  }
  CUpdateProcedure proc_;
  mftest::FlowClock flow_;
  mfplat::ScopedClock use_;
  std::unique_ptr<mftest::DiagSim> diag_;
};

TEST_F(NvBackupTest, ListLines)
{
  int count = -1;
  std::string longName(80, 'n');
  // A tab separates as a blank does; a line whose first word is not wholly a number of 16 bits
  // names no item.
  ASSERT_EQ(proc_.GetBackupNvInfos(List("550 IMEI_NV\n\n550  a b\nabc 7\nNoBlank\n+12 x\n 5 lead\n4 " + longName +
                                        "\r\n550\tNV_UE_IMEI_I\n7\ta b\tc\n \t \n30\n0x226 NV_UE_IMEI_I\n"
                                        "-550 NV_UE_IMEI_I\n550abc x\n65536 x\n99999999999999999999 x\n- x\n"
                                        "0000065535 max\n-0 zero\n"),
                                   count),
            1);
  struct Want {
    int id;
    std::string name;
  } want[] = {{550, " IMEI_NV"}, {550, " b"},  {12, " x"}, {4, " " + longName.substr(0, 62)},
              {550, "\tNV_UE_IMEI_I"}, {7, "\tc"}, {30, "30"}, {65535, " max"}, {0, " zero"}};
  ASSERT_EQ(count, 9);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(proc_.m_nvItems[i].id, want[i].id) << i;
    EXPECT_EQ(std::string(proc_.m_nvItems[i].name), want[i].name) << i;
  }
  EXPECT_EQ(std::string(proc_.m_nvLinesWithoutNumber),
            "\"abc 7\", \"NoBlank\", \" 5 lead\", \"0x226 NV_UE_IMEI_I\", \"-550 NV_UE_IMEI_I\", \"550abc x\", "
            "\"65536 x\", \"99999999999999999999 x\", \"- x\"");
  EXPECT_EQ(Count(WholeLog(), "no item number in this line, skipped"), 9u);
  proc_.m_nvItems[4].backup = NvItem::kFailed;
  EXPECT_EQ(std::string(proc_.NvItemsNotBackedUp(count)), "No.550 NV_UE_IMEI_I");
  proc_.m_nvItems[4].backup = NvItem::kNotTried;
  EXPECT_NE(WholeLog().find("[QCN]Get backup NV infos: \t550 IMEI_NV\n"), std::string::npos);

  std::string many;
  for (int i = 0; i < 300; ++i)
    many += std::to_string(i) + " item\n";
  EXPECT_EQ(proc_.GetBackupNvInfos(List(many), count), 1);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(proc_.m_nvItems[255].id, 255);
  EXPECT_EQ(Count(WholeLog(), "the rest is dropped"), 1u);
  // Lines past the table are in no backup, as a failed read is; the next list starts afresh.
  EXPECT_EQ(std::string(proc_.NvItemsNotBackedUp(count)), "44 item(s) past the first 256 of the list");
  proc_.m_nvItems[3].backup = NvItem::kFailed;
  EXPECT_EQ(std::string(proc_.NvItemsNotBackedUp(count)), "No.3 item, 44 item(s) past the first 256 of the list");
  proc_.m_nvItems[3].backup = NvItem::kNotTried;

  EXPECT_EQ(std::string(proc_.m_nvLinesWithoutNumber), "");  // a new list starts afresh

  count = 9;
  EXPECT_EQ(proc_.GetBackupNvInfos(L"", count), 0);
  EXPECT_EQ(count, 9);  // not written
  EXPECT_EQ(std::string(proc_.NvItemsNotBackedUp(0)), "");
  EXPECT_EQ(proc_.GetBackupNvInfos(dir_.file("absent.txt"), count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(NvBackupTest, BackupSkipsAFailedItemAndRestoreWritesOnlyWhatWasRead)
{
  mftest::DiagSim &sim = Diag();
  sim.SetItems({{10, "first"}, {20, "second"}, {30, "third"}});
  sim.FailReads({{20, 4}});  // a status that is not "not set"
  int count = 0;
  ASSERT_EQ(proc_.GetBackupNvInfos(List("10 a\n20 b\n30 c\n"), count), 1);
  flow_.Advance(0x80000000u);  // the tick count has passed 2^31 ms
  const uint32_t ticks = flow_.TickCount();  // when the backup starts
  ASSERT_EQ(proc_.BackupNVData(dir_.dir(), count, 3), 1);

  auto files = BackupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), "Time_" + std::to_string(static_cast<int>(ticks)) + "_nvbak.bin");
  EXPECT_EQ(files[0].filename().string().rfind("Time_-", 0), 0u);
  EXPECT_EQ(std::wstring(proc_.m_strNvBackupFile), dir_.dir() + L"NVBAK\\" + files[0].filename().wstring());
  std::string bytes = mftest::ReadText(files[0]);
  ASSERT_EQ(bytes.size(), 16384u);
  std::string first = "first", third = "third";
  first.resize(8192, '\0');
  third.resize(8192, '\0');
  EXPECT_TRUE(bytes == first + third);
  // The index beside it: every listed item, with the offset of its record when it has one.
  EXPECT_EQ(mftest::ReadText(files[0].string() + ".idx"), "10\ta\tOK\t0\r\n20\tb\tFAIL\tnone\r\n30\tc\tOK\t8192\r\n");
  std::string log = WholeLog();
  EXPECT_EQ(Count(log, "the index[1], the No.20"), 2u);
  EXPECT_EQ(Count(log, "to read NV Info\n"), 4u);  // 0, 1 and 1 again for item 20, then 2
  EXPECT_EQ(Count(log, "to read NV Info success!"), 2u);

  sim.SetItems({});  // erased by the download
  ASSERT_EQ(proc_.RestoreNVData(count, 3), 1);
  EXPECT_EQ(sim.Writes(), (std::vector<int>{10, 30}));
  EXPECT_EQ(sim.Items()[10].substr(0, 6), std::string("first\0", 6));
  EXPECT_EQ(sim.Items()[10].size(), 128u);
  EXPECT_NE(WholeLog().find("skip index:1, No.20"), std::string::npos);

  // An item that was read and cannot be written back fails the restore; the others still go back.
  sim.SetItems({});
  sim.FailWrites({10});
  const std::string log0 = WholeLog();
  EXPECT_EQ(proc_.RestoreNVData(count, 3), 0);
  EXPECT_EQ(sim.Writes(), (std::vector<int>{10, 30, 30}));
  log = WholeLogSince(log0);
  EXPECT_EQ(Count(log, "index:0,\t No.10"), 2u);
  EXPECT_EQ(Count(log, "to restore NV info success!"), 1u);
  EXPECT_NE(log.find("[QCN]RestoreNVData 1 item(s) could not be written back."), std::string::npos);
}

// How each read ended, in the items and their index: an item the module holds no value for is
// no failure and is not written back; one refused, failed or never answered is in no backup.
TEST_F(NvBackupTest, ReadOutcomes)
{
  mftest::DiagSim &sim = Diag();
  sim.SetItems({{10, "kept"}, {20, "x"}, {30, "x"}, {40, "x"}, {50, "x"}});
  sim.FailReads({{20, diag::kNvNotActive}, {30, 6}, {40, mftest::DiagSim::kRefused}, {50, mftest::DiagSim::kNoAnswer}});
  int count = 0;
  ASSERT_EQ(proc_.GetBackupNvInfos(List("10 a\n20 unset\n30 bad\n40 refused\n50 silent\n"), count), 1);
  ASSERT_EQ(proc_.BackupNVData(dir_.dir(), count, 3), 1);
  const NvItem::Backup want[] = {NvItem::kRead, NvItem::kNotSet, NvItem::kFailed, NvItem::kFailed, NvItem::kFailed};
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(want[i], proc_.m_nvItems[i].backup) << i;
  EXPECT_EQ(mftest::ReadText(BackupFiles().at(0).string() + ".idx"),
            "10\ta\tOK\t0\r\n20\tunset\tNOTSET\tnone\r\n30\tbad\tFAIL\tnone\r\n40\trefused\tFAIL\tnone\r\n"
            "50\tsilent\tFAIL\tnone\r\n");
  EXPECT_EQ(std::string(proc_.NvItemsNotBackedUp(count)), "No.30 bad, No.40 refused, No.50 silent");
  EXPECT_EQ(std::string(proc_.NvItemsNotBackedUp(2)), "");

  sim.SetItems({});
  sim.FailReads({});
  ASSERT_EQ(proc_.RestoreNVData(count, 3), 1);
  EXPECT_EQ(sim.Writes(), (std::vector<int>{10}));
  EXPECT_NE(WholeLog().find("skip index:1, No.20: not set on the module"), std::string::npos);
}

// A list that is there and cannot be read is told apart from one that is not there, which names
// no items. A folder of its name opens and fails at its first read; a socket does not open at all.
TEST_F(NvBackupTest, ListThatCannotBeRead)
{
  const std::filesystem::path list = dir_.path() / "NVbackup_modem.txt";
  std::filesystem::create_directory(list);
  int count = 9;
  EXPECT_EQ(proc_.GetBackupNvInfos(list.wstring(), count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_NE(WholeLog().find("[QCN]Get backup NV infos: the list could not be read to its end, 0 item(s) read"),
            std::string::npos);
  std::filesystem::remove(list);

  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(list.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, list.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  count = 9;
  EXPECT_EQ(proc_.GetBackupNvInfos(list.wstring(), count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_NE(WholeLog().find("[QCN]Get backup NV infos: the list is there but cannot be opened"), std::string::npos);
  close(s);
  std::filesystem::remove(list);

  count = 9;
  EXPECT_EQ(proc_.GetBackupNvInfos(list.wstring(), count), 0);  // not there: no items, no fault
  EXPECT_EQ(count, 0);
}

// The backup counts as made only once every record, the flush to disk, the close and the index
// succeeded; otherwise the first file that failed is named, while the items stay read in memory.
// A backup with no item read has nothing to lose.
TEST_F(NvBackupTest, BackupNotWrittenWholeIsNamed)
{
  using Path = std::filesystem::path;
  // A file where the backup's folder should be.
  const auto noFolder = [](const Path &bin) {
    std::filesystem::remove_all(bin.parent_path());
    mftest::WriteBytes(bin.parent_path(), "x");
  };
  struct Case {
    const char *name;
    std::function<void(const Path &bin)> fault;
    const char *named;   // "bin", "idx" or "" for none
    int status = 0;      // how both reads end
    bool full = false;   // files may grow to one record and a half during the backup
    std::function<void(const Path &bin)> atFirstRead = nullptr;
    const char *suffix = "";  // what the backup's name takes before ".bin"
  };
  const Case cases[] = {
      {"written whole", [](const Path &) {}, ""},
      {"no folder for the backup", noFolder, "bin"},
      {"the disk fills up after one record", [](const Path &) {}, "bin", 0, true},
      // A folder that takes the index's name once the backup has begun.
      {"index not written", [](const Path &) {}, "idx", 0, false, [](const Path &bin) {
         std::filesystem::create_directory(bin.string() + ".idx");
       }},
      // An earlier file at the backup's name keeps it: the backup takes another, and is whole.
      {"a file at its name", [](const Path &bin) { mftest::WriteBytes(bin, "earlier"); }, "", 0, false, nullptr, "_2"},
      // An earlier backup whose file was moved away for a while, its index left beside the name.
      {"an index at its name", [](const Path &bin) { mftest::WriteBytes(bin.string() + ".idx", "earlier"); }, "", 0,
       false, nullptr, "_2"},
      {"nothing read to keep", noFolder, "", diag::kNvNotActive},
  };
  mftest::DiagSim &sim = Diag();
  int count = 0;
  ASSERT_EQ(proc_.GetBackupNvInfos(List("10 a\n20 b\n"), count), 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Time_" + std::to_string(static_cast<int>(flow_.TickCount())) + "_nvbak.bin";
    std::filesystem::remove_all(dir_.path() / "NVBAK");
    std::filesystem::create_directory(dir_.path() / "NVBAK");
    c.fault(dir_.path() / "NVBAK" / name);
    const std::string earlier = mftest::ReadText(dir_.path() / "NVBAK" / name) + "|" +
                                mftest::ReadText(dir_.path() / "NVBAK" / (name + ".idx"));
    sim.OnRead([&c, this, name](int) {
      if (c.atFirstRead)
        c.atFirstRead(dir_.path() / "NVBAK" / name);
    });
    sim.SetItems({{10, "first"}, {20, "second"}});
    sim.FailReads(c.status ? std::map<int, int>{{10, c.status}, {20, c.status}} : std::map<int, int>{});
    {
      std::optional<mftest::FileSizeLimit> limit;
      if (c.full)
        limit.emplace(NvItem::kDataSize * 3 / 2);
      ASSERT_EQ(proc_.BackupNVData(dir_.dir(), count, 3), 1);
    }
    if (c.full) {  // the index holds the first record and not the second, cut short
      EXPECT_EQ("10\ta\tOK\t0\r\n20\tb\tOK\tnone\r\n", mftest::ReadText((dir_.path() / "NVBAK" / name).string() + ".idx"));
    }
    const std::wstring bin = dir_.dir() + L"NVBAK\\" + std::wstring(name.begin(), name.end());
    const std::wstring named = *c.named == 'b' ? bin : *c.named == 'i' ? bin + L".idx" : L"";
    EXPECT_EQ(named, std::wstring(proc_.m_strNvBackupNotWhole));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(c.status ? NvItem::kNotSet : NvItem::kRead, proc_.m_nvItems[i].backup) << i;
    if (*c.suffix) {
      const std::string other = name.substr(0, name.size() - 4) + c.suffix + ".bin";
      EXPECT_EQ(earlier, mftest::ReadText(dir_.path() / "NVBAK" / name) + "|" +
                             mftest::ReadText(dir_.path() / "NVBAK" / (name + ".idx")));
      EXPECT_EQ(dir_.dir() + L"NVBAK\\" + std::wstring(other.begin(), other.end()),
                std::wstring(proc_.m_strNvBackupFile));
      EXPECT_EQ(2 * NvItem::kDataSize, std::filesystem::file_size(dir_.path() / "NVBAK" / other));
    }
    flow_.Advance(1000);  // the next backup gets a file of its own
  }
  sim.OnRead(nullptr);
}

TEST_F(NvBackupTest, EmptyListStillConnectsAndNoPortFails)
{
  Diag();
  EXPECT_EQ(proc_.BackupNVData(dir_.dir(), 0, 3), 1);
  auto files = BackupFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(files[0]), 0u);
  EXPECT_EQ(proc_.RestoreNVData(0, 3), 1);
  diag_.reset();
  std::string log = WholeLog();
  for (const char *line : {"[QCN]BackupNVData connect diag port success.", "[QCN]BackupNVData disconnect diag port.",
                           "[QCN]RestoreNVData Check diag port connect success.", "[QCN]RestoreNVData disconnect diag port."})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(proc_.BackupNVData(dir_.dir(), 0, 4), 0);  // nothing behind COM4
  EXPECT_EQ(proc_.RestoreNVData(0, 4), 0);
}

}  // namespace
#endif
