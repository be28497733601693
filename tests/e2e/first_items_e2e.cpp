// The services' first items at start (the device module's time settings and restart timer, the
// positioning module's first-run flags) when the store refuses them: another process holds its
// lock longer than the daemon waits for it, or a copy refuses the row. And the start's own check
// of the store while another process holds a file of it.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "store_fault.h"
#include "vant_dm_busy.h"
#include "vant_dm_db.h"
#include "vant_dm_journal.h"
#include "vant_dm_pal.h"
#include "vant_dm_test_util.h"
#include "vant_dm_types.h"

namespace e2e {
namespace {

class FirstItemsTest : public StoreTest {};

// At start the store refuses the device module's first item, a reader holding the backup copy's
// lock past the store's busy wait, and the positioning module's first-run flag, the copy refusing
// its row. Once the refusals end the daemon writes them after all, within the same run.
TEST_F(FirstItemsTest, FirstItemsRefusedAtStartAreStoredOnceTheStoreTakesThem)
{
  ASSERT_EQ(system("rm -f /data/*.db*"), 0);
  refuse_item("GNSS", "DATA_INIT_FLAG", kStoreBackup);
  sqlite3 *reader = nullptr;
  ASSERT_EQ(sqlite3_open(kStoreBackup, &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from sqlite_master", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  // Let go as soon as the time zone was refused: the start waits for the store as well.
  launch();
  const bool locked_out = log_shows("store refused -1: DEVICE TIMEZONE\n", kStartLimitMs);
  sqlite3_exec(reader, "commit", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  ASSERT_TRUE(locked_out) << "the reader's lock did not refuse the time zone";
  ASSERT_TRUE(wait_until([this] { return kmsg().find(kInitedMark) != std::string::npos; },
                         kStartLimitMs));
  connect();
  ASSERT_TRUE(log_shows("GNSS first run's flag not stored yet"));
  accept_all_items(kStoreBackup);

  EXPECT_TRUE(wait_until(first_items_stored, kKeptWriteLimitMs)) << "the first items were not stored";
  EXPECT_EQ(store_rows(kStorePrimary, "DEVICE"), store_rows(kStoreBackup, "DEVICE"));
  EXPECT_EQ(store_rows(kStorePrimary, "GNSS"), store_rows(kStoreBackup, "GNSS"));
}

// A write an earlier build cut short (the primary holds log level 4, the backup still 3) and
// another process holding the journal locked across the start, longer than a statement waits: the
// start waits for it, takes nothing for damaged, and finishes that write.
TEST_F(FirstItemsTest, TheStartWaitsForAJournalAnotherProcessHolds)
{
  start_on_fresh_store();
  stop(SIGTERM);
  const int32_t three = 3, four = 4;
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20007, "LOG_LVL", VANT_DM_TYPE_INT32, &three, 4), 0);
  ASSERT_EQ(dm_write_db(kStorePrimary, "DEVICE", 0x20007, "LOG_LVL", VANT_DM_TYPE_INT32, &four, 4),
            0);
  ASSERT_EQ(dm_write_state_db("DEVICE", 0x20007, "LOG_LVL", VANT_DM_TYPE_INT32, 4,
                              DM_WRITE_BACKUP_BEGUN),
            0);
  dm_test::file_holder holder(kStoreJournal);
  ASSERT_TRUE(holder.held());
  launch();
  // Let go of two statement waits after the start began to wait for it, however long the start
  // took to come to the file.
  ASSERT_TRUE(log_shows("database /data/state.db busy, waiting"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kDmBusyWaitMs));
  holder.release();
  wait_started();
  const std::string log = read_file(kDaemonLog);
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
  for (const char *path : {kStorePrimary, kStoreBackup})
    EXPECT_EQ(store_rows(path, "DEVICE", "key='LOG_LVL'"), "LOG_LVL=04000000\n") << path;
}

}  // namespace
}  // namespace e2e
