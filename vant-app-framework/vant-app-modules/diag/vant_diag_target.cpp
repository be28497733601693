// Reachability diagnosis: the target check and the ping or traceroute run. The tools are started
// from argument vectors, so no target text ever reaches a shell.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vant_act.h"
#include "vant_diag_ids.h"
#include "vant_diag_internal.h"
#include "vant_log.h"

namespace {

// Longest target text accepted. g_display_ip and g_dest_ip hold this many characters plus the NUL.
constexpr size_t kTargetMax = 64;
// Bytes of tool output kept. Anything further is read and dropped.
constexpr size_t kOutMax = 1023;
constexpr size_t kLinesMax = 64;
constexpr size_t kLineMax = 127;
// Longest whole domain name accepted.
constexpr size_t kDomainMax = 253;
// Number of echo requests ping sends.
constexpr int kPingCount = 10;

// State shared by set, boot and get. The trace flag is 0 for ping and 1 for traceroute, ip_flag is
// 1 for IPv6, and the ping wait is 4 until a successful set makes it 15.
int32_t g_diag_net_trace = 0;
char g_display_ip[65];
char g_dest_ip[65];
int32_t ip_flag = 0;
int32_t g_ping_wait = 4;

// The text after the last dot only has to begin with one of these: "com" also matches "community".
const char *const k_suffixes[] = {
    "com", "org", "net", "int", "edu", "gov", "mil", "arpa",
    "ac", "ad", "ae", "af", "ag", "ai", "al", "am", "an", "ao", "aq", "ar", "as", "at", "aw", "ax", "az",
    "ba", "bb", "bd", "be", "bf", "bg", "bh", "bi", "bj", "bl", "bm", "bn", "bo", "bq", "br", "bs", "bt",
    "bv", "bw", "by", "bz", "ca", "cc", "cd", "cf", "cg", "ch", "ci", "ck", "cl", "cm", "cn", "co", "cr",
    "cu", "cv", "cw", "cx", "cy", "cz", "de", "dj", "dk", "dm", "do", "dz", "ec", "ee", "eg", "eh", "er",
    "es", "et", "eu", "fi", "fj", "fk", "fm", "fo", "fr", "ga", "gb", "gd", "ge", "gf", "gg", "gh", "gi",
    "gm", "gn", "gp", "gq", "gr", "gs", "gt", "gu", "gw", "gy", "hk", "hm", "hn", "hr", "ht", "hu", "id",
    "ie", "il", "im", "in", "io", "iq", "ir", "is", "it", "je", "jm", "jo", "jp", "ke", "kg", "kh", "ki",
    "km", "kn", "kp", "kr", "kw", "ky", "kz", "la", "lb", "lc", "li", "lk", "lr", "ls", "lt", "lu", "lv",
    "ly", "ma", "mc", "md", "me", "mf", "mg", "mh", "mk", "ml", "mm", "mn", "mo", "mp", "mq", "mr", "ms",
    "mt", "mu", "mv", "mw", "mx", "my", "mz", "na", "nc", "ne", "nf", "ng", "ni", "nl", "no", "np", "nr",
    "nu", "nz", "om", "pa", "pe", "pf", "pg", "ph", "pk", "pl", "pm", "pn", "pr", "ps", "pt", "pw", "py",
    "qa", "re", "ro", "rs", "ru", "rw", "sa", "sb", "sc", "sd", "se", "sg", "sh", "si", "sj", "sk", "sl",
    "sm", "sn", "so", "sr", "ss", "st", "su", "sv", "sx", "sy", "sz", "tc", "td", "tf", "tg", "th", "tj",
    "tk", "tl", "tm", "tn", "to", "tp", "tr", "tt", "tv", "tw", "tz", "ua", "ug", "uk", "um", "us", "uy",
    "uz", "va", "vc", "ve", "vg", "vi", "vn", "vu", "wf", "ws", "ye", "yt", "za", "zm", "zw",
};

// Each dot-separated label must be non-empty and made of letters, digits or '-', and may not start
// with '-'. "a-b.com" passes, while "-a.com", "a..com" and "a.com." (empty last label) fail.
bool labels_ok(const char *text)
{
  if (strlen(text) > kDomainMax)
    return false;
  size_t label = 0;
  for (const char *c = text;; c++) {
    if (*c == '.' || *c == 0) {
      if (label == 0)
        return false;
      if (*c == 0)
        return true;
      label = 0;
    } else if (isalnum(static_cast<unsigned char>(*c)) || (*c == '-' && label > 0)) {
      label++;
    } else {
      return false;
    }
  }
}

// Empty text counts as binary, so the caller checks for 32 characters first.
bool all_binary(const char *text)
{
  for (const char *c = text; *c; c++)
    if (*c != '0' && *c != '1')
      return false;
  return true;
}

// snprintf cuts both texts to 64 characters. check_target has already limited them to that length.
void set_target(const char *text, const char *dest, int32_t flag)
{
  snprintf(g_dest_ip, sizeof g_dest_ip, "%s", dest);
  snprintf(g_display_ip, sizeof g_display_ip, "%s", text);
  ip_flag = flag;
}

// 0 with the target set; 3 when the text is none of the accepted forms.
int check_target(const char *text)
{
  size_t len = strlen(text);
  if (len > kTargetMax)
    return 3;
  unsigned char addr[16];
  if (inet_pton(AF_INET, text, addr) == 1) {
    set_target(text, text, 0);
    return 0;
  }
  if (inet_pton(AF_INET6, text, addr) == 1) {
    set_target(text, text, 1);
    return 0;
  }
  // Refused here before the domain check is reached.
  if (len == 64 && vant_is_number(text) == 1) {
    VANT_LOG(VANT_LOG_ERR, "error ipv6!\n");  // no settled encoding for 64 digits
    return 3;
  }
  if (len == 32 && all_binary(text)) {
    // 32 binary digits: an IPv4 address, most significant bit first.
    uint32_t v = 0;
    for (const char *c = text; *c; c++)
      v = (v << 1) | static_cast<uint32_t>(*c - '0');
    char dotted[16];
    snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", v >> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255);
    set_target(text, dotted, 0);
    return 0;
  }
  if (vant_is_domain(text) == 0) {
    set_target(text, text, 0);
    return 0;
  }
  VANT_LOG(VANT_LOG_ERR, "para error!\n");
  return 3;
}

// Retries waitpid while a signal interrupts it, so the child is always reaped.
void wait_child(pid_t pid, int *status)
{
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// Returns 1 when all characters are digits (also for empty text), 0 otherwise, and 3 for null.
int vant_is_number(const char *text)
{
  if (!text)
    return 3;
  for (const char *c = text; *c; c++)
    if (!isdigit(static_cast<unsigned char>(*c))) {
      VANT_LOG(VANT_LOG_DEBUG, "Is not number!\n");
      return 0;
    }
  return 1;
}

// Returns 0 for a valid domain and 3 for anything else. The text needs at least one dot, valid
// labels and a listed suffix.
int vant_is_domain(const char *text)
{
  if (!text) {
    VANT_LOG(VANT_LOG_ERR, "param error!\n");
    return 3;
  }
  const char *dot = strrchr(text, '.');
  if (!dot) {
    VANT_LOG(VANT_LOG_ERR, "Error domain!\n");
    return 3;
  }
  if (!labels_ok(text)) {
    VANT_LOG(VANT_LOG_ERR, "Not vaild domain!\n");
    return 3;
  }
  for (const char *s : k_suffixes)
    if (strncmp(dot + 1, s, strlen(s)) == 0)
      return 0;
  VANT_LOG(VANT_LOG_ERR, "Not vaild domain!\n");
  return 3;
}

int vant_get_cmd_resp(const char *const argv[], std::string *out)
{
  out->clear();
  int fds[2];
  // O_CLOEXEC keeps the pipe ends out of the tool. The dup2 onto stdout gives a descriptor without
  // that flag.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    VANT_LOG(VANT_LOG_ERR, "open failed!error:%s\n", strerror(errno));
    return 4;
  }
  pid_t pid = fork();
  if (pid == 0) {
    sigset_t none;
    sigemptyset(&none);
    // The child would otherwise inherit this thread's blocked signals.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(fds[1], 1);
    dup2(null_fd, 2);
    execvp(argv[0], const_cast<char *const *>(argv));
    // exec failed: exit status 127 makes the parent return 5.
    _exit(127);
  }
  // The parent closes its write end first so that read sees end-of-file once the child exits.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    VANT_LOG(VANT_LOG_ERR, "open failed!error:%s\n", strerror(errno));
    return 4;
  }
  char buf[512];
  ssize_t n;
  // Reading continues past the cap and drops the surplus, so the child never blocks on a full
  // pipe.
  while ((n = read(fds[0], buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    size_t room = kOutMax - out->size();
    out->append(buf, static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room);
  }
  close(fds[0]);
  int status = 0;
  wait_child(pid, &status);
  // The exit status is checked before emptiness, so a failed tool returns 5 even with output. out
  // still holds that output for the caller.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    VANT_LOG(VANT_LOG_ERR, "system command failed, rc=%d errno: %d\n", status, errno);
    return 5;
  }
  if (out->empty()) {
    VANT_LOG(VANT_LOG_ERR, "get resp error!\n");
    return 6;
  }
  return 0;
}

// Empty lines are skipped and long ones cut: "a\n\nb" gives "a" and "b".
std::vector<std::string> vant_resp_split(const std::string &text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < kLinesMax) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    if (end > start)
      lines.push_back(text.substr(start, end - start < kLineMax ? end - start : kLineMax));
    start = end + 1;
  }
  return lines;
}

