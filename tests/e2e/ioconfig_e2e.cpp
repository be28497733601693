// The I/O configuration module over AT: group assignment with its conflict check, release, the
// pin and function queries, the group mask from a JSON file and the pin table across a restart.
#include <sys/stat.h>
#include <unistd.h>

#include "daemon_fixture.h"
#include "store_fault.h"

namespace e2e {
namespace {

constexpr char kOk[] = "\r\nOK\r\n";
constexpr char kError[] = "\r\nERROR\r\n";
constexpr char kBuiltIn[] =
    "\r\n+GTPINCFG: \"8,GPIO,0\n20,GPIO,0\n22,GPIO,0\n23,GPIO,0\n24,GPIO,0\n25,GPIO,0\n26,GPIO,0\n"
    "28,GPIO,0\n\"\r\n\r\nOK\r\n";

class IoconfigTest : public DaemonTest {
 protected:
  void SetUp() override
  {
    DaemonTest::SetUp();
    ASSERT_EQ(system("rm -f /data/*.db"), 0);
    start();
    connect();
  }
  void restart()
  {
    stop(SIGTERM);
    start();
    connect();
  }
  std::string pin(int n) { return at("AT+GTPINCFG=" + std::to_string(n)); }
  // The "ioconfig data" log lines say what the group mask became (the line of a refused write
  // names it too, after its function's name).
  std::string last_mask()
  {
    const std::string mark = "(): ioconfig data ";
    std::string log = settled_log();
    size_t at = log.rfind(mark);
    if (at == std::string::npos)
      return "";
    at += mark.size();
    return log.substr(at, log.find(' ', at) - at);
  }
};

TEST_F(IoconfigTest, AssignAndReleaseWholeGroups)
{
  EXPECT_EQ(at("AT+GTPINCFG?"), kBuiltIn);
  ASSERT_EQ(at("AT+GTPINCFG=20,spi"), kOk);
  for (int p : {20, 22, 24, 28})
    EXPECT_EQ(pin(p), "\r\n+GTPINCFG: \"SPI\",1\r\n\r\nOK\r\n") << p;
  EXPECT_EQ(pin(8), "\r\n+GTPINCFG: \"GPIO\",0\r\n\r\nOK\r\n");
  EXPECT_EQ(last_mask(), "1");

  // Refusals change nothing: a taken pin, the same group again, a pin outside the function's
  // groups, functions without groups, an unknown function, an unknown pin.
  for (const char *bad : {"AT+GTPINCFG=22,UART", "AT+GTPINCFG=24,spi", "AT+GTPINCFG=8,SPI",
                          "AT+GTPINCFG=20,GPIO", "AT+GTPINCFG=20,PCM", "AT+GTPINCFG=20,USB",
                          "AT+GTPINCFG=5,UART", "AT+GTPINCFG=5", "AT+GTPINCLEAR=8", "AT+GTPINCLEAR=5"})
    EXPECT_EQ(at(bad), kError) << bad;

  ASSERT_EQ(at("AT+GTPINCFG=8,uart"), kOk);  // uart1 shares no pin with spi
  EXPECT_EQ(last_mask(), "3");
  EXPECT_EQ(at("AT+GTPINCFG=25,I2C"), kError);  // pin 25 belongs to uart1 now
  EXPECT_EQ(pin(26), "\r\n+GTPINCFG: \"UART\",1\r\n\r\nOK\r\n");

  // Naming any pin of a group releases all of it.
  ASSERT_EQ(at("AT+GTPINCLEAR=28"), kOk);
  for (int p : {20, 22, 24, 28})
    EXPECT_EQ(pin(p), "\r\n+GTPINCFG: \"GPIO\",0\r\n\r\nOK\r\n") << p;
  EXPECT_EQ(last_mask(), "2");
  EXPECT_EQ(at("AT+GTPINCLEAR=28"), kError);
  ASSERT_EQ(at("AT+GTPINCFG=24,i2c"), kOk);  // the freed pins take another group
  EXPECT_EQ(pin(20), "\r\n+GTPINCFG: \"I2C\",1\r\n\r\nOK\r\n");
  EXPECT_EQ(pin(22), "\r\n+GTPINCFG: \"GPIO\",0\r\n\r\nOK\r\n");

  int code = 0;
  at("AT+GTPINCFG=20,spi,1", &code);
  EXPECT_EQ(code, 302);
}

// An assignment or a release the store refuses is answered with ERROR and changes nothing: the
// pins and the group mask stay as they were.
TEST_F(IoconfigTest, ChangesTheStoreRefusesChangeNothing)
{
  ASSERT_EQ(at("AT+GTPINCFG=8,uart"), kOk);
  const std::string table = at("AT+GTPINCFG?");
  refuse_item("IOCONFIG", "PIN_CFG");
  for (const char *cmd : {"AT+GTPINCFG=20,spi", "AT+GTPINCLEAR=8"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(at(cmd), kError);
    EXPECT_EQ(at("AT+GTPINCFG?"), table);
    EXPECT_EQ(last_mask(), "2");
  }
  // Nothing was taken that a later change would have to undo.
  accept_all_items();
  ASSERT_EQ(at("AT+GTPINCFG=20,spi"), kOk);
  EXPECT_EQ(pin(20), "\r\n+GTPINCFG: \"SPI\",1\r\n\r\nOK\r\n");
  EXPECT_EQ(last_mask(), "3");
}

TEST_F(IoconfigTest, PinAndFunctionQueries)
{
  EXPECT_EQ(at("AT+GTPININFO=20"), "\r\n+GTPININFO: \"GPIO,SPI,UART,I2C\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTPININFO=8"), "\r\n+GTPININFO: \"GPIO,UART\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTPININFO=5"), "\r\n+GTPININFO: \"\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTFUNCINFO=i2c"), "\r\n+GTFUNCINFO: \"i2c1,25,26\ni2c2,20,24\n\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTFUNCINFO=UART"),
            "\r\n+GTFUNCINFO: \"uart1,8,23,25,26\nuart2,20,22,24,28\n\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTFUNCINFO=WIFI"), "\r\n+GTFUNCINFO: \"\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at("AT+GTFUNCINFO=USB"), kError);
}

