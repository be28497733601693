// The rule of every act that stores a setting, over every way the store can refuse it: a refused
// setting answers ERROR and changes nothing (the query, what the act drives, either copy, what the
// next start applies); a taken one answers OK and is in effect and in both copies. One fresh store
// per kind of refusal: every act's refused command in turn, one restart (which is itself the event
// of the settings a start stores), then every act's command on a store that takes it.
#include <fcntl.h>
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "api_daemon_ready.h"
#include "daemon_fixture.h"
#include "modem_ctl.h"
#include "store_fault.h"
#include "vant_client_test_util.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";
constexpr char kDownloadMode[] = "/sys/module/msm_poweroff/parameters/download_mode";
constexpr char kDiagFifo[] = "/tmp/diagen.fifo";
constexpr char kAdbLock[] = "/data/adbdlock";
constexpr char kTzFile[] = "/tmp/TZ";
constexpr char kOverride[] = "/data/enable_syscmd.cfg";
constexpr char kPmFixtures[][48] = {"/sys/power/wake_lock", "/sys/power/wake_unlock", "/sys/power/autosleep",
                                    "/sys/devices/platform/8a00000.ssusb/mode", "/dev/vant_pm_config"};
constexpr uint32_t kGnssModule = 24;
// The settings a start stores when they are missing, and the switch the override file sets.
constexpr char kStartKeys[] = "'TIMEZONE','NTP_CFG','SYSCMD_RESTART'";
constexpr char kStartRefused[] = "TIMEZONE,NTP_CFG,SYSCMD_RESTART,SYSCMD_SWITCH";

class SettingRuleTest;
using probe = std::string (SettingRuleTest::*)();

// One act that stores a setting.
struct setting_row {
  const char *act;            // names the row in a failure
  const char *table, *key;    // the item the refusal names: the last the act writes
  const char *before;         // makes the old value on a store that takes it; none: the default
  const char *set;            // the command under test
  const char *query;          // reads the setting
  const char *answer;         // the query's information text once set was taken
  probe effect;               // what the act drives, as text; none: the query shows it all
  const char *new_effect;     // the effect once set was taken, where every kind has the same
  int flags;                  // of kEffectKept, kNeedsOld, kModemQuery
};
// The start applies the stored value again: the effect is compared after a restart too.
constexpr int kEffectKept = 1;
// Acts on what before made, or sets only what a fresh store holds already: not on a fresh store.
constexpr int kNeedsOld = 2;
// The query reads the simulated modem's own setting, which it forgets at a restart (the module's
// modem keeps it): not compared after a restart.
constexpr int kModemQuery = 4;