// Clearing g_dest_ip first means a refused target leaves boot answering 3. The kind and the
// 15-second wait are kept only after the target passes.
int vant_diag_act_diagnosis_set(vant_act_ctx *ctx)
{
  const char *text = ctx->req ? vant_get_act_data_ele_str(ctx->req, E_DIAG_TARGET) : nullptr;
  if (!text) {
    VANT_LOG(VANT_LOG_ERR, "get ip failed\n");
    return 3;
  }
  int32_t kind = 0;
  int rc = vant_get_act_data_ele_int32(ctx->req, E_DIAG_KIND, &kind);
  if (rc != 0)
    return rc;
  if (kind != 0 && kind != 1) {
    VANT_LOG(VANT_LOG_ERR, "para error!\n");
    return 3;
  }
  g_dest_ip[0] = 0;
  rc = check_target(text);
  if (rc != 0)
    return rc;
  g_diag_net_trace = kind;
  g_ping_wait = 15;
  return 0;
}

int vant_diag_act_diagnosis_boot(vant_act_ctx *ctx)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 2);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "Can not build rsp msg\n");
    return 1;
  }
  if (!g_dest_ip[0]) {
    VANT_LOG(VANT_LOG_ERR, "dest ip not init!\n");
    return 3;
  }
  // A wait outside 1 to 20 seconds falls back to 4.
  int wait = g_ping_wait >= 1 && g_ping_wait <= 20 ? g_ping_wait : 4;
  std::string count = std::to_string(kPingCount), wait_text = std::to_string(wait);
  std::vector<const char *> argv;
  if (g_diag_net_trace == 0)
    argv = {ip_flag ? "ping6" : "ping", g_dest_ip, "-c", count.c_str(), "-W", wait_text.c_str(), nullptr};
  else if (ip_flag)
    argv = {"traceroute", "-6", "-n", "-m", "15", "-w", "1", "-q", "1", "-I", g_dest_ip, nullptr};
  else
    argv = {"traceroute", "-n", "-m", "15", "-w", "1", "-q", "1", "-I", g_dest_ip, nullptr};
  std::string out;
  int rc = vant_get_cmd_resp(argv.data(), &out);
  if (rc != 0)
    VANT_LOG(VANT_LOG_ERR, "set net trace failed!\n");
  // With no output, 604 is returned whatever the tool's status was.
  if (out.empty())
    return 604;
  std::vector<std::string> lines = vant_resp_split(out);
  // Ping's outcome is its exit status. Traceroute must also reach the target, as checked below.
  bool ok = rc == 0;
  if (g_diag_net_trace == 1 && !lines.empty()) {
    std::string want = g_dest_ip;
    if (vant_is_domain(g_dest_ip) == 0) {
      const std::string &first = lines.front();
      size_t open = first.find('(', first.find(g_dest_ip));
      size_t close = first.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close < open) {
        VANT_LOG(VANT_LOG_ERR, "Can not find ip!\n");
        ok = false;
      } else {
        want = first.substr(open + 1, close - open - 1);
      }
    }
    if (ok && lines.back().find(want) == std::string::npos) {
      VANT_LOG(VANT_LOG_ERR, "Traceroute error!\n");
      ok = false;
    }
  }
  // The pointers refer to lines, which outlive the add below.
  std::vector<const char *> texts;
  for (const std::string &l : lines)
    texts.push_back(l.c_str());
  rc = vant_add_act_data_ele_int32(ctx->rsp, 0, E_DIAG_OUTCOME, ok ? 0 : 1);
  if (rc == 0)
    rc = vant_add_act_data_ele_str_array(ctx->rsp, 0, E_DIAG_OUTPUT, texts.data(), static_cast<int32_t>(texts.size()));
  return rc;
}

int vant_diag_act_diagnosis_get(vant_act_ctx *ctx)
{
  ctx->rsp = vant_build_act_rsp_msg(1, 2);
  if (!ctx->rsp) {
    VANT_LOG(VANT_LOG_ERR, "Can not build rsp msg\n");
    return 1;
  }
  int rc = vant_add_act_data_ele_int32(ctx->rsp, 0, E_DIAG_KIND, g_diag_net_trace);
  // Before any successful set, the target answered is an empty text.
  return rc ? rc : vant_add_act_data_ele_str(ctx->rsp, 0, E_DIAG_TARGET, g_display_ip);
}
