#include "vant_nv_mirror.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vant_dir.h"
#include "vant_log.h"
#include "vant_nv_mirror_fs.h"
#include "vant_nv_mirror_watch.h"
#include "vant_string.h"
#include "vant_thread_cmd.h"

namespace {

const char kRoot[] = "/vantnv";
const char kBackupRoot[] = "/vantnvbak";
const char kJournal[] = ".db-journal";
const char kSkippedAtStart[] = "logs";
// Moves count too: a file saved as a temporary and renamed into place arrives by IN_MOVED_TO only,
// and one renamed away leaves by IN_MOVED_FROM only.
constexpr uint32_t kMask = IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr size_t kEventBufSize = 1024;
constexpr uint32_t kStackSize = 0x10000;

// "%s/%s" into out (VANT_NV_PATH_SIZE bytes); false when it does not fit, so that a cut path is
// never acted on.
bool join(char *out, const char *dir, const char *name)
{
  int n = snprintf(out, VANT_NV_PATH_SIZE, "%s/%s", dir, name);
  if (n < 0 || n >= VANT_NV_PATH_SIZE) {
    VANT_LOG(VANT_LOG_WARN, "path too long, not mirrored: %s/%s\n", dir, name);
    return false;
  }
  return true;
}

// The path with its "/vantnv" prefix replaced by "/vantnvbak"; false when that does not fit.
bool backup_path(const char *path, char *out)
{
  if (strlen(path) + sizeof kBackupRoot - sizeof kRoot >= VANT_NV_PATH_SIZE) {
    VANT_LOG(VANT_LOG_WARN, "backup path too long, not mirrored: %s\n", path);
    return false;
  }
  vant_strlcpy(out, path, VANT_NV_PATH_SIZE);
  return vant_str_replace(out, kRoot, kBackupRoot) == 0;
}

bool is_journal(const char *path)
{
  return strstr(path, kJournal) != nullptr;
}

// Whether a directory entry is a directory, by its type field, or by lstat when the file system
// does not fill that in.
bool entry_is_dir(DIR *dir, const dirent *e)
{
  if (e->d_type != DT_UNKNOWN)
    return e->d_type == DT_DIR;
  struct stat st;
  return fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

bool is_dot(const char *name)
{
  return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

void on_file_copied(const char *path, const char *what)
{
  char bak[VANT_NV_PATH_SIZE];
  if (is_journal(path) || !backup_path(path, bak))
    return;
  VANT_LOG(VANT_LOG_INFO, "Backup file %s %s.\n", bak, what);
  vant_nv_copy_file(path, bak);
}

// moved_in: the directory came by a move, with whatever it holds; no event will ever announce the
// files already in it, so they are copied now (a created directory's files come with their own).
void on_dir_created(int fd, int pd, const char *name, const char *path, bool moved_in)
{
  int wd = inotify_add_watch(fd, path, kMask);
  // A directory seen both by its event and by the scan of its parent is recorded once.
  if (wd < 0 || !vant_watch_known(wd))
    insert(pd, name, wd);
  VANT_LOG(VANT_LOG_INFO, "New directory %s created.\n", path);
  char bak[VANT_NV_PATH_SIZE];
  if (backup_path(path, bak)) {
    VANT_LOG(VANT_LOG_INFO, "Backup directory %s created.\n", bak);
    dir_make_path(bak, 0777);
  }
  if (wd < 0)
    return;
  // Directories made together with this one (mkdir -p) may exist before its watch does: they get
  // watched and mirrored as if their own events had been seen, or nothing in them ever would be.
  DIR *dir = opendir(path);
  if (!dir)
    return;
  while (dirent *e = readdir(dir)) {
    char sub[VANT_NV_PATH_SIZE];
    if (is_dot(e->d_name) || !join(sub, path, e->d_name))
      continue;
    if (entry_is_dir(dir, e)) {
      on_dir_created(fd, wd, e->d_name, sub, moved_in);
    } else if (moved_in) {
      VANT_LOG(VANT_LOG_INFO, "New file %s created.\n", sub);
      on_file_copied(sub, "created");
    }
  }
  closedir(dir);
}

// moved_out: the directory left by a move and keeps its watches, and those of every directory in
// it, wherever it went: they are all dropped. A deleted tree loses them one event at a time.
void on_dir_deleted(int fd, int pd, const char *name, const char *path, bool moved_out)
{
  int wd = erase_node(pd, name);
  if (wd >= 0) {
    if (moved_out)
      vant_watch_erase_below(wd, fd);
    inotify_rm_watch(fd, wd);  // usually gone with the directory already
  }
  VANT_LOG(VANT_LOG_INFO, "Directory %s deleted.\n", path);
  char bak[VANT_NV_PATH_SIZE];
  if (is_journal(path) || !backup_path(path, bak))
    return;
  VANT_LOG(VANT_LOG_INFO, "Backup directory %s deleted.\n", bak);
  vant_nv_remove(kBackupRoot, bak, true);
}

void on_file_deleted(const char *path)
{
  VANT_LOG(VANT_LOG_INFO, "File %s deleted.\n", path);
  char bak[VANT_NV_PATH_SIZE];
  if (is_journal(path) || !backup_path(path, bak))
    return;
  VANT_LOG(VANT_LOG_INFO, "Backup file %s deleted.\n", bak);
  vant_nv_remove(kBackupRoot, bak, false);
}

void handle_event(int fd, const inotify_event &ev, const char *name)
{
  if (ev.len == 0 || name[0] == '\0')
    return;
  char dir[VANT_NV_PATH_SIZE] = "";
  char path[VANT_NV_PATH_SIZE];
  if (get_full_path(ev.wd, dir) != 0 || !join(path, dir, name))
    return;
  bool is_dir = (ev.mask & IN_ISDIR) != 0;
  // Something moved in is handled as created, with what it holds; something moved out (or away
  // under another name) as deleted.
  bool moved_in = (ev.mask & IN_MOVED_TO) != 0, moved_out = (ev.mask & IN_MOVED_FROM) != 0;
  if (ev.mask & (IN_CREATE | IN_MOVED_TO)) {
    if (is_dir) {
      on_dir_created(fd, ev.wd, name, path, moved_in);
    } else {
      VANT_LOG(VANT_LOG_INFO, "New file %s created.\n", path);
      on_file_copied(path, "created");
    }
  } else if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) {
    if (is_dir)
      on_dir_deleted(fd, ev.wd, name, path, moved_out);
    else
      on_file_deleted(path);
  }
  if (ev.mask & IN_MODIFY) {
    if (is_dir) {
      VANT_LOG(VANT_LOG_INFO, "The directory %s updated\n", path);
    } else {
      VANT_LOG(VANT_LOG_INFO, "File %s updated.\n", path);
      on_file_copied(path, "updated");
    }
  }
}

// Handles every whole event in the bytes read.
void handle_events(int fd, const char *buf, size_t len)
{
  size_t off = 0;
  while (len - off >= sizeof(inotify_event)) {
    inotify_event ev;
    memcpy(&ev, buf + off, sizeof ev);
    size_t size = sizeof ev + ev.len;
    if (size > len - off)
      break;
    // The name is NUL-padded within len; make sure it ends there.
    char name[NAME_MAX + 1];
    size_t n = strnlen(buf + off + sizeof ev, ev.len);
    if (n > NAME_MAX)
      n = NAME_MAX;
    memcpy(name, buf + off + sizeof ev, n);
    name[n] = '\0';
    handle_event(fd, ev, name);
    off += size;
  }
}

vant_thread_desc g_desc;

}  // namespace

int vant_oem_add_watch(int pd, int fd, const char *path, const char *name)
{
  DIR *dir = opendir(path);
  if (!dir) {
    VANT_LOG(VANT_LOG_ERR, "fail to open root dir\n");
    return -1;
  }
  VANT_LOG(VANT_LOG_DEBUG, "pd=%d, dir=%s\n", pd, path);
  int wd = inotify_add_watch(fd, path, kMask);
  if (wd < 0) {
    VANT_LOG(VANT_LOG_ERR, "failed to add inotify watch for %s\n", path);
    closedir(dir);
    return -1;
  }
  insert(pd, name, wd);
  errno = 0;
  while (dirent *e = readdir(dir)) {
    char sub[VANT_NV_PATH_SIZE];
    if (is_dot(e->d_name) || !entry_is_dir(dir, e) ||
        strncmp(e->d_name, kSkippedAtStart, sizeof kSkippedAtStart - 1) == 0 ||
        !join(sub, path, e->d_name)) {
      errno = 0;
      continue;
    }
    if (vant_oem_add_watch(wd, fd, sub, e->d_name) == -1) {
      VANT_LOG(VANT_LOG_ERR, "failed to add inotify watch for %s\n", sub);
      closedir(dir);
      return -1;
    }
    errno = 0;
  }
  if (errno != 0)
    VANT_LOG(VANT_LOG_ERR, "fail to read dir\n");
  closedir(dir);
  return 0;
}

void *vant_file_monitor_thread(void *)
{
  int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "%s: failed to init inotify\n", strerror(errno));
  } else if (vant_oem_add_watch(-1, fd, kRoot, kRoot) == -1) {
    VANT_LOG(VANT_LOG_ERR, "failed to add inotify watch for %s\n", kRoot);
  } else {
    alignas(inotify_event) char buf[kEventBufSize];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR)
          continue;
        VANT_LOG(VANT_LOG_ERR, "failed read\n");
        break;
      }
      handle_events(fd, buf, static_cast<size_t>(n));
    }
  }
  VANT_LOG(VANT_LOG_ERR, "monitor thread exited\n");
  vant_watch_lists_clear(fd);
  if (fd >= 0)
    close(fd);
  return nullptr;
}

void vant_file_monitor_thread_create(void)
{
  // One mirror per process: a second start would reset the lists under the running thread.
  static std::atomic<bool> started{false};
  if (started.exchange(true))
    return;
  DIR *dir = opendir(kRoot);
  if (!dir) {
    VANT_LOG(VANT_LOG_ERR, "fail to open %s dir\n", kRoot);
    return;
  }
  closedir(dir);
  vant_watch_lists_init();
  g_desc = vant_thread_desc{};
  g_desc.stack_size = kStackSize;
  g_desc.start = vant_file_monitor_thread;
  vant_thread_create(&g_desc);
}