class SettingRuleTest : public StoreTest, public ::testing::WithParamInterface<const store_refusal_way *> {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    for (const char *f : kPmFixtures)
      write_file(f, "");
    write_file(kDownloadMode, "0");
    unlink(kOverride);
    // The diag switch is written into a FIFO that needs its reader.
    ASSERT_TRUE(mkfifo(kDiagFifo, 0664) == 0 || errno == EEXIST);
    fifo_ = open(kDiagFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo_, 0);
  }
  void TearDown() override
  {
    StoreTest::TearDown();
    close(fifo_);
    for (const char *f : {kDiagFifo, kOverride, kAdbLock})
      unlink(f);
  }

  // The test build on a store on which nothing was ever written but the services' own first items.
  void start_on_fresh_store()
  {
    stop(SIGTERM);
    ASSERT_EQ(system("rm -f /data/*.db*"), 0);
    store_refusal::take_room_back("/data");
    start_api();
    ASSERT_TRUE(wait_until(first_items_stored)) << "the services' first items were not stored";
  }
  void start_api()
  {
    const size_t log_from = read_file(kDaemonLog).size();
    unlink(kApiDaemonReady);
    start({}, VANT_SETTING_API_DAEMON_PATH);
    ASSERT_TRUE(wait_until([] { return exists(kApiDaemonReady); }));
    // The SIM service caches the card's state once after start: the ready state comes after it.
    ASSERT_TRUE(wait_until([&] {
      return read_file(kDaemonLog).find("Init old_usim_app_state:", log_from) != std::string::npos;
    })) << "the SIM service did not start";
    connect();
    ASSERT_EQ(at("AT+TSIMSTATE=7"), kOk);
    modem_set("pm_gpio_levels", R"({"1":1})");
    // The pm set-up ends with driving the wake-host output to rest.
    ASSERT_TRUE(wait_until([] { return !modem_get_list("pm_wake_host_drives").empty(); })) << "no pm set-up";
  }

  // A command as a client sends it: a certificate upload with its three bytes.
  std::string send(const std::string &cmd)
  {
    if (cmd.rfind("AT+GTGPSCERT=1,", 0) != 0)
      return at(cmd);
    vant_test_client c(VANT_CLIENT_SOCKET_NAME, kLimitMs);
    c.send_line(cmd);
    vant_client_frame f;
    if (!c.wait_type(VANT_FRAME_DATA_PROMPT, &f))
      return vant_client_frame_text(f);
    c.send(VANT_FRAME_DATA_ANSWER, 0, u32le(kGnssModule) + u32le(0));
    c.send(VANT_FRAME_DATA, 0, u32le(kGnssModule) + "abc");
    if (!c.wait_type(VANT_FRAME_DATA_EXIT, &f))
      return "no end of the upload";
    return u32_at(f.payload, 4) == 0 ? kOk : kError;
  }
  std::string observe(const setting_row &row) { return row.effect ? (this->*row.effect)() : ""; }

  // Every row of every item table in a copy, as "table key=hex" lines: one read of the whole copy.
  static std::string all_rows(const char *path)
  {
    const auto lines = [](void *out, int, char **v, char **) {
      *static_cast<std::string *>(out) += std::string(v[0] ? v[0] : "NULL") + "\n";
      return 0;
    };
    std::string tables, out;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_busy_timeout(db, 30000);
      sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
      sqlite3_exec(db, "select name from sqlite_master where type='table' and name<>'SQL_VER_TAB' order by name",
                   lines, &tables, nullptr);
      for (const std::string &t : lines_of(tables)) {
        const std::string sql = "select '" + t + " '||key||'='||hex(value) from " + t + " order by key";
        sqlite3_exec(db, sql.c_str(), lines, &out, nullptr);
      }
      sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return out;
  }

  int fifo_ = -1;
  std::string diag_words_;

 public:
  // The effects, as text.
  std::string download_mode() { return read_file(kDownloadMode); }
  // The last word written into the diag FIFO.
  std::string diag_word()
  {
    char buf[64];
    for (ssize_t n; (n = read(fifo_, buf, sizeof buf)) > 0;)
      diag_words_.append(buf, size_t(n));
    return diag_words_.empty() ? "none" : diag_words_.substr(diag_words_.size() - 1);
  }
  std::string diag_and_adb() { return "diag " + diag_word() + ", adb lock " + (exists(kAdbLock) ? "1" : "0"); }
  // Where the log goes (the diag log or standard output) and whether its debug lines do.
  std::string log_route()
  {
    const std::string marker = "AT+LOGMARK" + std::to_string(next_value_);
    at(marker);
    std::string where, text;
    wait_until([&] {
      for (const char *f : {kDaemonLog, kDaemonOut}) {
        text = read_file(f);
        if (text.find("cmd str: " + marker + "\n") != std::string::npos) {
          where = f == kDaemonLog ? "diag" : "stdout";
          return true;
        }
      }
      return false;
    });
    // The debug line holds the command as it came, with its line end.
    return where + (text.find("AT str: " + marker + "\r") != std::string::npos ? ", debug" : ", info");
  }
  std::string tz_file() { return read_file(kTzFile).c_str(); }
  std::string modem_state(const char *key)
  {
    std::string out;
    json_object *o = json_tokener_parse(modem_ctl(std::string(R"({"cmd":"get","key":")") + key + "\"}").c_str());
    json_object *v = nullptr;
    if (o && json_object_object_get_ex(o, "value", &v))
      out = json_object_is_type(v, json_type_string) ? json_object_get_string(v)
                                                     : json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN);
    json_object_put(o);
    return out;
  }
  std::string engine_server() { return modem_state("loc_server"); }
  std::string engine_supl() { return modem_state("loc_supl_version"); }
  std::string engine_certs() { return modem_state("loc_certs"); }
  std::string engine_all()
  {
    return engine_server() + " " + engine_supl() + " " + modem_state("loc_supl_security") + " " +
           engine_certs() + " " + modem_state("loc_mode") + " " + nmea_mask();
  }
  std::string nmea_mask()
  {
    std::string r = modem_ctl(R"({"cmd":"nv_get","path":"/nv/item_files/gps/cgps/me/gnss_config"})");
    size_t at = r.find("\"hex\":\"");
    return at == std::string::npos ? "none" : r.substr(at + 7, r.find('"', at + 7) - at - 7);
  }
  std::string sms_domain() { return modem_state("sms_domain_pref"); }
  std::string system_selection() { return modem_state("sys_sel_pref"); }
  std::string sleep_request()
  {
    std::string r = modem_ctl(R"({"cmd":"last_request","service":"pm","msg_id":"0x4C00"})");
    size_t at = r.find("\"hex\":\"");
    return at == std::string::npos ? "none" : r.substr(at + 7, r.find('"', at + 7) - at - 7);
  }
};

