#include "vant_at_console.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vant_at_input.h"
#include "vant_at_output.h"
#include "vant_at_tty.h"

namespace {

constexpr int32_t kTimedOut = 703;  // the module's data-mode inactivity time-out

int64_t now_ms()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class console {
 public:
  console(vant_client &c, int limit_ms) : c_(c), limit_ms_(limit_ms), tty_(isatty(STDIN_FILENO)) {}
  int run();

 private:
  // Where a data entry stands.
  enum class entry {
    none,    // command mode
    open,    // the module takes what is typed
    ending,  // Ctrl-Z or ESC went out; the end of the data mode is due
    orphan,  // the data mode ended before the input's text did: the rest, up to Ctrl-Z or ESC, is dropped
  };

  bool use_input();
  void read_input();
  bool take_frames();
  bool on_frame(const vant_client_frame &f);
  bool open_entry(const vant_client_frame &prompt);
  void close_entry(int32_t code);
  bool send_command(const std::string &line);
  bool send_data(const std::string &bytes);
  void expect_answer()
  {
    awaiting_ = true;
    deadline_ = now_ms() + limit_ms_;
  }
  void show(const std::string &text);
  void show_entry_output(const std::string &text);

  vant_client &c_;
  const int limit_ms_;
  const bool tty_;
  vant_at_tty_entry tty_entry_;
  uint32_t next_value_ = 1;
  std::string pending_;  // input read and not used yet
  bool input_open_ = true;
  bool awaiting_ = false;  // the answer of the last command (or the end of its entry) is due
  uint32_t awaited_ = 0;
  int64_t deadline_ = 0;
  entry entry_ = entry::none;
  uint32_t module_ = 0;     // the module in data mode
  bool drop_line_ = false;  // the rest of the line that ended an entry is no command
  bool cancelled_ = false;  // the input ended inside the entry, which ESC cancelled
  bool line_start_ = true;  // the terminal's cursor is at the start of a line
};

int console::run()
{
  if (tty_)
    show("Connected. Type AT commands; \"exit\" leaves. At a \"> \" prompt type the text: Enter starts a new\n"
         "line, Ctrl-Z sends it, ESC cancels.\n");
  for (;;) {
    if (!use_input())
      return 2;
    if (!input_open_ && !awaiting_ && entry_ == entry::none)
      return 0;
    bool typing = entry_ == entry::open || entry_ == entry::orphan;
    bool want_input = input_open_ && (typing || (entry_ == entry::none && !awaiting_));
    int wait = -1;
    if (awaiting_ && entry_ != entry::open)
      wait = static_cast<int>(std::max<int64_t>(0, deadline_ - now_ms()));
    pollfd p[2] = {{c_.fd(), POLLIN, 0}, {want_input ? STDIN_FILENO : -1, POLLIN, 0}};
    int rc = poll(p, 2, wait);
    if (rc < 0 && errno == EINTR)
      continue;
    if (rc < 0) {
      perror("vant-at: poll");
      return 2;
    }
    if (rc == 0) {
      fprintf(stderr, "vant-at: no answer in time\n");
      awaiting_ = false;
      if (entry_ == entry::ending) {
        tty_entry_.leave();
        entry_ = entry::none;
      }
      continue;
    }
    if (p[0].revents && !take_frames())
      return 2;
    if (p[1].revents)
      read_input();
  }
}

// Uses the input read so far as far as the state allows: the entry's text while an entry is open,
// the next command line once the last command is answered. False when the daemon is lost.
bool console::use_input()
{
  for (;;) {
    if (drop_line_) {
      if (!vant_at_drop_line(pending_) && input_open_)
        return true;
      drop_line_ = false;
    }
    if (entry_ == entry::open || entry_ == entry::orphan) {
      std::string text;
      char end = 0;
      bool ends = false;
      if (!vant_at_take_entry_piece(pending_, &text, &end, &ends)) {
        if (input_open_)
          return true;
        pending_.clear();
        if (entry_ == entry::orphan) {
          entry_ = entry::none;
          continue;
        }
        cancelled_ = true;  // told with the end of the data mode, in order with what the module sends
        end = VANT_AT_ESC;
        ends = true;
      }
      if (entry_ == entry::open) {
        // The text and its end go apart, so that the module echoes the text before it answers the end.
        if ((!text.empty() && !send_data(text)) || !send_data(std::string(1, end)))
          return false;
        if (tty_ && !ends)
          line_start_ = true;  // the terminal has echoed Enter
      }
      if (ends) {
        drop_line_ = !tty_;
        if (entry_ == entry::open) {
          entry_ = entry::ending;
          expect_answer();
        } else {
          entry_ = entry::none;
        }
      }
      continue;
    }
    if (entry_ != entry::none || awaiting_)
      return true;
    std::string line;
    if (!vant_at_take_line(pending_, &line))
      return true;
    if (line == "exit" || line == "quit") {  // like the end of input: answers due still print
      input_open_ = false;
      pending_.clear();
      return true;
    }
    if (line.empty())
      continue;
    if (!send_command(line))
      return false;
    if (tty_)
      line_start_ = true;  // the terminal has echoed Enter
  }
}

void console::read_input()
{
  char buf[4096];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  if (n <= 0) {
    input_open_ = false;
    if (!pending_.empty() && pending_.back() != '\n')
      pending_ += '\n';  // the last line needs no line end
    return;
  }
  pending_.append(buf, static_cast<size_t>(n));
}

bool console::take_frames()
{
  vant_client_frame f;
  int got;
  while ((got = c_.recv_frame(&f, 0)) == 1)
    if (!on_frame(f))
      return false;
  if (got < 0) {
    fprintf(stderr, "vant-at: the daemon closed the connection\n");
    return false;
  }
  return true;
}

bool console::on_frame(const vant_client_frame &f)
{
  switch (f.type) {
    case VANT_FRAME_DATA_PROMPT:
      if (entry_ == entry::none && awaiting_ && f.value == awaited_ && f.payload.size() >= 8)
        return open_entry(f);
      break;
    case VANT_FRAME_DATA_ECHO:
      if (f.payload.size() >= 12) {
        // A terminal has shown what was typed; what the module sends itself (prompts, answers) comes forced.
        bool forced = u32_at(f.payload, 4) != 0;
        if (forced || !tty_)
          show_entry_output(f.payload.substr(12, u32_at(f.payload, 8)));
        return true;
      }
      break;
    case VANT_FRAME_DATA_STATUS:
      return true;  // no data frame of ours asks for one
    case VANT_FRAME_DATA_EXIT:
      if (f.payload.size() >= 8 && (entry_ == entry::open || entry_ == entry::ending)) {
        close_entry(static_cast<int32_t>(u32_at(f.payload, 4)));
        return true;
      }
      break;
    case VANT_FRAME_RESULT:
      if (entry_ == entry::none && f.value == awaited_)
        awaiting_ = false;
      break;
    default:
      break;
  }
  show(vant_at_frame_display(f));
  return true;
}

bool console::open_entry(const vant_client_frame &prompt)
{
  module_ = u32_at(prompt.payload, 0);
  if (c_.send_frame(VANT_FRAME_DATA_ANSWER, 0, u32le(module_) + u32le(0), next_value_++) != 0) {
    fprintf(stderr, "vant-at: lost the daemon\n");
    return false;
  }
  entry_ = entry::open;
  if (tty_)
    tty_entry_.enter();
  std::string text = prompt.payload.substr(8);
  show_entry_output(text.substr(0, text.find('\0')));
  return true;
}

void console::close_entry(int32_t code)
{
  tty_entry_.leave();
  // Input that is no terminal keeps the entry's text up to its Ctrl-Z or ESC; it is no command.
  entry_ = entry_ == entry::open && !tty_ ? entry::orphan : entry::none;
  awaiting_ = false;
  if (!line_start_)
    show("\n");
  if (cancelled_)
    fprintf(stderr, "vant-at: the input ended inside the entry; it is cancelled\n");
  cancelled_ = false;
  char note[64];
  snprintf(note, sizeof note, "[data mode ended with code %d%s]\n", code, code == kTimedOut ? ", time-out" : "");
  show(note);
  show(code == 0 ? "\nOK\n" : "\nERROR\n");
}

bool console::send_command(const std::string &line)
{
  awaited_ = next_value_++;
  if (c_.send_command(line, awaited_) != 0) {
    fprintf(stderr, "vant-at: lost the daemon\n");
    return false;
  }
  expect_answer();
  return true;
}

bool console::send_data(const std::string &bytes)
{
  if (c_.send_frame(VANT_FRAME_DATA, 0, u32le(module_) + bytes, next_value_++) != 0) {
    fprintf(stderr, "vant-at: lost the daemon\n");
    return false;
  }
  return true;
}

void console::show(const std::string &text)
{
  if (text.empty())
    return;
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
  line_start_ = text.back() == '\n';
}

// The module's output during an entry starts its lines with CR LF; at the start of a line that
// would leave an empty one.
void console::show_entry_output(const std::string &text)
{
  std::string t = vant_at_for_terminal(text);
  if (line_start_ && !t.empty() && t[0] == '\n')
    t.erase(0, 1);
  show(t);
}

}  // namespace

int vant_at_console(vant_client &c, int limit_ms)
{
  return console(c, limit_ms).run();
}
