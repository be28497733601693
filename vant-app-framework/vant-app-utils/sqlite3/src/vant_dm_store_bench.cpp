// Item writes through the journaled double write, beside one plain SQLite commit of the same row.
// Databases live under /tmp: run inside the sandbox,
//   tests/sandbox --ro $PWD/build build/vant-app-framework/vant-app-utils/sqlite3/src/vant_sqlite_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "vant_dm_crc.h"
#include "vant_dm_db.h"
#include "vant_dm_pal.h"

namespace {

const char kDir[] = "/tmp/vant_bench/";
const char kPlain[] = "/tmp/vant_bench/plain.db";

void fresh_dir()
{
  mkdir(kDir, 0700);
  for (const char *f : {"config.db", "configbak.db", "state.db", "plain.db"})
    unlink((std::string(kDir) + f).c_str());
  dm_sqlite_set_db_path(kDir, kDir);
}

void BM_JournaledDoubleWrite(benchmark::State &state)
{
  fresh_dir();
  int32_t n = 0;
  for (auto _ : state) {
    n++;
    if (dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 3, &n, sizeof n) != 0)
      state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JournaledDoubleWrite);

// The same row in one table of one file, updated through an open connection: one commit.
void BM_PlainCommit(benchmark::State &state)
{
  fresh_dir();
  sqlite3 *db = nullptr;
  sqlite3_open(kPlain, &db);
  sqlite3_exec(db,
               "create table DEVICE (id integer not null,key text not null,type integer not "
               "null,len integer not null,crc integer not null,value blob);"
               "insert into DEVICE values(131077,'TIMEZONE',3,4,0,x'00000000')",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "update DEVICE set crc=?2, value=?3 where key=?1", -1, &st, nullptr);
  int32_t n = 0;
  for (auto _ : state) {
    n++;
    sqlite3_bind_text(st, 1, "TIMEZONE", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, static_cast<int32_t>(vant_dm_crc32_calc(&n, sizeof n, 0)));
    sqlite3_bind_blob(st, 3, &n, sizeof n, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE)
      state.SkipWithError("update failed");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCommit);

// One copy written the way the store writes it: open, one transaction, close.
void BM_SingleCopyWrite(benchmark::State &state)
{
  fresh_dir();
  int32_t n = 0;
  for (auto _ : state) {
    n++;
    if (dm_write_db(kPlain, "DEVICE", 0x20005, "TIMEZONE", 3, &n, sizeof n) != 0)
      state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingleCopyWrite);

void BM_CheckedRead(benchmark::State &state)
{
  fresh_dir();
  int32_t n = 7, out = 0;
  dm_pal_write("DEVICE", 0x20005, "TIMEZONE", 3, &n, sizeof n);
  for (auto _ : state) {
    if (dm_pal_read("DEVICE", "TIMEZONE", &out, sizeof out) != sizeof out)
      state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CheckedRead);

}  // namespace