using T = SettingRuleTest;
// In the order they run: where two acts share a setting, the later one's old value is the earlier
// one's; the log output goes last, since it takes the daemon's log from the file the test reads.
const setting_row kRows[] = {
    {"notification states +MSTART", "DEVICE", "SIMREADY_STATE", "AT+MSTART=1,0", "AT+MSTART=0,1",
     "AT+MSTART?", "+MSTART: 0,1", nullptr, nullptr, 0},
    {"crash-dump switch +DUMPEN", "DEVICE", "DUMPEN_SWITCH", nullptr, "AT+DUMPEN=1", "AT+DUMPEN?",
     "+DUMPEN: 1", &T::download_mode, "1", kEffectKept},
    {"diag switch +GTDIAGEN", "DEVICE", "DIAG_SWITCH", nullptr, "AT+GTDIAGEN=1,1", "AT+GTDIAGEN?",
     "+GTDIAGEN: 1", &T::diag_word, "0", kEffectKept},
    {"diag, adb and syscmd switches +DISK", "DEVICE", "SYSCMD_SWITCH", "AT+DISK=1,0,1", "AT+DISK=0,1,2",
     "AT+DISK?", "+DISK: 0,1,2", &T::diag_and_adb, "diag 0, adb lock 1", kEffectKept},
    {"daylight saving (front end)", "DEVICE", "DST", nullptr, "AT+TDEVDST=1", "AT+TDEVDST?", "+TDEVDST: 1",
     &T::tz_file, nullptr, 0},
    {"time zone (front end)", "DEVICE", "TIMEZONE", "AT+TDEVTZ=\"EET+2EEST,M3.5.0,M10.5.0\"",
     "AT+TDEVTZ=\"MSK+3\"", "AT+TDEVTZ?", "+TDEVTZ: \"MSK+3\"", &T::tz_file, "MSK-3", 0},
    {"NTP settings (front end)", "DEVICE", "NTP_CFG", "AT+TDEVNTP=0,\"\",\"\"",
     "AT+TDEVNTP=1,\"127.0.0.1\",\"127.0.0.2\"", "AT+TDEVNTP?", "+TDEVNTP: 1,\"127.0.0.1\",\"127.0.0.2\"",
     nullptr, nullptr, 0},
    {"daily restart (front end)", "DEVICE", "SYSCMD_RESTART", nullptr, "AT+TDEVRESTART=1,2,\"02:00\",\"04:00\"",
     "AT+TDEVRESTART?", "+TDEVRESTART: 1,2,\"02:00\",\"04:00\"", nullptr, nullptr, 0},
    {"AGPS server +GTAGPSSERV", "GNSS", "AGPS_ADDR_AND_PORT", "AT+GTAGPSSERV=\"supl.example.org\",7000",
     "AT+GTAGPSSERV=\"supl.example.net\",7276", "AT+GTAGPSSERV?", "+GTAGPSSERV: \"supl.example.net\",7276",
     &T::engine_server, "supl.example.net:7276", 0},
    {"SUPL version +GTGPSCFG=0", "GNSS", "DATA_SUPL_VER_ID", nullptr, "AT+GTGPSCFG=0,2", "AT+GTGPSCFG?",
     "+GTGPSCFG: \r\n0,2\r\n2,14\r\n3,0", &T::engine_supl, nullptr, 0},
    {"NMEA output +GTGPSCFG=2", "GNSS", "NMEA_OUTPUT_TYPE", nullptr, "AT+GTGPSCFG=2,15", "AT+GTGPSCFG?",
     "+GTGPSCFG: \r\n0,2\r\n2,15\r\n3,0", &T::nmea_mask, "01000000", 0},
    {"certificate delete +GTGPSCERT=0", "GNSS", "CERT_MASK", "AT+GTGPSCERT=1,2,3", "AT+GTGPSCERT=0,2",
     "AT+GTGPSCERT?", nullptr, &T::engine_certs, nullptr, kNeedsOld},
    {"certificate upload +GTGPSCERT=1", "GNSS", "CERT_MASK", nullptr, "AT+GTGPSCERT=1,5,3", "AT+GTGPSCERT?",
     "+GTGPSCERT: 5", &T::engine_certs, nullptr, 0},
    {"AGPS reset +GTGPSCLN=2", "GNSS", "AGPS_ADDR_AND_PORT", nullptr, "AT+GTGPSCLN=2", "AT+GTAGPSSERV?",
     "+GTAGPSSERV: \"supl.google.com\",7276", &T::engine_all, nullptr, kNeedsOld},
    {"positioning reset +GTGPSCLN=1", "GNSS", "AGPS_ADDR_AND_PORT", nullptr, "AT+GTGPSCLN=1", "AT+GTGPSCFG?",
     "+GTGPSCFG: \r\n0,1\r\n2,14\r\n3,0", &T::engine_all, nullptr, kNeedsOld},
    {"SMS domain +CGSMS", "SMS", "DOMAIN_PREF", "AT+CGSMS=3", "AT+CGSMS=2", "AT+CGSMS?", "+CGSMS: 2",
     &T::sms_domain, "1", 0},
    {"SMS report flag (front end)", "SMS", "REPORT_FLAG", nullptr, "AT+TSMSREPORT=0", "AT+TSMSREPORT?",
     "+TSMSREPORT: 0", nullptr, nullptr, 0},
    {"URC mode +GTURCMODE", "AT", "URC_NOT_REPORT", nullptr, "AT+GTURCMODE=0,\"+CREG\"", "AT+GTURCMODE?",
     "+GTURCMODE: 0,\"+CREG\"", nullptr, nullptr, 0},
    {"RAT preference +GTRAT", "NETWORK", "RAT_PREF", "AT+GTRAT=16", "AT+GTRAT=3", "AT+GTRAT?", "+GTRAT: 3",
     &T::system_selection, nullptr, kModemQuery},
    {"operator format +COPS=3", "NETWORK", "MODE_PREF", "AT+COPS=3,1", "AT+COPS=3,2", "AT+COPS?",
     "+COPS: 0,2,00101,7", nullptr, nullptr, 0},
    // The format and the modem's manual selection are one setting.
    {"operator selection +COPS=5", "NETWORK", "MODE_PREF", nullptr, "AT+COPS=5,0,\"00101\",7", "AT+COPS?",
     "+COPS: 1,0,Test Network,7", &T::system_selection, nullptr, kNeedsOld},
    {"recovery +GTNAROPEN", "MISC", "REVOERY_INFO", "AT+GTNAROPEN=1,\"127.0.0.1\",\"127.0.0.2\",3,5",
     "AT+GTNAROPEN=1,\"127.0.0.3\",\"127.0.0.4\",7,9", "AT+GTNAROPEN?",
     "+GTNAROPEN: 1,127.0.0.3,127.0.0.4,7,9", nullptr, nullptr, 0},
    // Only the folder of a capture is stored; its keyword, level and switches live in memory and
    // start empty: the old value keeps them so, for a restart to bring back all of it.
    {"log capture (front end)", "DIAG", "LOGPATH", "AT+TDIAGLOG=\"/data/logs/\",\"\",0,0,0,0,0,0,0",
     "AT+TDIAGLOG=\"/data/logx/\",\"new\",0,2,0,0,0,0,0", "AT+TDIAGLOG?",
     "+TDIAGLOG: \"/data/logx/\",\"new\",0,2,0,0,0,0,0", nullptr, nullptr, 0},
    {"pin function +GTPINCFG", "IOCONFIG", "PIN_CFG", "AT+GTPINCFG=8,uart", "AT+GTPINCFG=20,spi",
     "AT+GTPINCFG=20", "+GTPINCFG: \"SPI\",1", nullptr, nullptr, 0},
    {"pin release +GTPINCLEAR", "IOCONFIG", "PIN_CFG", nullptr, "AT+GTPINCLEAR=8", "AT+GTPINCFG=8",
     "+GTPINCFG: \"GPIO\",0", nullptr, nullptr, kNeedsOld},
    {"sleep mode +GTLPMMODE", "PM", "SLEEP_MODE", nullptr, "AT+GTLPMMODE=1,1", "AT+GTLPMMODE?",
     "+GTLPMMODE: 1,1", &T::sleep_request, "0100000001000000", kEffectKept},
    {"pm timing +GTPMTIME", "PM", "SLEEP_TIME", "AT+GTPMTIME=300,400,3000", "AT+GTPMTIME=500,600,4000",
     "AT+GTPMTIME?", "+GTPMTIME: 500,600,4000", nullptr, nullptr, 0},
    {"log level +GTLOGLVL", "DEVICE", "LOG_LVL", nullptr, "AT+GTLOGLVL=0", "AT+GTLOGLVL?", "+GTLOGLVL: 0",
     &T::log_route, "diag, debug", kEffectKept},
    {"log output +GTLOGTYPE", "DEVICE", "LOG_TYPE", nullptr, "AT+GTLOGTYPE=0", "AT+GTLOGTYPE?",
     "+GTLOGTYPE: 0", &T::log_route, "stdout, debug", kEffectKept},
};

