// Test helper over vant_client, as the AT tests speak to the daemon: commands with their answers,
// every other frame kept in arrival order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "vant_client.h"

class vant_test_client {
 public:
  // limit_ms bounds every wait; it only keeps a broken test from hanging.
  vant_test_client(const char *socket_name, int limit_ms) : limit_ms_(limit_ms)
  {
    EXPECT_EQ(0, c_.connect_to(socket_name, limit_ms));
  }

  uint32_t send_line(const std::string &line)
  {
    uint32_t v = next_++;
    EXPECT_EQ(0, c_.send_command(line, v));
    return v;
  }
  // The answer (result frame) of line; frames of other types are kept.
  vant_client_frame command(const std::string &line)
  {
    uint32_t v = send_line(line);
    vant_client_frame f;
    EXPECT_EQ(1, c_.wait_result(v, &f, limit_ms_, keep, this)) << line;
    return f;
  }
  std::string text(const std::string &line) { return vant_client_frame_text(command(line)); }
  // A frame of any type in one message.
  void send(uint16_t type, uint32_t value, const std::string &payload)
  {
    send_raw(vant_client_frame_encode(type, value, payload));
  }
  void send_raw(const std::string &message)
  {
    EXPECT_EQ(0, c_.send_message(message, VANT_IPC_MSG_AT_REQ, next_, next_));
    next_++;
  }
  // The next frame of that type (kept ones first); frames of other types are kept. False when
  // none comes within limit_ms.
  bool wait_type(uint16_t type, vant_client_frame *out) { return wait_type(type, out, limit_ms_); }
  bool wait_type(uint16_t type, vant_client_frame *out, int limit_ms)
  {
    return wait_frame([type](const vant_client_frame &f) { return f.type == type; }, out, limit_ms);
  }
  // The first URC whose text match accepts (kept ones first, in arrival order); every other frame
  // is kept. A URC kept while an earlier step ran satisfies a wait for "the next URC" as well as a
  // new one would: a step that waits for its own event matches a text only that event gives.
  template <typename Match>
  bool wait_urc(Match match, vant_client_frame *out = nullptr) { return wait_urc(match, out, limit_ms_); }
  template <typename Match>
  bool wait_urc(Match match, vant_client_frame *out, int limit_ms)
  {
    return wait_frame(
        [&match](const vant_client_frame &f) { return f.type == VANT_FRAME_URC && match(vant_client_frame_text(f)); },
        out, limit_ms);
  }
  // The URC whose whole text is text.
  bool wait_urc_text(const std::string &text)
  {
    return wait_urc([&text](const std::string &t) { return t == text; });
  }
  std::vector<vant_client_frame> &others() { return others_; }
  vant_client &raw() { return c_; }

 private:
  // The first frame that match accepts, kept ones first; the others are kept. limit_ms bounds the
  // whole wait, however many other frames come meanwhile; a negative one waits for ever.
  template <typename Match>
  bool wait_frame(Match match, vant_client_frame *out, int limit_ms)
  {
    for (auto it = others_.begin(); it != others_.end(); ++it) {
      if (match(*it)) {
        if (out)
          *out = *it;
        others_.erase(it);
        return true;
      }
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      vant_client_frame f;
      if (c_.recv_frame(&f, limit_ms < 0 ? -1 : std::max(0, static_cast<int>(left.count()))) != 1)
        return false;
      if (match(f)) {
        if (out)
          *out = f;
        return true;
      }
      others_.push_back(f);
    }
  }
  static void keep(const vant_client_frame &f, void *self)
  {
    static_cast<vant_test_client *>(self)->others_.push_back(f);
  }
  vant_client c_;
  int limit_ms_;
  uint32_t next_ = 1;
  std::vector<vant_client_frame> others_;
};
