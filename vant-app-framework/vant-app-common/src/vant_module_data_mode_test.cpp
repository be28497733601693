/*
 * Tests the module side of AT data mode by letting the test play the AT module. An act handler run
 * on the module thread enters data mode, then the test sends answer, data and time-out nodes and
 * drains the module thread. It then checks three things: the callback calls recorded by
 * dm_callback, the module's dm_ fields, and the messages collected in the AT inbox. The callback
 * runs on the module thread, so its calls go into one process-wide Recorder guarded by its
 * waiter's mutex. SetUp clears that Recorder and empties the AT inbox so each test starts with
 * nothing pending.
 */
#include "vant_module_data_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vant_data_find.h"
#include "vant_json_urc.h"
#include "vant_spine_test_util.h"
#include "vant_test_log.h"

namespace {

using spine::AtMsg;
using spine::DM_ID;
using spine::shared;

// One callback invocation. bytes holds a copy taken during the call, so a test can still check the
// data after the module has moved on.
struct CbCall {
  void *user;
  int32_t code;
  std::string bytes;
  int32_t len;
};

// calls is written on the module thread and read on the test thread, always under waiter's mutex.
// result is what dm_callback returns to the module, and it comes back as the leave code; in
// ChunksFill… a result of 42 shows up in the leave message.
struct Recorder {
  spine::Waiter waiter;
  std::vector<CbCall> calls;
  int32_t result = 0;
};

// A function-local static: dm_callback is a plain function with nowhere else to keep state, and
// this one instance lasts the whole run.
Recorder &recorder()
{
  static Recorder r;
  return r;
}

// Only its address matters: it is passed as user so tests can check the callback gets that same
// pointer back.
int marker;

// Called by the module with a null or empty data for a refused prompt (len 0), so bytes is filled
// only when there is something to copy.
int32_t dm_callback(void *user, int32_t code, uint8_t *data, int32_t len)
{
  CbCall call{user, code, {}, len};
  if (data && len > 0)
    call.bytes.assign(reinterpret_cast<char *>(data), static_cast<size_t>(len));
  recorder().waiter.update([&] { recorder().calls.push_back(call); });
  return recorder().result;
}

// What enter() read back from the act response. When entry fails the act answers nothing, so
// everything but rc keeps its zero default.
struct Entered {
  int32_t rc;
  std::string prompt;
  int32_t length = 0;
  int32_t timeout = 0;
};

class DataModeTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    spine::setup_modules();
    module_ = vant_module_get(DM_ID);
    std::lock_guard<std::mutex> lock(recorder().waiter.mutex());
    recorder().calls.clear();
    recorder().result = 0;
    // Taking with a count of 0 discards whatever earlier tests left in the AT inbox.
    spine::take_at_inbox(0);
  }
  // Clears the handler so a lambda holding this test's state is not run by a later act.
  void TearDown() override { shared().dm_act = nullptr; }

  // Runs fn on the module thread as an act handler and gives its result.
  int on_module_thread(std::function<int(vant_act_ctx *)> fn, vant_act_req *req_out = nullptr)
  {
    // dm_act is the handler the test module runs for its act at index 0, which the act id's low
    // half selects.
    shared().dm_act = std::move(fn);
    vant_act_req req;
    int rc = spine::send_act(&req, DM_ID, DM_ID << 16, {nullptr, 0}).result;
    // A caller that asks for req takes over its buffers and must free them itself, as enter() does
    // after decoding.
    if (req_out)
      *req_out = req;
    else
      vant_free_act_req_buffers(&req);
    return rc;
  }

  // Enters data mode through a real act, then decodes the TLV response into the three announced
  // elements.
  Entered enter(int32_t expect_len, int32_t timeout)
  {
    vant_act_req req;
    Entered e{};
    e.rc = on_module_thread(
        [=](vant_act_ctx *ctx) {
          return vant_module_enter_at_data_mode(ctx, expect_len, timeout, dm_callback, &marker);
        },
        &req);
    int32_t kind = 0;
    auto *obj = static_cast<vant_data_object *>(vant_deserialize_tlv_data(req.rsp, req.rsp_len, &kind));
    // A failed entry leaves rsp empty, so obj is null and the defaults in e stand.
    if (obj) {
      const char *prompt = vant_data_object_get_item_str_byid(obj, VANT_DATA_MODE_ELE_PROMPT);
      e.prompt = prompt ? prompt : "";
      vant_data_object_get_item_int32_byid(obj, VANT_DATA_MODE_ELE_LENGTH, &e.length);
      vant_data_object_get_item_int32_byid(obj, VANT_DATA_MODE_ELE_TIMEOUT, &e.timeout);
      vant_data_destroy(VANT_DATA_KIND_OBJECT, obj);
    }
    vant_free_act_req_buffers(&req);
    return e;
  }

  // Sends a node as the AT module does and gives the module thread's result for it. The acts
  // come from client 7 (spine::send_act): it owns the sessions they open.
  int32_t send_as_at(uint32_t type, void *payload, uintptr_t context = 0, int32_t client_fd = 7)
  {
    // calloc leaves every field not set below at zero.
    auto *node = static_cast<vant_cmd_q_data *>(calloc(1, sizeof(vant_cmd_q_data)));
    node->type = type;
    node->src_m_id = spine::AT_ID;
    node->dest_m_id = DM_ID;
    node->client_fd = client_fd;
    // Arbitrary words that ChunksFill… expects to see again in the leave message, which carries
    // the words of the client's answer.
    node->number_id = 32;
    node->value = 33;
    node->payload = payload;
    node->context = context;
    node->cb = record_result;  // the context is the value word: the result goes aside
    EXPECT_EQ(vant_thread_send_cmd(node), 0);
    // After the drain the module thread has finished this node, so record_result has already
    // stored its result.
    spine::drain(DM_ID);
    std::lock_guard<std::mutex> lock(result_mu());
    return last_result();
  }

  // A value of 0 accepts the prompt and starts receiving. Any other value refuses it, and the
  // callback gets that value as its code.
  int32_t answer(uint32_t value, int32_t client_fd = 7)
  {
    auto *p = static_cast<vant_cmd_data_answer *>(calloc(1, sizeof(vant_cmd_data_answer)));
    p->m_id = DM_ID;
    p->value = value;
    return send_as_at(VANT_CMD_DATA_ANSWER, p, 0, client_fd);
  }

  int32_t data(const std::string &bytes, uintptr_t value_word, int32_t client_fd = 7)
  {
    // The header and the bytes share one allocation, with the bytes placed right after
    // vant_cmd_data.
    auto *p = static_cast<vant_cmd_data *>(calloc(1, sizeof(vant_cmd_data) + bytes.size()));
    p->len = static_cast<uint32_t>(bytes.size());
    memcpy(p->bytes, bytes.data(), bytes.size());
    return send_as_at(VANT_CMD_DATA, p, value_word, client_fd);
  }

  std::vector<CbCall> calls()
  {
    std::lock_guard<std::mutex> lock(recorder().waiter.mutex());
    return recorder().calls;
  }

  // The result slot is static because record_result must be a captureless function usable as the
  // node's cb.
  static std::mutex &result_mu()
  {
    static std::mutex m;
    return m;
  }
  static int32_t &last_result()
  {
    static int32_t r;
    return r;
  }
  static int record_result(vant_cmd_q_data *, int32_t rc, const char *, int32_t)
  {
    std::lock_guard<std::mutex> lock(result_mu());
    last_result() = rc;
    return 0;
  }

  vant_module *module_ = nullptr;
};

