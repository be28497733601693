// Our stand-in for the module's AT relay: it holds the master side of a pty, whose slave is the
// updater's COM port, and one client connection to the daemon's socket. Lines from the port go to
// the daemon as command frames, one at a time; answers go back to the port unchanged; a data-mode
// prompt is accepted and the port's bytes go to the daemon as data frames until the data mode ends.
// URCs and status frames stay off the port: the updater takes the first long line of an answer as
// the module's version, and an unsolicited line would take its place.
//
// As the port of a module (at_relay_port::module), the relay also serves clients written for a
// modem: a CR alone ends a command line, a line that does not begin with AT is dropped, each line
// is echoed with its CR before the answer, and a line the daemon leaves to the modem (answer code
// 302) is answered OK, as the modem behind it would.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "vant_client.h"

// One command line from the port and every byte written to the port for it (prompt, echoed data
// and final result).
struct at_relay_exchange {
  std::string line;
  std::string answer;
};

enum class at_relay_port {
  updater,  // lines end at LF, no echo, answers unchanged
  module,   // as a module's AT port: lines end at CR or LF, only AT lines, echo, pass-on answered OK
};

class at_relay {
 public:
  explicit at_relay(at_relay_port port = at_relay_port::updater);
  ~at_relay();
  at_relay(const at_relay &) = delete;
  at_relay &operator=(const at_relay &) = delete;

  // Makes the pty, links its slave as dir/COM<com> and connects to the daemon's socket (retrying
  // for limit_ms). 0, or -errno.
  int open(const std::string &dir, int com, int limit_ms);
  // Relays until stop() or until the daemon's stream ends. 0 after stop(), -1 on a broken stream.
  int run();
  // Ends run() from any thread.
  void stop();
  // What the last close of a real port does after its client has gone: exclusive use (TIOCEXCL)
  // ends. The relay keeps the slave open, so a client that took the port exclusively would
  // otherwise keep the next one out. 0, or -errno.
  int release_port();

  std::vector<at_relay_exchange> transcript() const;

 private:
  enum class wait_end { answered, data_mode, stopped, broken };

  bool read_line(std::string &line);
  wait_end await_answer(uint32_t value, uint32_t *module);
  bool relay_data(uint32_t module);
  bool to_port(const std::string &bytes);

  const at_relay_port port_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the master never sees a hang-up while the updater's port is closed
  int stop_fd_[2] = {-1, -1};
  std::string link_;
  vant_client client_;
  uint32_t next_value_ = 1;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<at_relay_exchange> transcript_;
};
