// Text builders of the SIM answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "vant_data.h"
#include "vant_usim_at_info.h"
#include "vant_usim_ids.h"

namespace {

using builder = char *(*)(vant_data_object *, int32_t, const char *, int32_t *);

// Lets unique_ptr free a line object through the data library's own destroy call.
struct object_deleter {
  void operator()(vant_data_object *o) const { vant_data_destroy(VANT_DATA_KIND_OBJECT, o); }
};
using object_ptr = std::unique_ptr<vant_data_object, object_deleter>;

// A null text makes the item an int32 holding number; otherwise text is added and number is
// ignored.
struct item {
  uint32_t id;
  const char *text;  // none: an integer
  int32_t number;
};

object_ptr line_with(std::initializer_list<item> items)
{
  // The object is sized for the item count, and each add is checked to return 0.
  object_ptr o(vant_new_data_object(static_cast<int32_t>(items.size()), nullptr));
  for (const item &i : items)
    EXPECT_EQ(0, i.text ? vant_data_object_add_item_str(o.get(), i.id, i.text)
                        : vant_data_object_add_item_int32(o.get(), i.id, i.number));
  return o;
}

// The text ("<none>" for no text, then the status after a slash when it is not 0).
std::string run(builder fn, std::initializer_list<item> items)
{
  object_ptr line = line_with(items);
  int32_t status = 0;
  // Each builder gets position 0 and an empty key, and none of them reads either.
  char *text = fn(line.get(), 0, "", &status);
  std::string out = text ? text : "<none>";
  free(text);
  return status ? out + "/" + std::to_string(status) : out;
}

TEST(UsimAtBuilders, Texts)
{
  // Each counter differs from its full count (PIN 2 of 3, PUK 9 of 10), so every entry shows which
  // counter went where.
  const item counters[] = {{E_USIM_PARAM_PIN_REMAINING_TIMES, nullptr, 2},
                           {E_USIM_PARAM_PIN2_REMAINING_TIMES, nullptr, 3},
                           {E_USIM_PARAM_PUK_REMAINING_TIMES, nullptr, 9},
                           {E_USIM_PARAM_PUK2_REMAINING_TIMES, nullptr, 10}};
  auto cpinr = [&](const char *sel) {
    return run(param_cpinr_format_build,
               {{E_USIM_PARAM_CPINR_INPUT_PARAM, sel, 0}, counters[0], counters[1], counters[2], counters[3]});
  };
  // Lower-case "sim*" still selects the list, in PIN, PUK, PIN2, PUK2 order.
  EXPECT_EQ("SIM PIN,2,3\r\n+CPINR: SIM PUK,9,10\r\n+CPINR: SIM PIN2,3,3\r\n+CPINR: SIM PUK2,10,10", cpinr("sim*"));
  EXPECT_EQ("SIM PIN2,3,3", cpinr("Sim Pin2"));
  EXPECT_EQ("SIM PUK,9,10", cpinr("SIM PUK"));
  EXPECT_EQ("<none>/1", cpinr("SC"));
  // Only the PIN counter is present, so the builder fails even though only SIM PIN is asked for.
  EXPECT_EQ("<none>/1", run(param_cpinr_format_build, {{E_USIM_PARAM_CPINR_INPUT_PARAM, "SIM PIN", 0}, counters[0]}));

  // Unmapped states on both sides of the mapped ones, and -1, all fail.
  const std::pair<int32_t, std::string> cpin[] = {{2, "SIM PIN"}, {3, "SIM PUK"}, {7, "READY"},
                                                  {0, "<none>/1"}, {11, "<none>/1"}, {-1, "<none>/1"}};
  for (const auto &c : cpin)
    EXPECT_EQ(c.second, run(param_cpin_status_build, {{E_USIM_PARAM_CARD_STATE, nullptr, c.first}})) << c.first;
  const std::pair<int32_t, std::string> clck[] = {{1, "1"}, {2, "1"}, {4, "1"}, {5, "1"},
                                                  {3, "0"}, {0, "<none>/1"}, {6, "<none>/1"}};
  for (const auto &c : clck)
    EXPECT_EQ(c.second, run(param_clck_status_build, {{E_USIM_PARAM_PINLOCK_STATE, nullptr, c.first}})) << c.first;

  EXPECT_EQ("001010123456789", run(param_cimi_set_format_build, {{E_USIM_PARAM_IMSI, "001010123456789", 0}}));
  EXPECT_EQ("+CIMI: 001010123456789", run(param_cimi_format_build, {{E_USIM_PARAM_IMSI, "001010123456789", 0}}));
  // An empty IMSI fails the same way as a missing one.
  EXPECT_EQ("<none>/1", run(param_cimi_format_build, {{E_USIM_PARAM_IMSI, "", 0}}));

  EXPECT_EQ("\"A\",\"B\"", run(param_gtsn_get_format_build, {{E_USIM_PARAM_GTSN_VAL, "A", 0},
                                                             {E_USIM_PARAM_GTSN_VAL_SECOND, "B", 0}}));
  // An empty first value still keeps the separating comma.
  EXPECT_EQ(",\"B\"", run(param_gtsn_get_format_build, {{E_USIM_PARAM_GTSN_VAL, "", 0},
                                                        {E_USIM_PARAM_GTSN_VAL_SECOND, "B", 0}}));
  EXPECT_EQ("\"B\"", run(param_gtsn_get_format_build, {{E_USIM_PARAM_GTSN_VAL_SECOND, "B", 0}}));
  // Neither GTSN element is present, so the builder fails even though the line holds another item.
  EXPECT_EQ("<none>/1", run(param_gtsn_get_format_build, {{E_USIM_PARAM_IMSI, "x", 0}}));
  EXPECT_EQ("\"ch\"", run(param_gtftidauth_format_build, {{E_USIM_PARAM_GTFTIDAUTH_VAL, "ch", 0}}));
}

}  // namespace
