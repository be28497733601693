#include "vant_nv_mirror_watch.h"

#include <sys/inotify.h>

#include <cstdlib>
#include <cstring>

#include "safe_list.h"
#include "vant_log.h"

namespace {

struct watch_node {
  watch_node *next;  // first: the list link
  vant_watch_entry entry;
};

safe_list g_watch_list;  // searched by watch descriptor
safe_list g_name_list;   // searched by parent descriptor and name

struct key {
  int wd;
  int pd;
  const char *name;  // none: match on wd only
};

int by_wd(void *node, void *user)
{
  const vant_watch_entry &e = static_cast<watch_node *>(node)->entry;
  const key &k = *static_cast<key *>(user);
  return e.wd == k.wd && (!k.name || (e.pd == k.pd && strcmp(e.name, k.name) == 0));
}

int by_parent_and_name(void *node, void *user)
{
  const vant_watch_entry &e = static_cast<watch_node *>(node)->entry;
  const key &k = *static_cast<key *>(user);
  return e.pd == k.pd && strcmp(e.name, k.name) == 0;
}

int by_parent(void *node, void *user)
{
  return static_cast<watch_node *>(node)->entry.pd == static_cast<key *>(user)->pd;
}

const vant_watch_entry *find_wd(int wd)
{
  key k{wd, 0, nullptr};
  auto *n = static_cast<watch_node *>(safe_list_find(&g_watch_list, by_wd, &k));
  return n ? &n->entry : nullptr;
}

void push_copy(safe_list *list, const vant_watch_entry &e)
{
  // Without memory this list goes without the entry; the other may still have it.
  auto *n = static_cast<watch_node *>(calloc(1, sizeof(watch_node)));
  if (!n)
    return;
  n->entry = e;
  safe_list_push_tail(list, n);
}

void drop_all(safe_list *list, int fd)
{
  while (auto *n = static_cast<watch_node *>(safe_list_pop_head(list))) {
    if (fd >= 0 && n->entry.wd >= 0)
      inotify_rm_watch(fd, n->entry.wd);
    free(n);
  }
}

}  // namespace

void vant_watch_lists_init(void)
{
  safe_list_init(&g_watch_list);
  safe_list_init(&g_name_list);
}

void insert(int pd, const char *name, int wd)
{
  VANT_LOG(VANT_LOG_DEBUG, "insert pd=%d,name=%s,wd=%d\n", pd, name, wd);
  vant_watch_entry e{};
  e.wd = wd;
  e.pd = pd;
  if (strlen(name) >= sizeof e.name) {
    VANT_LOG(VANT_LOG_WARN, "name too long, not recorded: %s\n", name);
    return;
  }
  strcpy(e.name, name);
  push_copy(&g_watch_list, e);
  push_copy(&g_name_list, e);
}

bool vant_watch_known(int wd)
{
  return find_wd(wd) != nullptr;
}

int get_full_path(int wd, char *path)
{
  VANT_LOG(VANT_LOG_DEBUG, "wd=%d, dir_name=%s\n", wd, path);
  // From the directory up to the root; each level adds at least "/x", which bounds the walk
  // even if the entries ever formed a loop.
  const vant_watch_entry *chain[VANT_NV_PATH_SIZE / 2];
  size_t depth = 0;
  for (int cur = wd;;) {
    const vant_watch_entry *e = find_wd(cur);
    if (!e || depth == sizeof chain / sizeof chain[0])
      return -1;
    VANT_LOG(VANT_LOG_INFO, "found wd, pd=%d\n", e->pd);
    chain[depth++] = e;
    if (e->pd == -1)
      break;
    cur = e->pd;
  }
  char out[VANT_NV_PATH_SIZE];
  size_t len = 0;
  for (size_t i = depth; i-- > 0;) {
    size_t n = strlen(chain[i]->name);
    size_t sep = i + 1 < depth ? 1 : 0;
    if (len + sep + n >= sizeof out)
      return -1;
    if (sep)
      out[len++] = '/';
    memcpy(out + len, chain[i]->name, n);
    len += n;
  }
  out[len] = '\0';
  memcpy(path, out, len + 1);
  return 0;
}

int erase_node(int pd, const char *name)
{
  VANT_LOG(VANT_LOG_DEBUG, "erase_node pd=%d,name=%s\n", pd, name);
  key k{-1, pd, name};
  auto *n = static_cast<watch_node *>(safe_list_find(&g_name_list, by_parent_and_name, &k));
  if (n) {
    k.wd = n->entry.wd;
    safe_list_remove(&g_name_list, n);
    free(n);
  }
  // The watch-list entry is the same directory's: descriptor, parent and name all match.
  char dir_name[VANT_NV_PATH_SIZE] = "";
  n = static_cast<watch_node *>(safe_list_find(&g_watch_list, by_wd, &k));
  if (n) {
    strcpy(dir_name, n->entry.name);
    safe_list_remove(&g_watch_list, n);
    free(n);
  }
  VANT_LOG(VANT_LOG_DEBUG, "found wd=%d,dir_name=%s\n", k.wd, dir_name);
  return k.wd;
}

void vant_watch_erase_below(int wd, int fd)
{
  // Children first found by parent; each is dropped from both lists, then its own children.
  key k{-1, wd, nullptr};
  while (auto *n = static_cast<watch_node *>(safe_list_find(&g_name_list, by_parent, &k))) {
    const int child = n->entry.wd;
    // The watch-list entry of the same directory: descriptor, parent and name all match.
    key same{child, wd, n->entry.name};
    if (auto *m = static_cast<watch_node *>(safe_list_find(&g_watch_list, by_wd, &same))) {
      safe_list_remove(&g_watch_list, m);
      free(m);
    }
    safe_list_remove(&g_name_list, n);
    free(n);
    if (child >= 0) {
      vant_watch_erase_below(child, fd);
      inotify_rm_watch(fd, child);
    }
  }
}

void vant_watch_lists_clear(int fd)
{
  drop_all(&g_watch_list, fd);
  drop_all(&g_name_list, -1);
}
