// The default-item database, the version comparison and the CSV export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "vant_dm_db.h"
#include "vant_dm_def_db.h"
#include "vant_dm_export.h"
#include "vant_dm_pal.h"
#include "vant_dm_sqlite.h"
#include "vant_dm_test_util.h"
#include "vant_test_log.h"

namespace {

using namespace std::string_literals;
using dm_test::exists;
using dm_test::query;
using dm_test::Rows;

// The default database file, queried directly to check what the default functions stored.
const char kDefDb[] = "/data/DefItems.db";
const char kPrimary[] = "/data/config.db";

class DmDefDbTest : public ::testing::Test {
 protected:
  // Runs before each test and again for each case of the version loop, pointing both database
  // directories at /data/ and clearing it.
  void SetUp() override
  {
    dm_sqlite_set_db_path("/data/", "/data/");
    dm_test::clear_data();
  }
};

TEST_F(DmDefDbTest, DefaultRowsByType)
{
  // The first default write of a process also writes the version row.
  std::string out = dm_test::in_child([] {
    vant_dm_item_locator num = {"DEVICE", "DST", VANT_DM_TYPE_INT32};
    vant_dm_item_locator byte = {"DEVICE", "FLAG", VANT_DM_TYPE_INT8};
    vant_dm_item_locator text = {"DEVICE", "TIMEZONE", VANT_DM_TYPE_STRING};
    vant_dm_item_locator none = {"DEVICE", "NTP_CFG", VANT_DM_TYPE_NONE};
    vant_dm_item_locator blob = {"DEVICE", "BYTES", VANT_DM_TYPE_BLOB};
    const unsigned char bytes[3] = {1, 0, 2};
    // One byte of 0x1ff is stored, its low byte FF.
    const vant_dm_def_value v_num = 0x01020304, v_byte = 0x1ff, v_text = "UTC+8",
                            v_none = 0, v_blob = static_cast<const void *>(bytes);
    std::string rc;
    // The 0x01020304 value is stored with type 3 and len 4 as the little-endian bytes 04030201.
    rc += std::to_string(dm_sqlite_def_write(0x20005, &num, &v_num, 4)) + " ";
    rc += std::to_string(dm_sqlite_def_write(0, &byte, &v_byte, 1)) + " ";
    // The length 0 is not used for text: the row gets len 5, the text without its NUL.
    rc += std::to_string(dm_sqlite_def_write(0x20004, &text, &v_text, 0)) + " ";
    // A NONE locator gives -1 and writes no row; NTP_CFG is absent from the rows below.
    rc += std::to_string(dm_sqlite_def_write(0x20006, &none, &v_none, -1)) + " ";
    // Eight bytes asked of a four-byte number: only its own four are written.
    rc += std::to_string(dm_sqlite_def_write(0, &num, &v_num, 8)) + " ";
    // Three blob bytes, a zero among them, stored with type 6.
    rc += std::to_string(dm_sqlite_def_write(0, &blob, &v_blob, 3));
    return rc;
  });
  // Results in the order of the six writes.
  EXPECT_EQ(out, "0 0 0 -1 0 0");
  EXPECT_EQ(query(kDefDb, "select sql from sqlite_master where name='DEVICE'"),
            (Rows{{"CREATE TABLE DEVICE (key text not null,type integer not null,len integer not "
                   "null,value blob)"}}));
  // DST appears once and first: the second write of it updated the row in place.
  EXPECT_EQ(query(kDefDb, "select key,type,len,hex(value) from DEVICE order by rowid"),
            (Rows{{"DST", "3", "4", "04030201"},
                  {"FLAG", "1", "1", "FF"},
                  {"TIMEZONE", "5", "5", "5554432B38"},
                  {"BYTES", "6", "3", "010002"}}));
  // No write targeted this table; the first default write of the process added the version row.
  EXPECT_EQ(query(kDefDb, "select key,type,len,hex(value) from SQL_VER_TAB"),
            (Rows{{"SQL_VER_KEY", "3", "4", "01000100"}}));

  // Reading gives the bytes and the stored type, which becomes the locator's.
  vant_dm_item_locator loc = {"DEVICE", "TIMEZONE", VANT_DM_TYPE_BLOB};
  // The buffer is zeroed so the five copied bytes read as a C string.
  char buf[16] = {};
  // The locator asks for BLOB; the read gives 5 bytes and sets the type stored, STRING.
  EXPECT_EQ(dm_sqlite_def_read(0, &loc, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "UTC+8");
  EXPECT_EQ(loc.type, VANT_DM_TYPE_STRING);
  // A missing row leaves the locator's type as it was.
  vant_dm_item_locator gone = {"DEVICE", "NTP_CFG", VANT_DM_TYPE_INT32};
  EXPECT_EQ(dm_sqlite_def_read(0, &gone, buf, sizeof buf), -1);
  EXPECT_EQ(gone.type, VANT_DM_TYPE_INT32);
  vant_dm_item_locator no_table = {"GNSS", "X", 3};
  // No GNSS table exists in the default database, so -100.
  EXPECT_EQ(dm_sqlite_def_read(0, &no_table, buf, sizeof buf), -100);

  int32_t type = 0;
  // Size 3 is below the stored 5, so three bytes are copied.
  EXPECT_EQ(dm_read_def_db("DEVICE", "TIMEZONE", &type, buf, 3), 3);
  EXPECT_EQ(dm_write_def_db("DEVICE", "X", 3, buf, -1), -1);
  // A name with a space is not a plain identifier, so the write is refused.
  EXPECT_EQ(dm_write_def_db("DEVICE x", "X", 3, buf, 1), -1);
  EXPECT_EQ(dm_sqlite_def_ver_read(buf), 4);
  EXPECT_EQ(dm_sqlite_ver_locator()->type, VANT_DM_TYPE_INT32);
}

TEST_F(DmDefDbTest, VersionsMatchOnlyWhenBothAreTheSchemaVersion)
{
  const uint32_t schema = DM_SQLITE_VERSION, other = 0x00010002;
  struct Case {
    const char *name;
    const uint32_t *store, *defaults;
    int want;  // 1, 0, or 7 for "left as it was"
    const char *log;
  } cases[] = {
      {"both schema", &schema, &schema, 1, " sqlite_chk_db_ver_matched \n"},
      {"defaults differ", &schema, &other, 0, " sqlite_chk_db_ver_not_matched \n"},
      {"both other", &other, &other, 0, " sqlite_chk_db_ver_not_matched \n"},
      {"no default database", &schema, nullptr, 7, "tmp_DefItems_db_ver read fail\n"},
      {"no store version", nullptr, &schema, 7, "tmp_sqlite_ver read fail\n"},
  };
  for (const Case &c : cases) {
    SetUp();
    if (c.store) {
      // Puts the store's version row in place through the double write.
      ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, c.store, 4), 0);
    }
    if (c.defaults) {
      ASSERT_EQ(dm_write_def_db("SQL_VER_TAB", "SQL_VER_KEY", 3, c.defaults, 4), 0);
    }
    vant_test_log log;
    // Starts at 7 so a case that leaves match alone can be told apart from 0 and 1.
    uint8_t match = 7;
    sqlite_chk_db_ver_match(&match);
    EXPECT_EQ(match, c.want) << c.name;
    EXPECT_TRUE(log.count(c.log) > 0) << c.name;
  }
  // Asking has created the default database, empty.
  EXPECT_TRUE(exists(kDefDb));
}

