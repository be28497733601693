// The mirror thread on the sandbox's own /vantnv and /vantnvbak. It runs for the rest of the
// process once started, so the suite starts it once, after laying out what exists "at boot".
// Results are awaited with bounded polls; a barrier (a journal file, logged but never copied)
// shows that every earlier event has been handled.
#include "vant_nv_mirror.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "vant_test_log.h"

namespace fs = std::filesystem;

namespace {

// Every message the daemon logs while the suite runs.
std::unique_ptr<vant_test_log> g_log;

// Only keeps a broken test from hanging; a loaded machine never comes near it.
constexpr auto kLimit = std::chrono::seconds(60);

template <class Cond>
bool eventually(Cond cond)
{
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void put(const std::string &path, const std::string &content)
{
  std::ofstream(path, std::ios::binary) << content;
}
void append(const std::string &path, const std::string &content)
{
  std::ofstream(path, std::ios::binary | std::ios::app) << content;
}
std::string get(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
bool exists(const std::string &path)
{
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}
std::string bak(const std::string &rel)
{
  return "/vantnvbak/" + rel;
}
std::string nv(const std::string &rel)
{
  return "/vantnv/" + rel;
}

// True once the backup of rel holds exactly content.
bool mirrored(const std::string &rel, const std::string &content)
{
  return eventually([&] { return exists(bak(rel)) && get(bak(rel)) == content; });
}

// Creates a journal file in dir and waits until its creation was logged; every event before it
// has then been handled.
bool barrier_in(const std::string &dir)
{
  static int n;
  std::string path = dir + "/barrier-" + std::to_string(++n) + ".db-journal";
  put(path, "");
  bool seen = eventually([&] { return g_log->has("New file " + path + " created.\n"); });
  unlink(path.c_str());
  return seen;
}
bool barrier()
{
  return barrier_in("/vantnv");
}

class NvMirrorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite()
  {
    g_log.reset(new vant_test_log);
    // What the mirror finds at start.
    put(nv("old.txt"), "old");
    fs::create_directories(nv("olddir/sub"));
    fs::create_directories(nv("logsA"));
    vant_file_monitor_thread_create();
    // The initial scan is done once a journal in each watched directory is seen.
    // A journal made before the directory's watch is never seen, so a new one is made until one is.
    for (const char *dir : {"/vantnv", "/vantnv/olddir", "/vantnv/olddir/sub"}) {
      int i = 0;
      ASSERT_TRUE(eventually([&] {
        std::string path = std::string(dir) + "/ready-" + std::to_string(i++) + ".db-journal";
        put(path, "");
        bool seen = false;
        for (int j = 0; j < 10 && !seen; j++) {
          seen = g_log->has("New file " + path + " created.\n");
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        unlink(path.c_str());
        return seen;
      })) << dir;
    }
  }
  static void TearDownTestSuite() { g_log.reset(); }
};

TEST_F(NvMirrorTest, FileLifeInANewDirectory)
{
  fs::create_directory(nv("cfg"));
  EXPECT_TRUE(eventually([] { return fs::is_directory(bak("cfg")); }));
  put(nv("cfg/a"), "one");
  EXPECT_TRUE(mirrored("cfg/a", "one"));
  put(nv("cfg/a"), "2");
  EXPECT_TRUE(mirrored("cfg/a", "2"));
  append(nv("cfg/a"), "34");
  EXPECT_TRUE(mirrored("cfg/a", "234"));
  unlink(nv("cfg/a").c_str());
  EXPECT_TRUE(eventually([] { return !exists(bak("cfg/a")); }));
  EXPECT_TRUE(exists(bak("cfg")));
}

TEST_F(NvMirrorTest, DeletedDirectoryLosesItsWholeBackupAndCanComeBack)
{
  fs::create_directories(nv("tree/sub"));
  EXPECT_TRUE(eventually([] { return fs::is_directory(bak("tree/sub")); }));
  put(nv("tree/sub/f"), "x");
  put(nv("tree/g"), "y");
  EXPECT_TRUE(mirrored("tree/sub/f", "x"));
  EXPECT_TRUE(mirrored("tree/g", "y"));

  fs::remove_all(nv("tree"));
  EXPECT_TRUE(eventually([] { return !exists(bak("tree")); }));

  // A new directory of the same name is watched afresh.
  fs::create_directory(nv("tree"));
  EXPECT_TRUE(eventually([] { return fs::is_directory(bak("tree")); }));
  put(nv("tree/h"), "z");
  EXPECT_TRUE(mirrored("tree/h", "z"));
}

// Names reach the file system verbatim: nothing in them is ever run, globbed or split.
TEST_F(NvMirrorTest, ShellCharactersInNamesAreJustCharacters)
{
  const std::string names[] = {
      "a;cd;touch pwned", "$(cd;touch pwned)", "`cd;touch pwned`", "| cd; touch pwned",
      "n\ncd;touch pwned", "b c", "b", "c", "*", "-rf", "q'\"\\",
  };
  for (const std::string &name : names)
    put(nv(name), "<" + name + ">");
  for (const std::string &name : names)
    EXPECT_TRUE(mirrored(name, "<" + name + ">")) << name;

  unlink(nv("b c").c_str());
  unlink(nv("*").c_str());
  EXPECT_TRUE(eventually([] { return !exists(bak("b c")) && !exists(bak("*")); }));

  for (const char *dir : {"keep", "keep *", "k;cd;touch pwned"}) {
    fs::create_directory(nv(dir));
    EXPECT_TRUE(eventually([&] { return fs::is_directory(bak(dir)); })) << dir;
    put(nv(dir) + "/f", dir);
    EXPECT_TRUE(mirrored(std::string(dir) + "/f", dir)) << dir;
  }
  fs::remove_all(nv("keep *"));
  fs::remove_all(nv("k;cd;touch pwned"));
  EXPECT_TRUE(eventually([] { return !exists(bak("keep *")) && !exists(bak("k;cd;touch pwned")); }));

  ASSERT_TRUE(barrier());
  EXPECT_EQ(get(bak("keep/f")), "keep");
  for (const char *left : {"b", "c", "-rf", "a;cd;touch pwned"})
    EXPECT_TRUE(exists(bak(left))) << left;
  for (const char *pwned : {"/root/pwned", "/pwned", "/vantnv/pwned", "/vantnvbak/pwned", "pwned"})
    EXPECT_FALSE(exists(pwned)) << pwned;
}

TEST_F(NvMirrorTest, JournalsAreNeitherCopiedNorRemoved)
{
  put(bak("j.db-journal"), "stale");
  put(nv("j.db-journal"), "new");
  append(nv("j.db-journal"), "more");
  put(nv("k.db-journal"), "k");
  unlink(nv("j.db-journal").c_str());
  ASSERT_TRUE(barrier());
  EXPECT_EQ(get(bak("j.db-journal")), "stale");
  EXPECT_FALSE(exists(bak("k.db-journal")));
}

TEST_F(NvMirrorTest, WhatExistedAtStartIsMirroredOnceItChanges)
{
  ASSERT_TRUE(barrier());
  EXPECT_FALSE(exists(bak("old.txt")));
  append(nv("old.txt"), "+");
  EXPECT_TRUE(mirrored("old.txt", "old+"));

  // No backup directory exists for these yet: the copy makes it.
  put(nv("olddir/sub/f"), "deep");
  EXPECT_TRUE(mirrored("olddir/sub/f", "deep"));

  // A "logs" directory present at start is not watched; one made later is.
  put(nv("logsA/f"), "a");
  fs::create_directory(nv("logsB"));
  EXPECT_TRUE(eventually([] { return fs::is_directory(bak("logsB")); }));
  put(nv("logsB/f"), "b");
  EXPECT_TRUE(mirrored("logsB/f", "b"));
  EXPECT_FALSE(exists(bak("logsA")));
}

// mkdir -p makes the inner directories before the mirror can watch the outer one: they must be
// watched all the same, or nothing in them is ever mirrored.
TEST_F(NvMirrorTest, TreeMadeAtOnceIsWatchedAllTheWayDown)
{
  fs::create_directories(nv("p/q/r/s"));
  put(nv("p/q/r/s/f"), "1");
  EXPECT_TRUE(eventually([] { return fs::is_directory(bak("p/q/r/s")); }));
  append(nv("p/q/r/s/f"), "2");
  EXPECT_TRUE(mirrored("p/q/r/s/f", "12"));
}

// The usual safe save: write a temporary file, then rename it over the real one. Only the rename
// announces the new content; the temporary's backup goes with its old name.
TEST_F(NvMirrorTest, SaveByRenameIsMirrored)
{
  fs::create_directory(nv("save"));
  EXPECT_TRUE(eventually([] { return fs::is_directory(bak("save")); }));
  put(nv("save/cfg"), "v1");
  EXPECT_TRUE(mirrored("save/cfg", "v1"));
  for (const char *content : {"v2", "v3-longer"}) {
    put(nv("save/cfg.tmp"), content);
    fs::rename(nv("save/cfg.tmp"), nv("save/cfg"));
    EXPECT_TRUE(mirrored("save/cfg", content));
    EXPECT_TRUE(eventually([] { return !exists(bak("save/cfg.tmp")); }));
  }
}

// "logsA" existed at start and is not watched: moves between it and the watched tree are moves in
// and out of the mirror's sight.
TEST_F(NvMirrorTest, FilesMovedInAndOutAreCopiedAndRemoved)
{
  put(nv("logsA/in"), "came in");
  fs::rename(nv("logsA/in"), nv("in"));
  EXPECT_TRUE(mirrored("in", "came in"));

  put(nv("out"), "going");
  EXPECT_TRUE(mirrored("out", "going"));
  fs::rename(nv("out"), nv("logsA/out"));
  EXPECT_TRUE(eventually([] { return !exists(bak("out")); }));
}

// A directory that arrives by a move is watched all the way down with what it holds copied; one
// that leaves loses its backup and is no longer watched, nor anything in it.
TEST_F(NvMirrorTest, DirectoriesMovedInAndOutAreWatchedAndDropped)
{
  fs::create_directories(nv("logsA/d/e"));
  put(nv("logsA/d/f"), "f");
  put(nv("logsA/d/e/g"), "g");
  fs::rename(nv("logsA/d"), nv("d"));
  EXPECT_TRUE(mirrored("d/f", "f"));
  EXPECT_TRUE(mirrored("d/e/g", "g"));
  append(nv("d/e/g"), "+");
  EXPECT_TRUE(mirrored("d/e/g", "g+"));

  // Renamed inside the tree: out under the old name, in under the new.
  fs::rename(nv("d"), nv("d2"));
  EXPECT_TRUE(mirrored("d2/e/g", "g+"));
  EXPECT_TRUE(eventually([] { return !exists(bak("d")); }));
  append(nv("d2/e/g"), "+");
  EXPECT_TRUE(mirrored("d2/e/g", "g++"));

  fs::rename(nv("d2"), nv("logsA/d2"));
  EXPECT_TRUE(eventually([] { return !exists(bak("d2")); }));
  append(nv("logsA/d2/e/g"), "+");
  put(nv("logsA/d2/h"), "h");
  ASSERT_TRUE(barrier());
  EXPECT_FALSE(exists(bak("d2")));
  EXPECT_FALSE(exists(bak("logsA")));
}

// Paths are at most 127 characters; a longer one, or one whose backup path would be longer, is
// left alone rather than cut.
TEST_F(NvMirrorTest, OverlongPathsAreLeftAlone)
{
  const size_t root = std::string("/vantnv/").size();
  std::string fits(124 - root, 'f');       // backup path of 127 characters
  std::string bak_long(125 - root, 'g');   // backup path of 128
  std::string too_long(200, 'h');          // the path itself does not fit
  put(nv(fits), "ok");
  put(nv(bak_long), "no");
  put(nv(too_long), "no");
  EXPECT_TRUE(mirrored(fits, "ok"));
  ASSERT_TRUE(barrier());
  EXPECT_FALSE(exists(bak(bak_long)));
  EXPECT_FALSE(exists(bak(too_long)));

  // Nothing below a directory whose path is already at the limit.
  std::string deep = nv(std::string(127 - root, 'd'));
  fs::create_directory(deep);
  put(deep + "/x", "no");
  ASSERT_TRUE(barrier());
  EXPECT_FALSE(exists(bak(std::string(127 - root, 'd'))));
}

// The deepest tree the path limit allows, made at once and removed at once, on the thread's
// 64 KiB stack.
TEST_F(NvMirrorTest, DeepestTreeIsMirroredAndRemoved)
{
  std::string rel = "z";
  while (bak(rel + "/z").size() <= 127)
    rel += "/z";
  fs::create_directories(nv(rel));
  EXPECT_TRUE(eventually([&] { return fs::is_directory(bak(rel)); })) << rel;
  fs::remove_all(nv("z"));
  EXPECT_TRUE(eventually([] { return !exists(bak("z")); }));
}

}  // namespace
