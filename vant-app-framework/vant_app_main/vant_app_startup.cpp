/*
 * Starts the daemon's services in a fixed order and writes boot marks to the kernel log through
 * the shell. SIGINT and SIGTERM reach a dedicated thread through a pipe, and that thread calls
 * exit(0), which runs the exit hook registered at start-up. Several steps depend on order: the
 * timer service comes before the signal thread, AT commands are held from before the IPC listener
 * opens until every module has registered its tables, and the radio-state probe runs after core
 * init but only takes effect at the very end.
 */
#include "vant_app_startup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vant_app_device.h"
#include "vant_app_diag.h"
#include "vant_app_gnss.h"
#include "vant_app_ioconfig.h"
#include "vant_app_misc.h"
#include "vant_app_network.h"
#include "vant_app_settings.h"
#include "vant_app_sms.h"
#include "vant_app_usim.h"
#include "vant_at_process.h"
#include "vant_device_pal.h"
#include "vant_ipc_server.h"
#include "vant_log.h"
#include "vant_module.h"
#include "vant_nv_mirror.h"
#include "vant_oeminfo.h"
#include "vant_pm.h"
#include "vant_shell.h"
#include "vant_thread_cmd.h"
#include "vant_timer.h"

extern char **environ;

namespace {

constexpr char kAppVersion[] = "V1.0.0.0";
constexpr char kRadioState[] = "/data/mbimd/0/radio_state";
constexpr char kApVersionFile[] = "/etc/APfirmwareversion.cfg";

// Index 0 is the read end, used by the signal thread; index 1 is the write end, used by the
// handler. Both stay -1 unless pipe2 succeeds.
int g_signal_pipe[2] = {-1, -1};
vant_thread_desc g_signal_desc;

// Signal context: only hands the number to the signal thread.
void on_signal_raw(int sig)
{
  // write can change errno, and the interrupted code may be about to check its own errno.
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  // The result is ignored: the write end is non-blocking, so when the pipe is full the signal is
  // lost rather than blocking the handler.
  ssize_t ignored = write(g_signal_pipe[1], &b, 1);
  (void)ignored;
  errno = saved;
}

void *signal_thread(void *)
{
  vant_thread_set_name("vant_signal");
  for (;;) {
    unsigned char b;
    // A read cut short by EINTR is tried again; any other read error ends the thread, and later
    // signals then go unhandled.
    ssize_t n = read(g_signal_pipe[0], &b, 1);
    if (n == 1)
      vant_app_on_signal(b);
    else if (n < 0 && errno != EINTR)
      return nullptr;
  }
}

// Boot marks and probes only log what they could not start; their status does not matter.
void run_shell(const char *cmd)
{
  int status = vant_shell_run(cmd);
  if (status == -1)
    VANT_LOG(VANT_LOG_ERR, "\"%s\" not started: %s\n", cmd, strerror(errno));
  else if (status != 0)
    VANT_LOG(VANT_LOG_DEBUG, "\"%s\" returned %d\n", cmd, status);
}

}  // namespace

void vant_app_boot_mark(const char *text)
{
  char cmd[300];
  // The text goes into the shell command unquoted, and the 22 fixed characters leave room for 277
  // characters of text in 300 bytes. Longer text is cut.
  snprintf(cmd, sizeof cmd, "echo vant:%s > /dev/kmsg", text);
  run_shell(cmd);
}

int vant_app_radio_state_probe(void)
{
  int fd = open(kRadioState, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    vant_app_boot_mark("[get_radio_state_info] open  error!");
    return 0;
  }
  char buf[2];
  ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  // Fewer than two bytes, such as an empty file, counts as a failure; what the bytes say is not
  // checked.
  if (n != static_cast<ssize_t>(sizeof buf)) {
    vant_app_boot_mark("[get_radio_state_info]read error");
    return 0;
  }
  vant_app_boot_mark("[get_radio_state_info]read ok");
  return 1;
}

void vant_app_on_signal(int sig)
{
  puts("oops! stop!!!");
  // exit runs the atexit hooks, so vant_app_modules_exit runs on this thread.
  if (sig == SIGINT || sig == SIGTERM)
    exit(0);
}

void vant_app_modules_exit(void)
{
  vant_app_usim_exit();
  vant_app_device_exit();
  vant_app_network_exit();
  vant_pm_exit();
  vant_app_diag_exit();
  vant_app_gnss_exit();
  vant_app_misc_exit();
}