TEST_F(DmDefDbTest, ExportWritesEveryTableOfTheFile)
{
  const uint32_t version = DM_SQLITE_VERSION;
  ASSERT_EQ(dm_pal_write("SQL_VER_TAB", 65537, "SQL_VER_KEY", 3, &version, 4), 0);
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20004, "TIMEZONE", 5, "UTC+8", 6), 0);
  const int32_t lvl = -2;
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20007, "LOG_LVL", 3, &lvl, 4), 0);
  // One stored byte of type 6 exports as 5, the missing bytes counting as zero.
  ASSERT_EQ(dm_pal_write("DEVICE", 0x20011, "SHORT", 6, "\x05", 1), 0);
  // A table name that is not a plain identifier never reaches SQL text.
  query(kPrimary, "create table \"x; drop table DEVICE\" (key,len,type,value)");
  // A leftover export that the run must replace, not append to.
  std::ofstream("/data/ExportCSV.csv") << "stale";

  EXPECT_EQ(dm_read_all_tabs_from_db(kPrimary), 0);
  // The "s" literal keeps the NUL inside the TIMEZONE value, which is exported with its six stored
  // bytes. LOG_LVL is rebuilt from its four little-endian bytes as -2.
  EXPECT_EQ(dm_test::read_file("/data/ExportCSV.csv"),
            "key,len,type,value,\r\n"
            "SQL_VER_KEY,4,3,65537,\r\n"
            "TIMEZONE,6,5,UTC+8\0,\r\n"
            "LOG_LVL,4,3,-2,\r\n"
            "SHORT,1,6,5,\r\n"s);
  // DEVICE keeps its three rows: the oddly named table was skipped, not run.
  EXPECT_EQ(query(kPrimary, "select count(*) from DEVICE"), Rows{{"3"}});

  EXPECT_EQ(dm_read_all_tabs_from_db(nullptr), -1);
  // A missing file gives -101, and the next check shows it was not created.
  EXPECT_EQ(dm_read_all_tabs_from_db("/data/missing.db"), -101);
  EXPECT_FALSE(exists("/data/missing.db"));
  // The export file cannot be made.
  unlink("/data/ExportCSV.csv");
  // A directory at the export path makes the header's fopen fail, so 4 is returned before any
  // table.
  mkdir("/data/ExportCSV.csv", 0700);
  EXPECT_EQ(dm_read_all_tabs_from_db(kPrimary), 4);
  rmdir("/data/ExportCSV.csv");
}

}  // namespace