TEST_F(DataModeTest, EntryAnnouncesPromptLengthAndTimeOut)
{
  // A time-out of 0 is announced as the 30 s default with a running timer. A negative one is
  // announced unchanged and no timer is armed.
  struct Case {
    int32_t timeout;
    int32_t want_timeout;
    int32_t want_timer_state;
  } cases[] = {
      {0, 30, VANT_TIMER_RUNNING},
      {5, 5, VANT_TIMER_RUNNING},
      {-1, -1, VANT_TIMER_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.timeout);
    Entered e = enter(10, c.timeout);
    ASSERT_EQ(e.rc, 0);
    EXPECT_EQ(e.prompt, "\r\n> ");
    EXPECT_EQ(e.length, 10);
    EXPECT_EQ(e.timeout, c.want_timeout);
    EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_PROMPT);
    EXPECT_EQ(module_->dm_timer.state, c.want_timer_state);

    // A refusal hands the callback the client's value and leaves without telling the AT module.
    EXPECT_EQ(answer(5), 0);
    std::vector<CbCall> got = calls();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].user, &marker);
    EXPECT_EQ(got[0].code, 5);
    EXPECT_EQ(got[0].len, 0);
    EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
    EXPECT_EQ(module_->dm_timer.state, VANT_TIMER_NONE);
    EXPECT_TRUE(spine::take_at_inbox(0).empty());
    std::lock_guard<std::mutex> lock(recorder().waiter.mutex());
    recorder().calls.clear();
  }
}