TEST_F(IoconfigTest, PinTableSurvivesRestartMaskDoesNot)
{
  ASSERT_EQ(at("AT+GTPINCFG=25,i2c"), kOk);
  ASSERT_EQ(at("AT+GTPINCFG=20,i2c"), kOk);
  ASSERT_EQ(at("AT+GTPINCLEAR=24"), kOk);
  std::string before = at("AT+GTPINCFG?");
  restart();
  EXPECT_EQ(at("AT+GTPINCFG?"), before);
  EXPECT_EQ(pin(25), "\r\n+GTPINCFG: \"I2C\",1\r\n\r\nOK\r\n");
  // The mask starts empty: releasing i2c1 now logs a mask of 0.
  ASSERT_EQ(at("AT+GTPINCLEAR=26"), kOk);
  EXPECT_EQ(last_mask(), "0");
}

TEST_F(IoconfigTest, GroupMaskFromFile)
{
  write_file("/data/groups.json", "[{\"status\":1},{\"status\":0,\"x\":2},{\"status\":1}]");
  ASSERT_EQ(at("AT+GTSETALL=/data/groups.json"), kOk);
  EXPECT_EQ(last_mask(), "5");
  EXPECT_EQ(at("AT+GTPINCFG?"), kBuiltIn);

  // Neither a missing file, a non-array, a FIFO nor a directory changes the mask, and the module
  // keeps answering after each.
  write_file("/data/object.json", "{\"status\":1}");
  write_file("/data/broken.json", "[{\"status\":");
  unlink("/data/fifo.json");
  ASSERT_EQ(mkfifo("/data/fifo.json", 0600), 0);
  for (const char *bad : {"/data/none.json", "/data/object.json", "/data/broken.json",
                          "/data/fifo.json", "/data"}) {
    EXPECT_EQ(at(std::string("AT+GTSETALL=") + bad), kError) << bad;
    EXPECT_EQ(last_mask(), "5") << bad;
  }
  std::string big = "[" + std::string(70 * 1024, ' ') + "{\"status\":1}]";
  write_file("/data/big.json", big);
  EXPECT_EQ(at("AT+GTSETALL=/data/big.json"), kError);
  EXPECT_EQ(at("AT+GTPININFO=8"), "\r\n+GTPININFO: \"GPIO,UART\"\r\n\r\nOK\r\n");
}

}  // namespace
}  // namespace e2e
