// Test helpers of the data-manager tests: SQL on the files, fresh processes. The tests run inside
// the sandbox, where /data and /mnt/vendor are empty folders of their own.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <sqlite3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace dm_test {

using Rows = std::vector<std::vector<std::string>>;

// Runs sql on the file and gives every row as text ("NULL" for SQL NULL). It waits for a write
// going on beside it, such as a kept write tried again on the store's timer.
inline Rows query(const std::string &path, const std::string &sql)
{
  Rows rows;
  sqlite3 *db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
  sqlite3_busy_timeout(db, 30000);
  char *err = nullptr;
  int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void *out, int n, char **values, char **) {
        std::vector<std::string> row;
        for (int i = 0; i < n; i++)
          row.emplace_back(values[i] ? values[i] : "NULL");
        static_cast<Rows *>(out)->push_back(row);
        return 0;
      },
      &rows, &err);
  EXPECT_EQ(rc, SQLITE_OK) << path << ": " << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
  return rows;
}

inline bool exists(const std::string &path)
{
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline std::string read_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes the data manager's files under /data, so that a test starts as on an empty partition:
// the databases, their rollback journals (or the WAL files of a file switched to WAL) and the
// super-journals of writes cut short.
inline void clear_data(void)
{
  for (const char *f : {"DefItems.db", "ExportCSV.csv"})
    unlink((std::string("/data/") + f).c_str());
  for (const char *db : {"config.db", "configbak.db", "state.db"})
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
      unlink((std::string("/data/") + db + suffix).c_str());
  if (DIR *d = opendir("/data")) {
    while (const dirent *e = readdir(d))
      if (strncmp(e->d_name, "config.db-mj", 12) == 0)
        unlink((std::string("/data/") + e->d_name).c_str());
    closedir(d);
  }
}

// Leaves path as a process killed inside a write transaction leaves it: pages of the transaction
// already in the file, their old contents in the hot journal beside it. A schema change in sql
// puts the first page into the journal.
inline void kill_inside_transaction(const std::string &path, const char *sql)
{
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "pragma cache_size=1; begin immediate", nullptr, nullptr, nullptr);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);  // spills changed pages into the file
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

// Runs fn in a child process, which starts without the process-wide state this process may have
// built (backend started, cache, registry, factory-clean flag), and gives back the text fn
// returned. A child that does not end normally gives "<child died N>" and what it wrote.
inline std::string in_child(const std::function<std::string()> &fn)
{
  int fds[2];
  if (pipe(fds) != 0)
    return "<pipe failed>";
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out = fn();
    const char *p = out.data();
    size_t left = out.size();
    while (left > 0) {
      ssize_t n = write(fds[1], p, left);
      if (n <= 0)
        break;
      p += n;
      left -= static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "<child died " + std::to_string(status) + ">" + out;
  return out;
}

// Another process holding a database file locked ("begin exclusive"), as a tool reading the
// settings may: the lock is held when the constructor returns, and kept until release(), which
// may be called from a child process of the test too: it asks the holder to let go and comes back
// once the lock is gone.
class file_holder {
 public:
  explicit file_holder(const std::string &path)
  {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
      return;
    fflush(stdout);
    fflush(stderr);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      hold(path, fds[1]);
      _exit(0);
    }
    close(fds[1]);
    fd_ = fds[0];
    char c = 0;
    held_ = pid_ > 0 && read(fd_, &c, 1) == 1 && c == 'h';
  }
  ~file_holder() { release(); }
  file_holder(const file_holder &) = delete;
  file_holder &operator=(const file_holder &) = delete;

  bool held() const { return held_; }
  void release()
  {
    if (fd_ < 0)
      return;
    send(fd_, "r", 1, MSG_NOSIGNAL);  // the holder may be gone already (a release in a child)
    char c;
    while (read(fd_, &c, 1) > 0) {
    }
    close(fd_);
    fd_ = -1;
    if (pid_ > 0)
      waitpid(pid_, nullptr, 0);  // fails in a child process of the test, which did not fork it
  }

 private:
  static void hold(const std::string &path, int fd)
  {
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "begin exclusive", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (write(fd, ok ? "h" : "f", 1) != 1)
      ok = false;
    if (ok) {
      pollfd p = {fd, POLLIN, 0};
      poll(&p, 1, -1);  // a request, or the test gone
      sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace dm_test