int vant_app_signals_init(void)
{
  // With SIGPIPE ignored, a write to a closed socket or pipe returns EPIPE instead of killing the
  // daemon.
  signal(SIGPIPE, SIG_IGN);
  if (pipe2(g_signal_pipe, O_CLOEXEC) != 0) {
    VANT_LOG(VANT_LOG_ERR, "signal pipe failed, errno=[%d:%s]\n", errno, strerror(errno));
    return -1;
  }
  // A burst of signals must never block the handler.
  fcntl(g_signal_pipe[1], F_SETFL, fcntl(g_signal_pipe[1], F_GETFL) | O_NONBLOCK);
  g_signal_desc.start = signal_thread;
  if (vant_thread_create(&g_signal_desc) != 0) {
    VANT_LOG(VANT_LOG_ERR, "signal thread create failed\n");
    return -1;
  }
  // The handler is installed only after the reader thread exists, so every byte written has a
  // reader.
  struct sigaction sa = {};
  sa.sa_handler = on_signal_raw;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  return 0;
}

void vant_app_startup(void)
{
  vant_device_log_config_init();
  VANT_LOG(VANT_LOG_INFO, "FWA version:%s\n", kAppVersion);
  // Registered before the signal handlers exist, so every exit(0) from a signal runs the hook.
  atexit(vant_app_modules_exit);
  static const char touch_stat[] = "touch /vantnv/file_stat";
  // The length leaves out the terminating NUL: sizeof gives 24, so 23 is passed.
  vant_system_call(touch_stat, static_cast<int>(sizeof touch_stat - 1));

  // The timer service blocks SIGUSR1 on this thread for every thread created after it, so it
  // comes before the signal thread.
  vant_timer_init();
  vant_app_signals_init();
  vant_thread_info_init();
  vant_module_init();

  vant_file_monitor_thread_create();

  vant_app_apply_settings();
  // The AT module is there before the listener opens, so that what the first clients send has a
  // queue to wait in (a frame for a module that does not exist yet is dropped); their commands
  // wait there until every AT table is registered.
  vant_at_hold_commands();
  vant_at_thread_early_init();
  vant_app_boot_mark("sock_server_init start");
  vant_ipc_start_sock_server(VANT_IPC_SOCKET_NAME);
  vant_at_server_init();

  vant_app_boot_mark("core early_init begin");
  vant_app_usim_early_init();
  vant_app_device_early_init();
  vant_app_network_early_init();

  vant_app_boot_mark("core_module_init begin");
  vant_app_usim_init();
  vant_app_device_init();
  vant_app_network_init();
  vant_core_at_info_init();

  int radio_state_read = vant_app_radio_state_probe();

  vant_app_boot_mark("oem_early_init begin");
  vant_pm_early_init();
  vant_app_sms_early_init();
  vant_app_diag_early_init();
  vant_app_gnss_early_init();
  vant_app_misc_early_init();
  vant_app_ioconfig_early_init();

  vant_app_boot_mark("module_init begin");
  vant_pm_init();
  vant_app_diag_init();
  vant_app_gnss_init();
  vant_app_misc_init();
  vant_app_ioconfig_init();
  vant_app_boot_mark("module_init end");

  vant_module_at_info_init();
  // This comes after vant_module_at_info_init, so the commands held since vant_at_hold_commands
  // meet a complete set of AT tables.
  vant_at_release_commands();

  if (odm_set_app_version_to_modem(kApVersionFile, 4) != 0)
    VANT_LOG(VANT_LOG_ERR, "set ap version to modem fail, pls check!\n");

  if (get_set_boot_times() != 0)
    run_shell("echo \"[get_set_boot_times] error\" > /dev/kmsg");
  else
    run_shell("echo \"[get_set_boot_times] OK\" > /dev/kmsg");

  run_shell("touch  /tmp/vant_app_framework_done");
  run_shell("echo \"vant mark vant app framework inited\" > /dev/kmsg");

  // The low-power setting is applied only when the probe earlier managed to read both bytes.
  if (radio_state_read) {
    Vant_PC_set_lpw_mode_by_sim_status();
    vant_app_boot_mark("Vant_PC_set_lpw_mode_by_sim_status exec");
  }
}
