// CME error codes and their texts.
#include "vant_at_parser.h"
#include "vant_log.h"

// Rows are looked up by their second value, the code (10 gives "SIM not inserted"). They are not
// sorted (17 and 18 come before 13, and 275 before 273), so both lookups scan linearly and a
// duplicated code would resolve to its first row. The last row's null text marks the end: it is
// never returned, so code 324 has no text.
const vant_cme_error_row vant_cme_error_table[] = {
    {0, 0, "phone failure"},
    {0, 1, "no connection to phone"},
    {0, 2, "phone adaptor link reserved"},
    {0, 3, "operation not allowed"},
    {0, 4, "operation not supported"},
    {0, 5, "PH-SIM PIN required"},
    {0, 6, "PH-FSIM PIN required"},
    {0, 7, "PH-FSIM PUK required"},
    {0, 10, "SIM not inserted"},
    {0, 11, "SIM PIN required"},
    {0, 12, "SIM PUK required"},
    {0, 17, "SIM PIN2 required"},
    {0, 18, "SIM PUK2 required"},
    {0, 13, "SIM failure"},
    {0, 14, "SIM busy"},
    {0, 15, "SIM wrong"},
    {0, 16, "incorrect password"},
    {0, 20, "memory full"},
    {0, 21, "invalid index"},
    {0, 22, "not found"},
    {0, 23, "memory failure"},
    {0, 24, "text string too long"},
    {0, 25, "invalid characters in text string"},
    {0, 26, "dial string too long"},
    {0, 27, "invalid characters in dial string"},
    {0, 30, "no network service"},
    {0, 31, "network timeout"},
    {0, 32, "network not allowed - emergency calls only"},
    {0, 40, "network personalization PIN required"},
    {0, 41, "network personalization PUK required"},
    {0, 42, "network subset personalization PIN required"},
    {0, 43, "network subset personalization PUK required"},
    {0, 44, "service provider personalization PIN required"},
    {0, 45, "service provider personalization PUK required"},
    {0, 46, "corporate personalization PIN required"},
    {0, 47, "corporate personalization PUK required"},
    {0, 49, "EAP method not supported"},
    {0, 50, "Invalid EAP parameter"},
    {0, 51, "parameter length error"},
    {0, 52, "Invalid Auth data"},
    {0, 100, "unknown"},
    {0, 103, "Illegal MESSAGE"},
    {0, 106, "Illegal ME"},
    {0, 107, "GPRS services not allowed"},
    {0, 111, "PLMN not allowed"},
    {0, 112, "Location area not allowed"},
    {0, 113, "Roaming not allowed in this location area"},
    {0, 132, "service option not supported"},
    {0, 133, "requested service option not subscribed"},
    {0, 134, "service option temporarily out of order"},
    {0, 148, "unspecified GPRS error"},
    {0, 149, "PDP authentication failure"},
    {0, 150, "invalid mobile class"},
    {0, 257, "network rejected request"},
    {0, 258, "retry operation"},
    {0, 259, "invalid deflected to number"},
    {0, 260, "deflected to own number"},
    {0, 261, "unknown subscriber"},
    {0, 262, "service not available"},
    {0, 263, "unknown class specified"},
    {0, 264, "unknown network message"},
    {0, 275, "invalid parameter combination"},
    {0, 273, "minimum TFTs per PDP address violated"},
    {0, 274, "TFT precedence index not unique"},
    {0, 320, "Call index error"},
    {0, 321, "Call state error"},
    {0, 322, "Sys state error"},
    {0, 323, "Parameters error"},
    {0, 324, nullptr},  // end of the table
};

// Pins the table size, so adding or removing a row also means changing 69. The end row must stay
// last, because both lookups stop only there.
static_assert(sizeof vant_cme_error_table / sizeof vant_cme_error_table[0] == 69,
              "68 rows and the end row");

// Returns the text of the first row whose code equals the argument. Once the end row is reached it
// logs and returns nullptr, as it does for 8, 324 or any negative code.
const char *vant_get_cme_string(int32_t code)
{
  // The loop has no bound of its own; only the end row's null text stops it.
  for (const vant_cme_error_row *row = vant_cme_error_table;; row++) {
    if (static_cast<int32_t>(row->code) == code && row->text)
      return row->text;
    if (!row->text) {
      VANT_LOG(VANT_LOG_ERR, "Incorrect cme code:%d\n", static_cast<int>(code));
      return nullptr;
    }
  }
}

// Maps an internal error onto a CME code. 0 gives 0 without looking at the table. Any other value
// gives the code of the first row whose internal_error matches, or -1 when no row before the end
// row does.
int32_t vant_get_cme_code_by_index(int32_t internal_error)
{
  if (internal_error == 0)
    return 0;
  for (const vant_cme_error_row *row = vant_cme_error_table; row->text; row++)
    if (static_cast<int32_t>(row->internal_error) == internal_error)
      return static_cast<int32_t>(row->code);
  return -1;
}