TEST_F(DataModeTest, EntryRefusals)
{
  // A null callback is refused with -1 before any state changes.
  EXPECT_EQ(on_module_thread([](vant_act_ctx *ctx) {
              return vant_module_enter_at_data_mode(ctx, 10, 5, nullptr, nullptr);
            }),
            -1);
  ASSERT_EQ(enter(10, -1).rc, 0);
  // A second entry while the first is still at its prompt gets 700. The first session's expected
  // length of 10 and its state stay untouched.
  Entered again = enter(20, 5);
  EXPECT_EQ(again.rc, 700);
  EXPECT_EQ(again.length, 0);  // an act that fails answers nothing
  EXPECT_EQ(module_->dm_expect_len, 10);
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_PROMPT);
  // Refuses the prompt so no session stays open.
  answer(1);
}

TEST_F(DataModeTest, ChunksFillTheAnnouncedLengthAndTheRestIsDropped)
{
  // Runs the same sequence with a nonzero value word, which makes the module report status for
  // each chunk, and with 0, which gives no status.
  for (uintptr_t value_word : {uintptr_t{77}, uintptr_t{0}}) {
    SCOPED_TRACE(value_word);
    {
      std::lock_guard<std::mutex> lock(recorder().waiter.mutex());
      recorder().calls.clear();
      recorder().result = 42;
    }
    ASSERT_EQ(enter(10, 0).rc, 0);
    ASSERT_EQ(answer(0), 0);
    EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_RECV);
    EXPECT_EQ(data("abcd", value_word), 0);
    EXPECT_EQ(data("efgh", value_word), 0);
    EXPECT_TRUE(calls().empty());
    // The first two chunks buffer 8 of the 10 bytes. "ijkl" then adds only "ij" to fill the block,
    // "kl" is dropped, and the callback runs once with 10 bytes.
    EXPECT_EQ(data("ijkl", value_word), 0);

    std::vector<CbCall> got = calls();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 0);
    EXPECT_EQ(got[0].bytes, "abcdefghij");
    EXPECT_EQ(got[0].len, 10);

    std::vector<AtMsg> at = spine::take_at_inbox(value_word ? 4 : 1);
    if (value_word) {
      // Status reports for each piece, then the leave message with the callback's result.
      ASSERT_EQ(at.size(), 4u);
      EXPECT_EQ(at[3].type, static_cast<uint32_t>(VANT_CMD_DATA_EXIT));
      EXPECT_EQ(spine::read_payload<vant_cmd_data_exit>(at[3]).code, 42);
      for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(at[i].type, static_cast<uint32_t>(VANT_CMD_DATA_STATUS));
        EXPECT_EQ(at[i].src, DM_ID);
        EXPECT_EQ(at[i].context, value_word);
        EXPECT_EQ(at[i].client_fd, 7);
        auto st = spine::read_payload<vant_cmd_data_status>(at[i]);
        EXPECT_EQ(st.m_id, static_cast<uint32_t>(DM_ID));
        // The first two chunks left the block incomplete (status 0). The third completed it
        // (status 1).
        EXPECT_EQ(st.status, i < 2 ? 0u : 1u);
      }
    } else {
      ASSERT_EQ(at.size(), 1u);
      EXPECT_EQ(at[0].type, static_cast<uint32_t>(VANT_CMD_DATA_EXIT));
      EXPECT_EQ(at[0].client_fd, 7);  // the words of the client's answer
      EXPECT_EQ(at[0].number_id, 32u);
      EXPECT_EQ(at[0].value, 33u);
      auto ex = spine::read_payload<vant_cmd_data_exit>(at[0]);
      EXPECT_EQ(ex.m_id, static_cast<uint32_t>(DM_ID));
      EXPECT_EQ(ex.code, 42);
    }
    EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
    EXPECT_EQ(module_->dm_timer.state, VANT_TIMER_NONE);  // no timer of this data mode is left
    EXPECT_EQ(module_->dm_buf, nullptr);
  }
}

