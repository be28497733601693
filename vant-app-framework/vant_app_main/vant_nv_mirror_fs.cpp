#include "vant_nv_mirror_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vant_dir.h"
#include "vant_log.h"

namespace {

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  ~Fd()
  {
    if (fd >= 0)
      close(fd);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
};

int open_retry(int dirfd, const char *path, int flags, mode_t mode = 0)
{
  int fd;
  do
    fd = openat(dirfd, path, flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

bool write_all(int fd, const char *data, size_t len)
{
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool make_parent(const char *path)
{
  std::string parent(path);
  size_t slash = parent.rfind('/');
  if (slash == std::string::npos || slash == 0)
    return false;
  parent.resize(slash);
  return dir_make_path(parent.c_str(), 0777) == 0;
}

// A new file next to path, named ".<name>.<pid>-<n>", opened for writing with mode (the umask
// applies, as for any new file); missing parent directories are made. The name is in *tmp.
bool open_temp_beside(const char *path, mode_t mode, int *fd, std::string *tmp)
{
  static std::atomic<unsigned> serial{0};
  std::string p(path);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? std::string(".") : p.substr(0, slash);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  bool made_parent = false;
  for (int attempt = 0; attempt < 100; attempt++) {
    std::string t = dir + "/." + name + "." + std::to_string(getpid()) + "-" + std::to_string(serial++);
    int f = open_retry(AT_FDCWD, t.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
    if (f >= 0) {
      *fd = f;
      *tmp = t;
      return true;
    }
    if (errno == ENOENT && !made_parent) {
      made_parent = true;
      if (!make_parent(path))
        return false;
      continue;
    }
    if (errno != EEXIST)
      return false;
  }
  return false;
}

// Everything from in to out, then flushed to storage.
bool copy_and_sync(int in, int out)
{
  char buf[4096];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR)
      continue;
    if (n == 0)
      break;
    if (n < 0 || !write_all(out, buf, static_cast<size_t>(n)))
      return false;
  }
  return fsync(out) == 0;
}

// rm -rf of one entry of parent, never following a link: a link is removed, not its target.
bool remove_tree(int parent, const char *name)
{
  struct stat st;
  if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (!S_ISDIR(st.st_mode))
    return unlinkat(parent, name, 0) == 0 || errno == ENOENT;

  Fd sub(open_retry(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (sub.fd < 0)
    return errno == ENOENT;
  DIR *dir = fdopendir(sub.fd);
  if (!dir)
    return false;
  sub.fd = -1;  // the stream owns it now
  // Names first, removal after: the directory does not change while it is being read.
  std::vector<std::string> names;
  while (dirent *e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
      names.emplace_back(e->d_name);
  }
  bool ok = true;
  for (const std::string &n : names)
    ok = remove_tree(dirfd(dir), n.c_str()) && ok;
  closedir(dir);
  return (unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

}  // namespace

int vant_nv_copy_file(const char *src, const char *dst)
{
  // A FIFO would block the open and a device node would never end: only plain files are copied,
  // and anything else is not even opened.
  struct stat st;
  if (stat(src, &st) == 0 && !S_ISREG(st.st_mode)) {
    VANT_LOG(VANT_LOG_ERR, "copy %s to %s failed: not a regular file\n", src, dst);
    return -1;
  }
  Fd in(open_retry(AT_FDCWD, src, O_RDONLY | O_NONBLOCK));
  if (in.fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "copy %s to %s failed: %s\n", src, dst, strerror(errno));
    return -1;
  }
  if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    VANT_LOG(VANT_LOG_ERR, "copy %s to %s failed: not a regular file\n", src, dst);
    return -1;
  }
  // The copy is written beside dst and renamed over it once complete, so that a full disk or a
  // crash half-way never leaves the backup cut short: dst is the old copy or the new one.
  Fd out(-1);
  std::string tmp;
  if (!open_temp_beside(dst, st.st_mode & 0777, &out.fd, &tmp) ||
      !copy_and_sync(in.fd, out.fd)) {
    VANT_LOG(VANT_LOG_ERR, "copy %s to %s failed: %s\n", src, dst, strerror(errno));
    if (!tmp.empty())
      unlink(tmp.c_str());
    return -1;
  }
  int rc = close(out.fd);
  out.fd = -1;
  if (rc != 0 || rename(tmp.c_str(), dst) != 0) {
    VANT_LOG(VANT_LOG_ERR, "copy %s to %s failed: %s\n", src, dst, strerror(errno));
    unlink(tmp.c_str());
    return -1;
  }
  return 0;
}

int vant_nv_remove(const char *root, const char *path, bool recursive)
{
  size_t root_len = strlen(root);
  if (strncmp(path, root, root_len) != 0 || path[root_len] != '/') {
    VANT_LOG(VANT_LOG_ERR, "remove %s refused: not below %s\n", path, root);
    return -1;
  }
  // Walk down from the root one name at a time without following links, so that the entry
  // removed is the one below root that the path names.
  std::vector<std::string> names;
  for (const char *p = path + root_len + 1;;) {
    const char *slash = strchr(p, '/');
    std::string name = slash ? std::string(p, slash) : std::string(p);
    if (name.empty() || name == "." || name == "..") {
      VANT_LOG(VANT_LOG_ERR, "remove %s refused: not below %s\n", path, root);
      return -1;
    }
    names.push_back(name);
    if (!slash)
      break;
    p = slash + 1;
  }
  Fd dir(open_retry(AT_FDCWD, root, O_RDONLY | O_DIRECTORY));
  for (size_t i = 0; dir.fd >= 0 && i + 1 < names.size(); i++) {
    int next = open_retry(dir.fd, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (next < 0 && (errno == ENOTDIR || errno == ELOOP)) {
      struct stat st;
      if (fstatat(dir.fd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        VANT_LOG(VANT_LOG_ERR, "remove %s refused: %s is a link\n", path, names[i].c_str());
        return -1;
      }
      errno = ENOTDIR;
    }
    int err = errno;
    close(dir.fd);
    dir.fd = next;
    errno = err;
  }
  if (dir.fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR)  // nothing there to remove, as rm -f sees it
      return 0;
    VANT_LOG(VANT_LOG_ERR, "remove %s failed: %s\n", path, strerror(errno));
    return -1;
  }
  const char *leaf = names.back().c_str();
  bool ok = recursive ? remove_tree(dir.fd, leaf) : unlinkat(dir.fd, leaf, 0) == 0 || errno == ENOENT;
  if (!ok) {
    VANT_LOG(VANT_LOG_ERR, "remove %s failed: %s\n", path, strerror(errno));
    return -1;
  }
  return 0;
}
