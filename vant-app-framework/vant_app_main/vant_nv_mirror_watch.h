// The NV-folder mirror's record of watched directories. Each entry is kept twice: in the watch
// list, searched by watch descriptor to rebuild full paths, and in the name list, searched by
// parent descriptor and name to find the watch of a deleted directory. Both lists are
// process-wide; after start-up only the mirror thread uses them.
#pragma once

#include <cstdint>

enum { VANT_NV_PATH_SIZE = 128 };  // paths and names: at most 127 characters

struct vant_watch_entry {
  int32_t wd;                    // inotify watch descriptor of the directory
  int32_t pd;                    // descriptor of the directory holding it; -1 for the root
  char name[VANT_NV_PATH_SIZE];  // the root's whole path; otherwise the last path component
};

// Empties both lists (start-up, before the mirror thread exists).
void vant_watch_lists_init(void);

// Appends {wd, pd, name} to both lists; a failed watch (wd -1) is recorded too. A name longer
// than 127 characters is not recorded.
void insert(int pd, const char *name, int wd);

// True when wd is in the watch list.
bool vant_watch_known(int wd);

// Writes the full path of the directory watched by wd into path (VANT_NV_PATH_SIZE bytes).
// 0 on success; -1 when wd is unknown or the path would not fit, and path is left unchanged.
int get_full_path(int wd, char *path);

// Drops the entry of the directory name inside the directory watched by pd from both lists and
// returns its watch descriptor; -1 when there is none.
int erase_node(int pd, const char *name);

// Drops every directory below the one watched by wd (not wd itself) from both lists and removes
// their inotify watches from fd.
void vant_watch_erase_below(int wd, int fd);

// Removes and releases every entry, removing the inotify watches from fd (thread exit).
void vant_watch_lists_clear(int fd);