TEST_F(DataModeTest, SilenceTimesOutWith703)
{
  // Expects 6 bytes within 1 s. Receiving "ab" restarts the timer, and nothing else arrives.
  ASSERT_EQ(enter(6, 1).rc, 0);
  ASSERT_EQ(answer(0), 0);
  ASSERT_EQ(data("ab", 0), 0);  // restarts the timer
  // Waits for the leave message that the time-out sends with code 703.
  std::vector<AtMsg> at = spine::take_at_inbox(1);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].type, static_cast<uint32_t>(VANT_CMD_DATA_EXIT));
  EXPECT_EQ(spine::read_payload<vant_cmd_data_exit>(at[0]).code, 703);
  EXPECT_EQ(at[0].client_fd, 7);

  // The callback runs when the module thread handles the time-out node. The drain makes sure that
  // has happened.
  spine::drain(DM_ID);
  std::vector<CbCall> got = calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 703);
  EXPECT_EQ(got[0].len, 6);
  // Only "ab" of the 6 bytes arrived, so the remaining 4 reach the callback as zeros.
  EXPECT_EQ(got[0].bytes, std::string("ab\0\0\0\0", 6));  // what never came reads as zeros
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
  EXPECT_EQ(module_->dm_timer.state, VANT_TIMER_NONE);
}

// A block in one chunk, even with bytes to spare, reaches the callback at the announced length.
TEST_F(DataModeTest, OneChunkHoldingTheWholeBlock)
{
  ASSERT_EQ(enter(4, 0).rc, 0);
  ASSERT_EQ(answer(0), 0);
  // Six bytes arrive for a block of 4. The callback gets "wxyz", and "!!" is dropped.
  ASSERT_EQ(data("wxyz!!", 0), 0);
  std::vector<CbCall> got = calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 0);
  EXPECT_EQ(got[0].bytes, "wxyz");
  EXPECT_EQ(got[0].len, 4);
  std::vector<AtMsg> at = spine::take_at_inbox(1);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].type, static_cast<uint32_t>(VANT_CMD_DATA_EXIT));
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
}

TEST_F(DataModeTest, UnbufferedChunksGoStraightToTheCallbackUntilTheModuleFinishes)
{
  // A negative expected length means no buffer: each chunk goes to the callback as it comes.
  ASSERT_EQ(enter(-1, 5).rc, 0);
  EXPECT_EQ(on_module_thread([](vant_act_ctx *ctx) {
              return vant_module_send_data_to_at(ctx->module->info.m_id, 1,
                                                 reinterpret_cast<const uint8_t *>("xyz"), 3);
            }),
            3);  // not receiving yet
  ASSERT_EQ(answer(0), 0);
  EXPECT_EQ(data("ab", 0), 0);
  EXPECT_EQ(data("cde", 5), 0);
  std::vector<CbCall> got = calls();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, "ab");
  EXPECT_EQ(got[1].bytes, "cde");
  EXPECT_EQ(got[1].code, 0);
  // Once data flows the timer is stopped but not released, so its state is STOPPED rather than
  // NONE.
  EXPECT_EQ(module_->dm_timer.state, VANT_TIMER_STOPPED);  // no timer once data flows
  // The second chunk carried value word 5, yet no status was sent, because status is reported only
  // while buffering.
  EXPECT_TRUE(spine::take_at_inbox(0).empty());             // no status for unbuffered data

  EXPECT_EQ(on_module_thread([](vant_act_ctx *ctx) {
              return vant_module_send_data_to_at(ctx->module->info.m_id, 1,
                                                 reinterpret_cast<const uint8_t *>("xyz"), 3);
            }),
            0);
  EXPECT_EQ(on_module_thread([](vant_act_ctx *ctx) {
              return vant_module_finish_at_data_mode(ctx->module, 0);
            }),
            0);
  std::vector<AtMsg> at = spine::take_at_inbox(2);
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].type, static_cast<uint32_t>(VANT_CMD_DATA_TO_AT));
  EXPECT_EQ(at[0].src, DM_ID);
  EXPECT_EQ(at[0].client_fd, 7);
  // The message is a vant_cmd_data_to_at header followed by len bytes of data.
  auto out = spine::read_payload<vant_cmd_data_to_at>(at[0]);
  EXPECT_EQ(out.m_id, static_cast<uint32_t>(DM_ID));
  EXPECT_EQ(out.echo, 1u);
  ASSERT_EQ(out.len, 3u);
  EXPECT_EQ(std::string(at[0].payload.begin() + sizeof(vant_cmd_data_to_at), at[0].payload.end()),
            "xyz");
  EXPECT_EQ(at[1].type, static_cast<uint32_t>(VANT_CMD_DATA_EXIT));
  EXPECT_EQ(spine::read_payload<vant_cmd_data_exit>(at[1]).code, 0);
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
}

