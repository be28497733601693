// One-call access to existing files and device nodes: read once, write all, write all
// synchronously, one ioctl. Each opens the path, does its one job and closes it again; none
// creates, truncates or locks a file, none keeps state, so any thread may call them.
#pragma once

// Result codes, from the framework's result-code table.
enum {
  VANT_FILE_OK = 0,
  VANT_FILE_OPEN_FAILED = 4,   // "Open file failed"
  VANT_FILE_READ_FAILED = 6,   // "Read file failed"
  VANT_FILE_WRITE_FAILED = 7,  // "Write file failed"
};

// One read of at most len bytes into buf. A short read (even 0 bytes) is success; buf is not
// terminated and the count is not returned. 0, 4 or 6.
int vant_read_file(const char *path, void *buf, int len);

// Writes all len bytes from the start of the file, continuing after partial writes; a longer old
// content beyond len stays. 0, 4 or 7 (what was written before a failure stays written).
int vant_write_file(const char *path, const void *data, int len);
// As vant_write_file, each write reaching the device before it returns (O_DSYNC).
int vant_write_file_sync(const char *path, const void *data, int len);

// Opens the path read-write and issues one ioctl with request and arg as they are. 0; 4 when the
// open fails; -1 when the ioctl returns anything other than 0.
int vant_ioctl_file(const char *path, int request, void *arg);
