// Readers and the writer of the version files.
#include "vant_device_version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "vant_log.h"

namespace {

// Reads version texts from files into caller buffers, and writes a version text to a file. Pack
// versions go through read_pack_version, using a pack_file table for each pack. The table gives
// the main path, an optional backup, a default text and the log messages. A pack's text starts
// VANT_PACK_VERSION_OFFSET bytes into the file. The SAP version is read from the start of its
// file. The DEV pack has no backup, and it falls back to a template only through
// get_devpackver_or_template.
bool file_exists(const char *path)
{
  struct stat st;
  return stat(path, &st) == 0;
}

// Retries a read that a signal cut off. It makes only one read, so a short read is returned as it
// is.
ssize_t read_some(int fd, char *buf, size_t len)
{
  ssize_t n;
  do {
    n = read(fd, buf, len);
  } while (n < 0 && errno == EINTR);
  return n;
}

struct pack_file {
  const char *main;
  const char *backup;  // none: no backup and no default
  // Copied into the buffer only when a backup path is set and neither the main file nor the backup
  // exists.
  const char *fallback;
  const char *open_error;
  const char *open_backup_error;
  const char *read_error;
};

// size - 1 characters after "VERSION=" of the pack file (or its backup) into buf.
int read_pack_version(const pack_file &f, char *buf, size_t size)
{
  if (!buf)
    return -1;
  bool main_there = file_exists(f.main);
  // The default is used only when both files are missing, so the OP pack with neither file gives
  // "000.000"; DEV has no backup and never gets here.
  if (!main_there && f.backup && !file_exists(f.backup) && f.fallback) {
    // strnlen caps the copy at size - 1 characters, so the terminator always fits.
    size_t n = strnlen(f.fallback, size - 1);
    memcpy(buf, f.fallback, n);
    buf[n] = 0;
    return 0;
  }
  // A missing main file with a backup path set opens the backup; otherwise the main path is
  // opened, and a missing main file fails at open.
  const bool use_backup = !main_there && f.backup;
  int fd = open(use_backup ? f.backup : f.main, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "%s", use_backup ? f.open_backup_error : f.open_error);
    return -1;
  }
  ssize_t n = -1;
  // A seek that lands anywhere else leaves n at -1, which is then reported as a read error.
  if (lseek(fd, VANT_PACK_VERSION_OFFSET, SEEK_SET) == VANT_PACK_VERSION_OFFSET)
    n = read_some(fd, buf, size - 1);
  close(fd);
  // Reading zero bytes also counts as failure here, unlike in the SAP reader.
  if (n <= 0) {
    VANT_LOG(VANT_LOG_ERR, "%s", f.read_error);
    return -1;
  }
  buf[n] = 0;
  return 0;
}

const pack_file k_op_pack = {VANT_OPPACK_VERSION_FILE,
                             VANT_OPPACK_VERSION_BACKUP,
                             "000.000",
                             "open OP_OTA_ver.cfg file error\n",
                             "open backup OP_OTA_ver.cfg file error\n",
                             "read OP_OTA_ver.cfg file error\n"};
const pack_file k_oem_pack = {VANT_OEMPACK_VERSION_FILE,
                              VANT_OEMPACK_VERSION_BACKUP,
                              "0000.0000.000",
                              "open OEM_OTA_ver.cfg file error\n",
                              "open  backup OEM_OTA_ver.cfg file error\n",
                              "read OEM_OTA_ver.cfg file error\n"};
const pack_file k_dev_pack = {VANT_DEVPACK_VERSION_FILE,
                              nullptr,
                              nullptr,
                              "open DEV_OTA_ver.cfg file error\n",
                              "open DEV_OTA_ver.cfg file error\n",
                              "read DEV_OTA_ver.cfg file error\n"};

}  // namespace

int vant_device_read_sap_ver(char *buf)
{
  if (!buf)
    return -1;
  int fd = open(VANT_AP_VERSION_FILE, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open sapversion file error\n");
    return -1;
  }
  // Reads from offset 0; an empty file gives an empty string and success.
  ssize_t n = read_some(fd, buf, VANT_SAP_VERSION_SIZE - 1);
  close(fd);
  if (n < 0) {
    VANT_LOG(VANT_LOG_ERR, "read sapversion file error\n");
    return -1;
  }
  buf[n] = 0;
  return 0;
}

int get_custpackver_version_from_file(char *buf)
{
  return read_pack_version(k_op_pack, buf, VANT_OPPACK_VERSION_SIZE);
}

int get_cfgelemver_vesion_form_file(char *buf)
{
  return read_pack_version(k_oem_pack, buf, VANT_OEMPACK_VERSION_SIZE);
}

int get_devpackver_from_file(char *buf)
{
  return read_pack_version(k_dev_pack, buf, VANT_DEVPACK_VERSION_SIZE);
}

int get_devpackver_or_template(char *buf)
{
  if (!buf)
    return -1;
  if (file_exists(VANT_DEVPACK_VERSION_FILE))
    return get_devpackver_from_file(buf);
  // The template is copied whole, so buf must be large enough to hold it.
  strcpy(buf, VANT_DEVPACK_VERSION_TEMPLATE);
  return 0;
}

int set_customizedver_to_file(const char *path, const char *text, size_t len)
{
  VANT_LOG(VANT_LOG_INFO, "write <%s> to %s\n", text, path);
  // With O_DSYNC, each write returns only after its data reaches storage; a newly created file
  // gets mode 0600.
  int fd = open(path, O_WRONLY | O_CREAT | O_DSYNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    VANT_LOG(VANT_LOG_ERR, "open %s failed.\n", path);
    return 4;
  }
  size_t done = 0;
  // The loop answers 4 when the file cannot be opened and 7 when a write fails or writes nothing;
  // a write cut off by a signal is retried.
  while (done < len) {
    ssize_t n = write(fd, text + done, len - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      VANT_LOG(VANT_LOG_ERR, "write %s failed.\n", path);
      close(fd);
      return 7;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return 0;
}
