// The NV-folder mirror: one thread watches every directory of "/vantnv" with inotify and repeats
// each file creation, change and deletion and each directory creation and deletion in
// "/vantnvbak". It follows events only: what is already in "/vantnv" when it starts is copied
// once it changes, and nothing is ever copied back. Database journals (".db-journal") are not
// mirrored, nor directories named "logs..." that exist at start.
#pragma once

// Start-up: when "/vantnv" exists, starts the mirror thread (detached, 64 KiB stack); otherwise
// logs "fail to open /vantnv dir" and starts nothing. Only the first call does anything.
void vant_file_monitor_thread_create(void);

// The mirror thread's body; it returns only after a failure of inotify.
void *vant_file_monitor_thread(void *arg);

// Watches the directory at path and, recursively, its subdirectories (but none whose name begins
// with "logs"), recording it under the parent descriptor pd with the given name. 0, or -1 when a
// directory cannot be opened or watched.
int vant_oem_add_watch(int pd, int fd, const char *path, const char *name);
