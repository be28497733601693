/*
 * Checks the judging of earlier runs' NV backups with tables of cases: CompareRead against one
 * eight-byte backup, JudgeEarlierRuns over runs built from shared part constants, and EraseOfRun
 * over every pair of the marks 1, 0 and -1. Each row carries a name, and the loops attach it to
 * failures through the stream or SCOPED_TRACE. Constants with the same key stand for the same part
 * in different runs, which is how a case makes two runs share a part.
 */
#include <gtest/gtest.h>

#include "backup_judge.h"

namespace {

// Traces: "a cut erase" differs from "ABC" only in three 0xFF bytes, all one value, so it is
// kErased; "two fill values" differs first as 0xFF and then as 0x00, so it is kOther; "shorter and
// erased" matches in value over its seven bytes but fails the size check.
TEST(BackupJudgeTest, CompareRead)
{
  const std::string backup = "ABCDEFGH";
  struct Case {
    const char *name;
    std::string read;
    PartRead want;
  } const cases[] = {
      {"equal", backup, PartRead::kEqual},
      {"a cut erase", std::string(3, '\xFF') + "DEFGH", PartRead::kErased},
      {"a cut write-back", "ABCDE" + std::string(3, '\xFF'), PartRead::kErased},
      {"all erased", std::string(8, '\xFF'), PartRead::kErased},
      {"an eMMC erase", std::string(8, '\0'), PartRead::kErased},
      {"one byte another value", "BBCDEFGH", PartRead::kOther},
      {"two fill values", std::string(4, '\xFF') + std::string(4, '\0'), PartRead::kOther},
      {"shorter", "ABCDEFG", PartRead::kOther},
      {"longer", backup + "I", PartRead::kOther},
      {"shorter and erased", std::string(7, '\xFF'), PartRead::kOther},
  };
  // The same backup is used for every row, so only the read varies.
  for (const Case &c : cases)
    EXPECT_EQ(c.want, CompareRead(backup, c.read)) << c.name;
  // Bytes the backup holds erased read the same.
  EXPECT_EQ(PartRead::kErased, CompareRead("A\xFF\xFF" "D", "\xFF\xFF\xFF\xFF"));
}

// Aggregate order is key, read, holdsData, held; held defaults to false where it is left out.
const PartToJudge kFsgEqual{"partition fsg", PartRead::kEqual, true};
const PartToJudge kFsgEqualErased{"partition fsg", PartRead::kEqual, false};  // the backup holds no data
const PartToJudge kFsgErased{"partition fsg", PartRead::kErased, true};
const PartToJudge kFsgOther{"partition fsg", PartRead::kOther, true};
const PartToJudge kFsgNotRead{"partition fsg", PartRead::kNotRead, true};
const PartToJudge kSt1Equal{"partition modemst1", PartRead::kEqual, true};
const PartToJudge kSt1NotRead{"partition modemst1", PartRead::kNotRead, true};
const PartToJudge kItemErased{"NV item 10", PartRead::kErased, true};
const PartToJudge kItemOther{"NV item 10", PartRead::kOther, true};
// Found as backed up by a later run before an erase that answered failure.
const PartToJudge kFsgHeldOther{"partition fsg", PartRead::kOther, true, true};
// Held but erased still tells whose the run is, since only a held part reading kOther is set
// aside; Fate gives it kWriteBack.
const PartToJudge kFsgHeldErased{"partition fsg", PartRead::kErased, true, true};
const PartToJudge kSt1Erased{"partition modemst1", PartRead::kErased, true};

TEST(BackupJudgeTest, JudgeEarlierRuns)
{
  using O = BackupOwner;
  using F = PartFate;
  // The expected verdict of one run, with fates in the order of that run's parts.
  struct Want {
    BackupOwner owner;
    std::string why;
    bool keptData;
    std::vector<PartFate> fates;
  };
  struct Case {
    const char *name;
    // Converted to CStringA at the call; "" means this run read no serial number.
    const char *serial;  // this run's
    std::vector<RunToJudge> runs;
    std::vector<Want> want;
    bool ambiguous;
  };
  // The text every candidate gets when the runs are ambiguous.
  const std::string two = "more than one earlier run may be this module's";
  // Trace of "kept data, equal serial numbers": erase 0, no part erased, the serials match, and
  // st1 reads kEqual with data, so keptData is set and every fate is kDone; the run is not a
  // candidate, so fsg's kOther never reaches Fate.
  const Case cases[] = {
      // Who: the serial numbers where both runs read one, else the parts.
      {"a serial number on this run only", "SN1", {{"", 1, {kFsgEqual, kItemErased}}},
       {{O::kThisModule, "", false, {F::kDone, F::kWriteBack}}}, false},
      {"a serial number on the earlier run only", "", {{"SN2", 1, {kFsgErased}}},
       {{O::kThisModule, "", false, {F::kWriteBack}}}, false},
      {"no serial number, a part reads other", "", {{"", 1, {kFsgErased, kItemOther}}},
       {{O::kAnother, "this module's NV item 10 holds other data", false, {F::kKeep, F::kKeep}}}, false},
      {"a serial number on one run, a part reads other", "SN1", {{"", -1, {kFsgOther}}},
       {{O::kAnother, "this module's partition fsg holds other data", false, {F::kKeep}}}, false},
      {"equal serial numbers", "SN1", {{"SN1", 1, {kFsgOther, kSt1Equal, kItemErased}}},
       {{O::kThisModule, "", false, {F::kWriteBack, F::kDone, F::kWriteBack}}}, false},
      {"different serial numbers", "SN1", {{"SN2", 1, {kFsgEqual, kItemErased}}},
       {{O::kAnother, "serial number SN2, this module's is SN1", false, {F::kKeep, F::kKeep}}}, false},
      {"nothing judged", "", {{"", 1, {kFsgNotRead, kSt1NotRead}}},
       {{O::kMaybeThisModule, "", false, {F::kKeep, F::kKeep}}}, false},
      {"nothing judged, serial number on one run", "SN1", {{"", 0, {kFsgNotRead}}},
       {{O::kMaybeThisModule, "", false, {F::kKeep}}}, false},

      // An erase that did not take effect, a part found whole that holds data, none erased.
      {"kept data", "", {{"", 0, {kFsgEqual, kSt1NotRead}}}, {{O::kThisModule, "", true, {F::kDone, F::kDone}}}, false},
      {"kept data, equal serial numbers", "SN1", {{"SN1", 0, {kSt1Equal, kFsgOther}}},
       {{O::kThisModule, "", true, {F::kDone, F::kDone}}}, false},
      {"kept data, serial numbers differ", "SN1", {{"SN2", 0, {kFsgEqual}}},
       {{O::kAnother, "serial number SN2, this module's is SN1", false, {F::kKeep}}}, false},
      {"erase 0, the part found whole holds no data", "", {{"", 0, {kFsgEqualErased, kSt1NotRead}}},
       {{O::kThisModule, "", false, {F::kDone, F::kKeep}}}, false},
      {"erase 0, a part erased", "", {{"", 0, {kSt1Equal, kFsgErased}}},
       {{O::kThisModule, "", false, {F::kDone, F::kWriteBack}}}, false},
      {"erase not known, a part found whole", "", {{"", -1, {kFsgEqual}}},
       {{O::kThisModule, "", false, {F::kDone}}}, false},

      // A part reading other on this module: its erase tells.
      {"other, erase 1", "SN1", {{"SN1", 1, {kFsgOther}}}, {{O::kThisModule, "", false, {F::kWriteBack}}}, false},
      {"other, erase 0", "SN1", {{"SN1", 0, {kFsgOther}}}, {{O::kThisModule, "", false, {F::kLetGo}}}, false},
      {"other, erase not known", "SN1", {{"SN1", -1, {kFsgOther}}}, {{O::kThisModule, "", false, {F::kKeep}}}, false},

      // A held part found changed was changed in use: not written back, and it tells nothing of
      // whose the run is; found erased, the failed erase took it.
      {"held, other, erase 1", "SN1", {{"SN1", 1, {kFsgHeldOther, kSt1Erased}}},
       {{O::kThisModule, "", false, {F::kLetGo, F::kWriteBack}}}, false},
      {"held, other, no serial number", "", {{"", 1, {kFsgHeldOther, kSt1Erased}}},
       {{O::kThisModule, "", false, {F::kLetGo, F::kWriteBack}}}, false},
      {"held, other, nothing else judged", "", {{"", 1, {kFsgHeldOther, kSt1NotRead}}},
       {{O::kMaybeThisModule, "", false, {F::kKeep, F::kKeep}}}, false},
      {"held, other, another part other too", "", {{"", 1, {kFsgHeldOther, kItemOther}}},
       {{O::kAnother, "this module's NV item 10 holds other data", false, {F::kKeep, F::kKeep}}}, false},
      {"held, erased", "", {{"", 1, {kFsgHeldErased, kSt1Equal}}},
       {{O::kThisModule, "", false, {F::kWriteBack, F::kDone}}}, false},

      // More than one earlier run of this module.
      {"two without serial numbers", "", {{"", 1, {kFsgErased}}, {"", 1, {kSt1Equal}}},
       {{O::kMaybeThisModule, two, false, {F::kKeep}}, {O::kMaybeThisModule, two, false, {F::kKeep}}}, true},
      {"two by equal serial numbers, no shared part", "SN1", {{"SN1", 1, {kFsgErased}}, {"SN1", 1, {kSt1Equal}}},
       {{O::kThisModule, "", false, {F::kWriteBack}}, {O::kThisModule, "", false, {F::kDone}}}, false},
      {"two by equal serial numbers, a shared part", "SN1",
       {{"SN1", 1, {kFsgErased}}, {"SN1", 1, {kSt1Equal, kFsgErased}}},
       {{O::kMaybeThisModule, two, false, {F::kKeep}}, {O::kMaybeThisModule, two, false, {F::kKeep, F::kKeep}}},
       true},
      {"one by serial number, one by its parts", "SN1", {{"SN1", 1, {kFsgErased}}, {"", 1, {kSt1Equal}}},
       {{O::kMaybeThisModule, two, false, {F::kKeep}}, {O::kMaybeThisModule, two, false, {F::kKeep}}}, true},
      {"another module's and this one's", "SN1", {{"SN2", 1, {kFsgErased}}, {"SN1", 1, {kFsgErased}}},
       {{O::kAnother, "serial number SN2, this module's is SN1", false, {F::kKeep}},
        {O::kThisModule, "", false, {F::kWriteBack}}},
       false},
      {"one that kept its data and another", "", {{"", 0, {kFsgEqual}}, {"", 1, {kItemErased}}},
       {{O::kThisModule, "", true, {F::kDone}}, {O::kThisModule, "", false, {F::kWriteBack}}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Judgement j = JudgeEarlierRuns(c.serial, c.runs);
    EXPECT_EQ(c.ambiguous, j.ambiguous);
    // A size mismatch returns from the whole test here, so later cases do not run and j.runs is
    // never indexed past its end.
    ASSERT_EQ(c.want.size(), j.runs.size());
    for (size_t r = 0; r < c.want.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(c.want[r].owner, j.runs[r].owner);
      EXPECT_EQ(c.want[r].why, j.runs[r].why);
      EXPECT_EQ(c.want[r].keptData, j.runs[r].keptData);
      EXPECT_EQ(c.want[r].fates, j.runs[r].fates);
    }
    // Every ambiguous row in the table has exactly two runs, and both are candidates, so {0, 1} is
    // expected.
    if (c.ambiguous) {  // the runs to name
      EXPECT_EQ((std::vector<size_t>{0, 1}), j.candidates);
    }
  }
}

// The marks of one run's entries, as later runs noted their erases on the entries they took.
TEST(BackupJudgeTest, EraseOfRun)
{
  // Each row is two marks and the result: any 1 gives 1, otherwise any -1 gives -1, otherwise 0;
  // for example {0, -1} gives -1.
  const int cases[][3] = {{1, 1, 1}, {1, 0, 1}, {0, 1, 1}, {1, -1, 1}, {-1, 1, 1},
                          {0, 0, 0}, {0, -1, -1}, {-1, 0, -1}, {-1, -1, -1}};
  for (const auto &c : cases)
    EXPECT_EQ(c[2], EraseOfRun(c[0], c[1])) << c[0] << " " << c[1];
}

}  // namespace
