// A program run to its end from a test, inside the test's sandbox: what it printed and how it ended.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct program_run {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status; -1 when it did not exit by itself
};

// Runs argv (a path first) with input on its standard input, closed after it, and the extra
// environment; waits for it to close its output, at most limit_ms before it is killed.
inline program_run run_program(const std::vector<std::string> &argv, const std::string &input, int limit_ms,
                               const std::vector<std::pair<std::string, std::string>> &env = {})
{
  program_run r;
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
    ADD_FAILURE() << "no pipes";
    return r;
  }
  std::vector<const char *> args;
  for (const std::string &a : argv)
    args.push_back(a.c_str());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd = 3; fd < 1024; fd++)
      close(fd);
    for (const auto &kv : env)
      setenv(kv.first.c_str(), kv.second.c_str(), 1);
    execv(args[0], const_cast<char **>(args.data()));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(in[1]);
  std::vector<std::pair<int, std::string *>> streams = {{out[0], &r.out}, {err[0], &r.err}};
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!streams.empty() && std::chrono::steady_clock::now() < end) {
    pollfd p[2];
    for (size_t i = 0; i < streams.size(); i++)
      p[i] = {streams[i].first, POLLIN, 0};
    if (poll(p, streams.size(), 100) <= 0)
      continue;
    for (size_t i = streams.size(); i-- > 0;) {
      if (!p[i].revents)
        continue;
      char buf[4096];
      ssize_t n = read(streams[i].first, buf, sizeof buf);
      if (n > 0) {
        streams[i].second->append(buf, static_cast<size_t>(n));
      } else {
        close(streams[i].first);
        streams.erase(streams.begin() + static_cast<long>(i));
      }
    }
  }
  if (!streams.empty()) {
    ADD_FAILURE() << argv[0] << " did not end";
    kill(pid, SIGKILL);
    for (auto &s : streams)
      close(s.first);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace e2e