TEST_F(DataModeTest, NodesThatDoNotFitTheStateAreRefused)
{
  // While idle, an answer and a time-out give 701 and data gives 702.
  EXPECT_EQ(answer(0), 701);
  EXPECT_EQ(data("a", 0), 702);
  EXPECT_EQ(send_as_at(VANT_CMD_DATA_TIMEOUT, nullptr), 701);
  ASSERT_EQ(enter(4, -1).rc, 0);
  // At the prompt data is still refused with 702, because receiving starts only after the answer.
  EXPECT_EQ(data("a", 0), 702);
  ASSERT_EQ(answer(0), 0);
  EXPECT_EQ(answer(0, 44), 701);  // another client's stray answer
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_RECV);
  EXPECT_TRUE(calls().empty());
  // The module may finish with its own code: 9 here reaches the client in the leave message.
  EXPECT_EQ(on_module_thread([](vant_act_ctx *ctx) {
              return vant_module_finish_at_data_mode(ctx->module, 9);
            }),
            0);
  std::vector<AtMsg> at = spine::take_at_inbox(1);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].client_fd, 7);  // the leave message still goes to the session's client
  EXPECT_EQ(spine::read_payload<vant_cmd_data_exit>(at[0]).code, 9);
  vant_test_log log;
  // An unknown module id and null bytes are both refused with 3, and the refusal is logged.
  EXPECT_EQ(vant_module_send_data_to_at(17, 0, reinterpret_cast<const uint8_t *>("x"), 1), 3);
  EXPECT_EQ(vant_module_send_data_to_at(DM_ID, 0, nullptr, 1), 3);
  EXPECT_TRUE(log.has("invalid param"));
}

// Only the client whose command opened the session takes part in it; its departure ends the
// session as a time-out would, with nobody left to tell.
TEST_F(DataModeTest, SessionBelongsToTheClientThatOpenedIt)
{
  ASSERT_EQ(enter(4, -1).rc, 0);
  // Client 44 did not open the session, so neither its acceptance nor its refusal changes the
  // prompt.
  EXPECT_EQ(answer(0, 44), 701);  // another client cannot take the prompt
  EXPECT_EQ(answer(1, 44), 701);  // nor cancel it
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_PROMPT);
  ASSERT_EQ(answer(0), 0);
  EXPECT_EQ(data("ab", 0, 44), 702);
  // A departure notice for a non-owner leaves the session running. The owner's next chunk is still
  // counted, bringing dm_recv_len to 2.
  vant_module_data_mode_client_gone(44, 0);  // not the owner: nothing ends
  EXPECT_EQ(data("cd", 0), 0);
  EXPECT_EQ(module_->dm_recv_len, 2);
  EXPECT_TRUE(calls().empty());

  // The owner's departure, with the generation its acts came with (0), ends the session with 703.
  // The buffer keeps what had arrived.
  vant_module_data_mode_client_gone(7, 0);
  spine::drain(DM_ID);
  std::vector<CbCall> got = calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 703);
  EXPECT_EQ(got[0].bytes.substr(0, 2), "cd");
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
  EXPECT_EQ(module_->dm_buf, nullptr);
  EXPECT_TRUE(spine::take_at_inbox(0).empty());  // no leave message

  // Another connection that had the same descriptor number is not the owner.
  ASSERT_EQ(enter(4, -1).rc, 0);
  // Generation 5 is not the 0 that owns the session, so this notice ends nothing and the callback
  // count stays at 1.
  vant_module_data_mode_client_gone(7, 5);
  spine::drain(DM_ID);
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_PROMPT);
  EXPECT_EQ(calls().size(), 1u);
  answer(1);
}