// The settings a start stores: with the store refusing them, the start applies and answers what
// the store holds (their defaults) and keeps the override file for the next start.
struct start_row {
  const char *act;
  const char *query, *answer;
};
const start_row kStartRows[] = {
    {"time zone at start", "AT+TDEVTZ?", "+TDEVTZ: \"UTC+8\""},
    {"NTP settings at start", "AT+TDEVNTP?", "+TDEVNTP: 1,\"0.pool.ntp.org\",\"1.pool.ntp.org\""},
    {"daily restart at start", "AT+TDEVRESTART?", "+TDEVRESTART: 0,1,\"01:00\",\"05:00\""},
};

bool started_by_start(const setting_row &row)
{
  return std::string(kStartKeys).find(std::string("'") + row.key + "'") != std::string::npos;
}

TEST_P(SettingRuleTest, ARefusedSettingChangesNothingATakenOneIsStoredAndInEffect)
{
  const store_refusal_way &r = *GetParam();
  const bool fresh = GetParam() == &kFirstWriteRefusal;
  start_on_fresh_store();
  if (!fresh)
    for (const setting_row &row : kRows)
      if (row.before) {
        ASSERT_EQ(send(row.before), kOk) << row.act << ": " << row.before;
      }
  // What a restart must bring back.
  std::vector<std::string> answers, effects;
  for (const setting_row &row : kRows) {
    answers.push_back(at(row.query));
    effects.push_back(observe(row));
  }

  for (const setting_row &row : kRows) {
    if (fresh && (row.flags & kNeedsOld))
      continue;
    SCOPED_TRACE(std::string(row.act) + " refused: " + r.name);
    const std::string answer = at(row.query), effect = observe(row);
    const std::string primary = all_rows(kStorePrimary), backup = all_rows(kStoreBackup);
    r.apply(row.table, row.key);
    EXPECT_EQ(send(row.set), kError) << row.set;
    EXPECT_EQ(at(row.query), answer) << "the query";
    EXPECT_EQ(observe(row), effect) << "what the act drives";
    EXPECT_EQ(all_rows(kStorePrimary), primary) << "the primary copy";
    EXPECT_EQ(all_rows(kStoreBackup), backup) << "the backup copy";
    r.remove();
  }

  // The next start applies what is stored. It stores the settings it finds missing, here refused,
  // and takes the override file's switch, refused too.
  stop(SIGTERM);
  for (const char *copy : {kStorePrimary, kStoreBackup})
    ASSERT_EQ(store_sql(std::string("delete from DEVICE where key in (") + kStartKeys + ")", copy), SQLITE_OK);
  write_file(kOverride, "2\n");
  const std::string primary = all_rows(kStorePrimary), backup = all_rows(kStoreBackup);
  r.apply("DEVICE", kStartRefused);
  start_api();
  for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; i++) {
    const setting_row &row = kRows[i];
    if ((fresh && (row.flags & kNeedsOld)) || started_by_start(row) || (row.flags & kModemQuery))
      continue;
    SCOPED_TRACE(std::string(row.act) + " after a restart: " + r.name);
    EXPECT_EQ(at(row.query), answers[i]) << "the query";
    if (row.flags & kEffectKept) {
      EXPECT_EQ(observe(row), effects[i]) << "what the act drives";
    }
  }
  for (const start_row &row : kStartRows) {
    SCOPED_TRACE(std::string(row.act) + " refused: " + r.name);
    EXPECT_EQ(at(row.query), ok(row.answer));
  }
  {
    SCOPED_TRACE(std::string("syscmd override file refused: ") + r.name);
    EXPECT_EQ(tz_file(), "UTC-8") << "the time zone in effect";
    EXPECT_EQ(read_file(kOverride), "2\n") << "kept for the next start";
  }
  EXPECT_EQ(all_rows(kStorePrimary), primary) << "the primary copy after a restart: " << r.name;
  EXPECT_EQ(all_rows(kStoreBackup), backup) << "the backup copy after a restart: " << r.name;
  r.remove();
  unlink(kOverride);
  // The start's first items the store refused are stored once it takes them again: not amid the
  // checks below, which compare the copies.
  ASSERT_TRUE(wait_until(first_items_stored, kKeptWriteLimitMs)) << "the first items were not stored";

  for (const setting_row &row : kRows) {
    if (fresh && (row.flags & kNeedsOld))
      continue;
    SCOPED_TRACE(std::string(row.act) + " taken, after: " + r.name);
    const std::string table = store_rows(kStorePrimary, row.table);
    EXPECT_EQ(send(row.set), kOk) << row.set;
    if (row.answer) {
      EXPECT_EQ(at(row.query), ok(row.answer)) << "the query";
    }
    if (row.new_effect) {
      EXPECT_EQ(observe(row), row.new_effect) << "what the act drives";
    }
    EXPECT_NE(store_rows(kStorePrimary, row.table), table) << "the primary copy";
    EXPECT_EQ(store_rows(kStoreBackup, row.table), store_rows(kStorePrimary, row.table)) << "the backup copy";
  }
}

// The kinds of refusal, split in two halves (VANT_SETTING_RULE_HALF 0 or 1) run by two programs,
// so that each stays short on a busy machine.
std::vector<const store_refusal_way *> refusal_kinds()
{
  std::vector<const store_refusal_way *> kinds;
  for (const store_refusal_way &r : kStoreRefusals)
    kinds.push_back(&r);
  kinds.push_back(&kFirstWriteRefusal);
  const size_t half = (kinds.size() + 1) / 2;
  if (VANT_SETTING_RULE_HALF == 0)
    kinds.resize(half);
  else
    kinds.erase(kinds.begin(), kinds.begin() + half);
  return kinds;
}

INSTANTIATE_TEST_SUITE_P(EveryRefusal, SettingRuleTest, ::testing::ValuesIn(refusal_kinds()),
                         [](const ::testing::TestParamInfo<const store_refusal_way *> &info) {
                           std::string name;
                           for (const char *c = info.param->name; *c; c++)
                             name += isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
}  // namespace e2e
