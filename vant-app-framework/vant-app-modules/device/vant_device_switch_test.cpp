// Debug and access switches: +SYSCMD under its switch and allow-list, the override file, the
// diag FIFO and ADB lock of +GTDIAGEN/+DISK, the dump switch and the notification states.
#include "vant_device_switch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "vant_app_device.h"
#include "vant_device_test_util.h"

using namespace device_test;

namespace {

const char kCommands[] = "/.sandbox/commands.log";
const char kOverride[] = "/data/enable_syscmd.cfg";
const char kFifo[] = "/tmp/diagen.fifo";
const char kAdbLock[] = "/data/adbdlock";
const char kDownloadMode[] = "/sys/module/msm_poweroff/parameters/download_mode";

int32_t stored(vant_dm_item_id item)
{
  int32_t v = -100;
  vant_dm_read(&g_device_dm, item, &v, sizeof v);
  return v;
}

void store(vant_dm_item_id item, int32_t v)
{
  ASSERT_EQ(vant_dm_write(&g_device_dm, item, &v, sizeof v), 0);
}

// The read end of the diag FIFO, as its consumer holds it.
class fifo_reader {
 public:
  fifo_reader()
  {
    EXPECT_TRUE(mkfifo(kFifo, 0664) == 0 || errno == EEXIST);
    fd_ = open(kFifo, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
  }
  ~fifo_reader() { close(fd_); }
  std::string take()
  {
    char buf[64];
    ssize_t n = read(fd_, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }

 private:
  int fd_ = -1;
};

class Switches : public ::testing::Test {
 protected:
  void SetUp() override
  {
    ASSERT_EQ(vant_device_log_config_init(), 0);
    g_device_diag_switch = 1;
    g_device_adb_switch = 0;
    g_device_syscmd_switch = 0;
    g_device_diag_save_type = 0;
    g_device_syscmden_done = true;
    remove_file(kOverride);
    commands_from_ = read_file(kCommands).size();
  }
  void TearDown() override
  {
    remove_file(kOverride);
    remove_file(kAdbLock);
    remove_file(kFifo);
    store(DEVICE_DATA_SYSCMD_SWITCH_ID, 0);
    g_device_syscmd_switch = 0;
  }
  std::string commands() const { return read_file(kCommands).substr(commands_from_); }

  size_t commands_from_ = 0;
};

int syscmd(const std::string &text)
{
  return act_call(vant_device_act_set_syscmd, {str(E_DEVICE_SYSCMD, text)}).result;
}

TEST_F(Switches, SyscmdFollowsItsSwitch)
{
  // 0: any line runs, in the background, with its quotes removed.
  remove_file("/tmp/syscmd-out");
  EXPECT_EQ(syscmd("\"echo ran > /tmp/syscmd-out\""), 0);
  EXPECT_TRUE(file_gets("/tmp/syscmd-out", "ran\n"));
  EXPECT_EQ(act_call(vant_device_act_get_syscmd).result, 0);

  // 1: nothing runs, and the query says so too.
  g_device_syscmd_switch = 1;
  EXPECT_EQ(syscmd("reboot"), 3);
  EXPECT_EQ(act_call(vant_device_act_get_syscmd).result, 3);

  // 2: only the allowed lines, matched without regard to case and run as listed.
  g_device_syscmd_switch = 2;
  struct {
    const char *text;
    int result;
  } cases[] = {
      {"\"SYS_REBOOT EDL\"", 0},
      {"odm_upgrader backup", 0},
      {"sys_reboot bootloader", 0},
      {"reboot", 3},
      {"sys_reboot edl; reboot", 3},
      {"sys_reboot edl &", 3},
      {"sys_reboot  edl", 3},
  };
  for (const auto &c : cases)
    EXPECT_EQ(syscmd(c.text), c.result) << c.text;
  EXPECT_EQ(act_call(vant_device_act_get_syscmd).result, 0);
  // They ran in the background: wait for all three.
  auto ran = [this](const char *line) { return ("\n" + commands()).find(line) != std::string::npos; };
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !(ran("\nsys_reboot edl\n") && ran("\nodm_upgrader backup\n") && ran("\nsys_reboot bootloader\n")) &&
       std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ran("\nsys_reboot edl\n")) << commands();
  EXPECT_TRUE(ran("\nodm_upgrader backup\n")) << commands();
  EXPECT_TRUE(ran("\nsys_reboot bootloader\n")) << commands();
  EXPECT_FALSE(ran("\nreboot\n")) << commands();
}

// Group members may use the socket, but must not get a root shell: for anyone but root (or the
// daemon itself) +SYSCMD runs only the allowed lines, and the switches stay as they are.
TEST_F(Switches, ClientsOtherThanRootGetOnlyTheAllowList)
{
  const vant_device_peer internal = {VANT_DEVICE_PEER_INTERNAL, 0};
  const vant_device_peer root = {VANT_DEVICE_PEER_CLIENT, 0};
  const vant_device_peer member = {VANT_DEVICE_PEER_CLIENT, 1000};
  const vant_device_peer gone = {VANT_DEVICE_PEER_GONE, 0};
  struct {
    vant_device_peer peer;
    int32_t sw;
    int32_t applies;
    int may_change;
  } cases[] = {
      {internal, 0, 0, 1}, {internal, 1, 1, 1}, {internal, 2, 2, 1},
      {root, 0, 0, 1},     {root, 1, 1, 1},     {root, 2, 2, 1},
      {member, 0, 2, 0},   {member, 1, 2, 0},   {member, 2, 2, 0},
      {gone, 0, 2, 0},     {gone, 1, 2, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "peer " << c.peer.kind << " uid " << c.peer.uid << " switch " << c.sw);
    EXPECT_EQ(vant_device_syscmd_switch_for(c.sw, c.peer), c.applies);
    EXPECT_EQ(vant_device_switch_change_allowed(c.peer), c.may_change);
  }

  // The acts ask the IPC server who the client is; one it does not know counts as not root.
  const uint64_t unknown = 99;
  EXPECT_EQ(vant_device_request_peer(nullptr).kind, VANT_DEVICE_PEER_INTERNAL);
  remove_file("/tmp/syscmd-member");
  EXPECT_EQ(act_call(vant_device_act_set_syscmd, {str(E_DEVICE_SYSCMD, "touch /tmp/syscmd-member")}, unknown).result, 3);
  EXPECT_EQ(act_call(vant_device_act_set_syscmd, {str(E_DEVICE_SYSCMD, "sys_reboot edl")}, unknown).result, 0);
  auto disk = [](int32_t s, uint64_t gen) {
    return act_call(vant_device_act_disk_set,
                    {num(E_DEVICE_DIAG_SWITCH, 1), num(E_DEVICE_ADB_SWITCH, 0), num(E_DEVICE_SYSCMD_SWITCH, s)}, gen)
        .result;
  };
  EXPECT_EQ(disk(0, unknown), 0);  // no change asked: nothing to refuse
  EXPECT_EQ(disk(2, unknown), 3);
  EXPECT_EQ(g_device_syscmd_switch, 0);
  EXPECT_EQ(stored(DEVICE_DATA_SYSCMD_SWITCH_ID), 0);
  g_device_syscmd_switch = 1;
  EXPECT_EQ(act_call(vant_device_act_get_syscmd, {}, unknown).result, 0);  // as with switch 2
  EXPECT_EQ(act_call(vant_device_act_get_syscmd).result, 3);
  EXPECT_FALSE(exists("/tmp/syscmd-member"));
}

TEST_F(Switches, SyscmdRefusesWhatCannotRunAsSent)
{
  EXPECT_EQ(act_call(vant_device_act_set_syscmd).result, 3);
  EXPECT_EQ(syscmd("\"\""), 3);
  // "%s &" must fit 255 characters: one more and the line would lose its "&" or more.
  const std::string head = "echo long > /tmp/syscmd-long #";
  remove_file("/tmp/syscmd-long");
  EXPECT_EQ(syscmd(head + std::string(254 - head.size(), 'x')), 3);
  EXPECT_EQ(syscmd(head + std::string(253 - head.size(), 'x')), 0);
  EXPECT_TRUE(file_gets("/tmp/syscmd-long", "long\n"));
}

TEST_F(Switches, OverrideFileActsOnce)
{
  struct {
    const char *content;
    int32_t value;         // switch afterwards (starting from 0)
    const char *after;     // file content afterwards
  } cases[] = {
      {"2", 2, "55"},
      {" 1 \n\n", 1, "55"},
      {"7\n", 7, "55"},
      {"55", 0, "55"},
      {"55\n", 0, "55\n"},
      {"abc", 0, "abc"},
      {"", 0, ""},
  };
  for (const auto &c : cases) {
    g_device_syscmd_switch = 0;
    store(DEVICE_DATA_SYSCMD_SWITCH_ID, 0);
    write_file(kOverride, c.content);
    g_device_syscmden_done = false;
    EXPECT_EQ(vant_device_oem_set_syscmden(), 0) << c.content;
    EXPECT_TRUE(g_device_syscmden_done);
    EXPECT_EQ(g_device_syscmd_switch, c.value) << c.content;
    EXPECT_EQ(stored(DEVICE_DATA_SYSCMD_SWITCH_ID), c.value) << c.content;
    EXPECT_EQ(read_file(kOverride), c.after) << c.content;
  }
  remove_file(kOverride);
  EXPECT_EQ(vant_device_oem_set_syscmden(), 4);

  // +SYSCMD= applies it the first time only: afterwards the file is not read again.
  write_file(kOverride, "1");
  g_device_syscmd_switch = 0;
  g_device_syscmden_done = false;
  EXPECT_EQ(syscmd("true"), 3);
  write_file(kOverride, "0");
  EXPECT_EQ(syscmd("true"), 3);
  EXPECT_EQ(read_file(kOverride), "0");
}

TEST_F(Switches, DiagAndDisk)
{
  // No consumer on the FIFO: the write fails and nothing changes.
  remove_file(kFifo);
  EXPECT_EQ(act_call(vant_device_act_diagen_set,
                     {num(E_DEVICE_DIAG_SWITCH, 1), num(E_DEVICE_DIAG_TYPE, 1)})
                .result,
            502);
  EXPECT_EQ(g_device_diag_switch, 1);

  fifo_reader fifo;
  store(DEVICE_DATA_DIAG_SWITCH_ID, 1);
  // Enable 1 without save type: applied (0 into the FIFO) but not saved.
  EXPECT_EQ(act_call(vant_device_act_diagen_set, {num(E_DEVICE_DIAG_SWITCH, 1)}).result, 0);
  EXPECT_EQ(fifo.take(), "0");
  EXPECT_EQ(stored(DEVICE_DATA_DIAG_SWITCH_ID), 1);
  // The same again: already in effect, the FIFO is not touched.
  EXPECT_EQ(act_call(vant_device_act_diagen_set, {num(E_DEVICE_DIAG_SWITCH, 1)}).result, 0);
  EXPECT_EQ(fifo.take(), "");
  // With save type 1 it is saved too.
  EXPECT_EQ(act_call(vant_device_act_diagen_set,
                     {num(E_DEVICE_DIAG_SWITCH, 1), num(E_DEVICE_DIAG_TYPE, 1)})
                .result,
            0);
  EXPECT_EQ(fifo.take(), "0");
  EXPECT_EQ(stored(DEVICE_DATA_DIAG_SWITCH_ID), 0);
  for (auto bad : {std::vector<param>{num(E_DEVICE_DIAG_SWITCH, 2)},
                   {num(E_DEVICE_DIAG_SWITCH, 0), num(E_DEVICE_DIAG_TYPE, -1)}})
    EXPECT_EQ(act_call(vant_device_act_diagen_set, bad).result, 3);
  EXPECT_EQ(act_call(vant_device_act_diagen_set).result, 502);

  act_call diagen(vant_device_act_diagen_get);
  int32_t v = -1;
  EXPECT_TRUE(diagen.int_of(E_DEVICE_DIAG_SWITCH, &v));
  EXPECT_EQ(v, 1);

  // +DISK: the diag value as it is, the ADB lock file and the SYSCMD switch.
  auto disk = [](int32_t d, int32_t a, int32_t s) {
    return act_call(vant_device_act_disk_set, {num(E_DEVICE_DIAG_SWITCH, d),
                                               num(E_DEVICE_ADB_SWITCH, a),
                                               num(E_DEVICE_SYSCMD_SWITCH, s)})
        .result;
  };
  EXPECT_EQ(disk(0, 0, 0), 0);  // the values in force: nothing touched
  EXPECT_EQ(fifo.take(), "");
  EXPECT_EQ(disk(1, 1, 2), 0);
  EXPECT_EQ(fifo.take(), "1");
  EXPECT_TRUE(exists(kAdbLock));
  EXPECT_EQ(stored(DEVICE_DATA_DIAG_SWITCH_ID), 1);
  EXPECT_EQ(stored(DEVICE_DATA_ADB_SWITCH_ID), 1);
  EXPECT_EQ(stored(DEVICE_DATA_SYSCMD_SWITCH_ID), 2);
  act_call get(vant_device_act_disk_get);
  int32_t d = -1, a = -1, s = -1;
  EXPECT_TRUE(get.int_of(E_DEVICE_DIAG_SWITCH, &d) && get.int_of(E_DEVICE_ADB_SWITCH, &a) &&
              get.int_of(E_DEVICE_SYSCMD_SWITCH, &s));
  EXPECT_EQ(d * 100 + a * 10 + s, 112);
  EXPECT_EQ(disk(0, 0, 3), 3);
  EXPECT_EQ(disk(2, 0, 0), 3);
  EXPECT_EQ(disk(0, -1, 0), 3);
  EXPECT_EQ(act_call(vant_device_act_disk_set, {num(E_DEVICE_DIAG_SWITCH, 0)}).result, 502);
  EXPECT_EQ(disk(1, 0, 0), 0);
  EXPECT_FALSE(exists(kAdbLock));
  store(DEVICE_DATA_DIAG_SWITCH_ID, 1);
  store(DEVICE_DATA_ADB_SWITCH_ID, 0);
}

// +DISK= whose ADB lock cannot be made after the diag port took the new value: the port is put
// back, and the switches stay as stored and in force.
TEST_F(Switches, DiskThatFailsHalfWayPutsTheDiagPortBack)
{
  fifo_reader fifo;
  store(DEVICE_DATA_DIAG_SWITCH_ID, 1);
  store(DEVICE_DATA_ADB_SWITCH_ID, 0);
  ASSERT_EQ(symlink("/no-such-folder/adbdlock", kAdbLock), 0);  // the lock cannot be made
  EXPECT_EQ(act_call(vant_device_act_disk_set, {num(E_DEVICE_DIAG_SWITCH, 0),
                                                num(E_DEVICE_ADB_SWITCH, 1),
                                                num(E_DEVICE_SYSCMD_SWITCH, 2)})
                .result,
            502);
  EXPECT_EQ(fifo.take(), "01");
  EXPECT_EQ(g_device_diag_switch * 100 + g_device_adb_switch * 10 + g_device_syscmd_switch, 100);
  EXPECT_EQ(stored(DEVICE_DATA_DIAG_SWITCH_ID), 1);
  EXPECT_EQ(stored(DEVICE_DATA_ADB_SWITCH_ID), 0);
  EXPECT_EQ(stored(DEVICE_DATA_SYSCMD_SWITCH_ID), 0);
}

TEST_F(Switches, DumpSwitch)
{
  write_file(kDownloadMode, "0");
  store(DEVICE_DATA_DUMPEN_SWITCH_ID, 0);
  EXPECT_EQ(act_call(vant_device_act_set_dumpen, {num(E_DEVICE_DUMP_SWITCH, 1)}).result, 0);
  EXPECT_EQ(read_file(kDownloadMode), "1");
  // Already 1: the kernel parameter is not written again.
  write_file(kDownloadMode, "x");
  EXPECT_EQ(act_call(vant_device_act_set_dumpen, {num(E_DEVICE_DUMP_SWITCH, 1)}).result, 0);
  EXPECT_EQ(read_file(kDownloadMode), "x");
  EXPECT_EQ(act_call(vant_device_act_set_dumpen, {num(E_DEVICE_DUMP_SWITCH, 2)}).result, 3);
  EXPECT_EQ(act_call(vant_device_act_set_dumpen).result, 502);
  act_call get(vant_device_act_get_dumpen);
  int32_t v = -1;
  EXPECT_TRUE(get.int_of(E_DEVICE_DUMP_SWITCH, &v));
  EXPECT_EQ(v, 1);
  // The parameter missing: the adapter's failure is the answer, and the switch stays stored as
  // it was.
  remove_file(kDownloadMode);
  EXPECT_EQ(act_call(vant_device_act_set_dumpen, {num(E_DEVICE_DUMP_SWITCH, 0)}).result, 4);
  EXPECT_EQ(stored(DEVICE_DATA_DUMPEN_SWITCH_ID), 1);
  store(DEVICE_DATA_DUMPEN_SWITCH_ID, 0);
}

TEST_F(Switches, NotificationStatesAndSysen)
{
  auto mstart = [](std::vector<param> p) {
    return act_call(vant_device_act_set_message_notify_state, p).result;
  };
  EXPECT_EQ(mstart({num(E_DEVICE_ATREADY_STATE, 0), num(E_DEVICE_SIMREADY_STATE, 1)}), 0);
  EXPECT_EQ(mstart({num(E_DEVICE_ATREADY_STATE, 1), num(E_DEVICE_SIMREADY_STATE, 2)}), 3);
  EXPECT_EQ(mstart({num(E_DEVICE_ATREADY_STATE, -1), num(E_DEVICE_SIMREADY_STATE, 0)}), 3);
  EXPECT_EQ(mstart({num(E_DEVICE_ATREADY_STATE, 1)}), 3);
  act_call get(vant_device_act_get_message_notify_state);
  int32_t at_ready = -1, sim_ready = -1;
  EXPECT_TRUE(get.int_of(E_DEVICE_ATREADY_STATE, &at_ready));
  EXPECT_TRUE(get.int_of(E_DEVICE_SIMREADY_STATE, &sim_ready));
  EXPECT_EQ(at_ready, 0);
  EXPECT_EQ(sim_ready, 1);
  int32_t cached = -1;
  EXPECT_EQ(vant_dm_cache_read(DEVICE_DATA_ATREADY_STATE_ID, &cached, sizeof cached), 4);
  EXPECT_EQ(cached, 0);
  EXPECT_EQ(mstart({num(E_DEVICE_ATREADY_STATE, 1), num(E_DEVICE_SIMREADY_STATE, 1)}), 0);

  EXPECT_EQ(act_call(vant_device_act_stub, {num(E_DEVICE_SYSEN, 0)}).result, 0);
  act_call sysen(vant_device_act_get_sysen);
  int32_t v = -1;
  EXPECT_TRUE(sysen.int_of(E_DEVICE_SYSEN, &v));
  EXPECT_EQ(v, 1);
}

}  // namespace
