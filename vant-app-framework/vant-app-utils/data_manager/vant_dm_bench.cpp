// Reads from the item cache, and item writes through the front end (the journaled double write)
// beside one plain SQLite commit of the same row. The files live under /data: run inside the
// sandbox, from the checkout, with B the build folder:
//   tests/sandbox --ro $PWD/B B/vant-app-framework/vant-app-utils/data_manager/vant_dm_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "vant_app_dm.h"
#include "vant_dm_crc.h"
#include "vant_log.h"

namespace {

// It deletes and writes the daemon's files under /data: never on the host, only in the sandbox.
[[maybe_unused]] const bool g_in_sandbox = [] {
  if (access("/.sandbox", F_OK) == 0)
    return true;
  fprintf(stderr, "run inside tests/sandbox: this benchmark rewrites /data\n");
  exit(2);
}();

vant_dm_def_item g_rows[] = {
    {0x20007, {"DEVICE", "LOG_LVL", 0}, 1, VANT_DM_TYPE_INT32, 4},
    {0x20004, {"DEVICE", "TIMEZONE", 0}, "UTC+8", VANT_DM_TYPE_STRING, 0},
    VANT_DM_DEF_ITEM_END,
};

vant_dm_handle *handle(void)
{
  static vant_dm_handle *h = [] {
    vant_log_set_level(4);
    for (const char *f : {"/data/config.db", "/data/configbak.db", "/data/state.db"})
      unlink(f);
    vant_dm_handle *made = vant_dm_ops_new(VANT_DM_KIND_SQLITE);
    vant_dm_reg_def_items(g_rows);
    return made;
  }();
  return h;
}

void BM_CachedRead(benchmark::State &state)
{
  vant_dm_handle *h = handle();
  const int32_t level = 3;
  vant_dm_write(h, 0x20007, &level, sizeof level);
  int32_t out = 0;
  for (auto _ : state) {
    if (vant_dm_read(h, 0x20007, &out, sizeof out) != sizeof out)
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CachedRead)->ThreadRange(1, 4);

void BM_FrontEndWrite(benchmark::State &state)
{
  vant_dm_handle *h = handle();
  int32_t n = 1000;
  for (auto _ : state) {
    n++;  // a new value every time, so none is skipped as unchanged
    if (vant_dm_write(h, 0x20007, &n, sizeof n) != 0)
      state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrontEndWrite);

// The same row in one file, updated through an open connection: one commit per write.
void BM_PlainCommit(benchmark::State &state)
{
  unlink("/data/plain.db");
  sqlite3 *db = nullptr;
  sqlite3_open("/data/plain.db", &db);
  sqlite3_exec(db,
               "create table DEVICE (id integer not null,key text not null,type integer not "
               "null,len integer not null,crc integer not null,value blob);"
               "insert into DEVICE values(131079,'LOG_LVL',3,4,0,x'00000000')",
               nullptr, nullptr, nullptr);
  sqlite3_stmt *st = nullptr;
  sqlite3_prepare_v2(db, "update DEVICE set len=?2, crc=?3, value=?4 where key=?1", -1, &st,
                     nullptr);
  int32_t n = 0;
  for (auto _ : state) {
    n++;
    sqlite3_bind_text(st, 1, "LOG_LVL", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, sizeof n);
    sqlite3_bind_int(st, 3, static_cast<int32_t>(vant_dm_crc32_calc(&n, sizeof n, 0)));
    sqlite3_bind_blob(st, 4, &n, sizeof n, SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE)
      state.SkipWithError("update failed");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCommit);

}  // namespace