// A client that went before its module opened the entry leaves nothing open behind it, whatever
// the entry's kind; the notice of its departure, coming late, ends nobody else's session.
TEST_F(DataModeTest, EntryOfAGoneClientIsNotOpened)
{
  // All ones marks a connection generation the server does not have, so the entry sees its client
  // as already gone.
  constexpr uint64_t kGone = ~uint64_t{0};  // a connection the server does not have
  // Checks both a timed entry and one without a timer: neither may leave a timer, buffer or state
  // behind.
  for (int32_t timeout : {5, -1}) {
    SCOPED_TRACE(timeout);
    int rc = on_module_thread([=](vant_act_ctx *ctx) {
      ctx->client_gen = kGone;
      return vant_module_enter_at_data_mode(ctx, 4, timeout, dm_callback, &marker);
    });
    EXPECT_EQ(rc, VANT_DATA_MODE_CLIENT_GONE);
    EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_IDLE);
    EXPECT_EQ(module_->dm_timer.state, VANT_TIMER_NONE);
    EXPECT_EQ(module_->dm_buf, nullptr);
  }
  // The late notice for the gone connection is harmless both while idle and while client 7's new
  // gen-0 session is at its prompt.
  vant_module_data_mode_client_gone(7, kGone);
  spine::drain(DM_ID);
  ASSERT_EQ(enter(4, -1).rc, 0);
  vant_module_data_mode_client_gone(7, kGone);
  spine::drain(DM_ID);
  EXPECT_EQ(module_->dm_state, VANT_DATA_MODE_PROMPT);
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(spine::take_at_inbox(0).empty());
  answer(1);
}

TEST_F(DataModeTest, TextUrcReachesTheAtModule)
{
  vant_module_send_at_urc("+SIM DROP", 0);
  std::vector<AtMsg> at = spine::take_at_inbox(1);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0].type, static_cast<uint32_t>(VANT_CMD_URC));
  // A URC comes from no module (-1) and is for no particular client (0).
  EXPECT_EQ(at[0].src, -1);
  EXPECT_EQ(at[0].client_fd, 0);
  // The first word is the URC value (0). The second is 10: the 9 characters of "+SIM DROP" plus
  // the NUL sent after them.
  std::vector<uint8_t> want = {0, 0, 0, 0, 10, 0, 0, 0};
  for (char ch : std::string("+SIM DROP"))
    want.push_back(static_cast<uint8_t>(ch));
  want.push_back(0);
  EXPECT_EQ(at[0].payload, want);

  vant_test_log log;
  // A null text is logged rather than sent.
  vant_module_send_at_urc(nullptr, 0);
  EXPECT_TRUE(log.has("null urc msg"));
}

// Module 3 is not part of this system: the JSON URC is encoded, refused and released.
TEST_F(DataModeTest, JsonUrcWithoutReceiverIsReleased)
{
  json_urc_msg *msg = vant_build_json_urc_msg(2);
  ASSERT_EQ(vant_add_json_urc_data_ele_int32(msg, 0x90001, 7), 0);
  ASSERT_EQ(vant_add_json_urc_data_ele_str(msg, 0x90002, "on"), 0);
  {
    vant_test_log log;
    EXPECT_EQ(vant_module_send_json_urc(msg), 0);
    EXPECT_TRUE(log.has("can not get dst module thread m_id: 3"));
  }
  int32_t v = 0;
  // Sending encodes the message but leaves it with the caller, so its object is still readable and
  // must still be freed here.
  EXPECT_EQ(vant_data_object_get_item_int32_byid(msg->obj, 0x90001, &v), 0);  // still the caller's
  EXPECT_EQ(v, 7);
  vant_free_json_urc_msg(msg);

  vant_test_log log;
  EXPECT_EQ(vant_module_send_json_urc(nullptr), 0);
  EXPECT_TRUE(log.has("null json_urc_msg_ptr"));
  // A null message is logged and still gives 0. Building with 0 gives null, and adding an element
  // to null gives 3.
  EXPECT_EQ(vant_build_json_urc_msg(0), nullptr);
  EXPECT_EQ(vant_add_json_urc_data_ele_int32(nullptr, 1, 1), 3);
}

}  // namespace
