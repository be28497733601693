/* A stand-in for the external flash tools in tests. Copied under a tool's name, it appends its
   arguments to "<own path>.args" (one per line, "--" after each run) and prints the bytes of
   "<own path>.out" when that file exists; when "<own path>.fail" holds a text that one of the
   arguments contains, it prints "FAIL" instead. It exits with the number in "<own path>.exit"
   (0 without that file), or ends itself by the signal numbered in "<own path>.signal" (POSIX).
   When "<own path>.hang" exists it then hangs, and so does a child it starts, which shares its
   output; their process ids go to "<own path>.pids", one a line. A ".hang" that holds a text
   hangs only a run with an argument that contains it. With "<own path>.helper" it
   starts that child too, a helper with its output closed (kept open with "<own path>.holder"),
   and goes on as usual. A process that hangs ends once the tool's own file is gone, so that a
   test's scratch folder takes with it what a run left behind. With
   "<own path>.session" that child starts a session of its own, with "<own path>.bare" it restarts
   itself with an empty environment (both POSIX); the tool goes on once it has. With
   "<own path>.detach" the tool and its child close their output once it is printed; a tool that
   does not hang then waits for "<own path>.go" (two minutes at most) before it exits. With
   "<own path>.sigmask" it first notes the signals it started with blocked in "<own path>.blocked",
   one number a line (POSIX).
   With a folder "<own path>.flash" it keeps a module's flash there, a file for each partition
   named by its label, and acts on the firehose XML file it is sent ("--sendxml=", found as named
   or in the "--search_path="): a read element copies its partition into the file its filename
   names (from the current folder; an empty file for a partition the flash lacks), a program
   element with a filename copies that file into its partition (FAIL when the file is missing),
   and a file whose name holds "Erase" erases every partition (each byte 0xFF, or the byte value
   written as a number in "<own path>.erased", as flash that discards on erase reads). */
#ifndef _WIN32
#define _GNU_SOURCE
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifndef _WIN32
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#endif
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

static const char kChildArg[] = "--hanging-child";
static char self[1024];

static int Exists(const char *ext)
{
  char path[1100];
  snprintf(path, sizeof path, "%s%s", self, ext);
  FILE *f = fopen(path, "rb");
  if (f)
    fclose(f);
  return f != NULL;
}

/* The number in "<own path><ext>" into *value (decimal, or as C writes it: 0x.. hex); 0, with
   *value as it was, when there is none. */
static int NumberIn(const char *ext, int anyBase, int *value)
{
  char path[1100];
  snprintf(path, sizeof path, "%s%s", self, ext);
  FILE *f = fopen(path, "rb");
  if (!f)
    return 0;
  const int read = (anyBase ? fscanf(f, "%i", value) : fscanf(f, "%d", value)) == 1;
  fclose(f);
  return read;
}

static void Pause10ms(void)
{
#ifdef _WIN32
  Sleep(10);
#else
  usleep(10000);
#endif
}

/* Closes standard output and error: the reader of the pipe sees its end once no one holds it. */
static void CloseOutput(void)
{
  fflush(stdout);
  fflush(stderr);
#ifdef _WIN32
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  CloseHandle(out);
  if (err != out)
    CloseHandle(err);
#else
  close(1);
  close(2);
#endif
}

static void SetOwnPath(void)
{
#ifdef _WIN32
  GetModuleFileNameA(NULL, self, sizeof self - 1);
#else
  if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
    self[0] = 0;
#endif
}

static void HangWhileInstalled(void)
{
  while (Exists(""))
    for (int i = 0; i < 20; ++i)
      Pause10ms();
  exit(0);
}

/* The helper closes its output unless it is to hold it open. */
static int HelperClosesOutput(void) { return Exists(".detach") || (Exists(".helper") && !Exists(".holder")); }

/* Starts the hanging child and notes both ids, before anything is printed: a reader may end the
   tool as soon as it sees its output. */
static void StartHangingChild(void)
{
  char path[1100];
  unsigned long child = 0;
#ifdef _WIN32
  char line[1200];
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  snprintf(line, sizeof line, "\"%s\" %s", self, kChildArg);
  if (CreateProcessA(self, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    child = pi.dwProcessId;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  unsigned long own = GetCurrentProcessId();
#else
  /* The tool goes on once the child is where the row wants it: in its own session, or restarted
     without the tool's environment. The pipe ends when the child closes it or its exec does;
     until then ending the tool's group, or the processes of its run, would still take it. */
  const int session = Exists(".session"), bare = Exists(".bare");
  int ready[2] = {-1, -1};
  if ((session || bare) && pipe2(ready, O_CLOEXEC) != 0)
    ready[0] = ready[1] = -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (session)
      setsid();
    if (bare) {
      char *args[] = {self, (char *)kChildArg, NULL};
      char *none[] = {NULL};
      execve(self, args, none);
      _exit(127);
    }
    if (ready[1] >= 0)
      close(ready[1]);
    if (HelperClosesOutput())
      CloseOutput();
    HangWhileInstalled();
  }
  if (ready[1] >= 0) {
    close(ready[1]);
    char c;
    while (read(ready[0], &c, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
  }
  child = pid > 0 ? (unsigned long)pid : 0;
  unsigned long own = (unsigned long)getpid();
#endif
  snprintf(path, sizeof path, "%s.pids", self);
  FILE *f = fopen(path, "wb");
  if (f) {
    fprintf(f, "%lu\n%lu\n", own, child);
    fclose(f);
  }
}

static int Finish(int hang)
{
  fflush(stdout);
  if (Exists(".detach"))
    CloseOutput();
  if (hang)
    HangWhileInstalled();
  if (Exists(".detach"))
    for (int i = 0; i < 12000 && !Exists(".go"); ++i)
      Pause10ms();
#ifndef _WIN32
  int sig = 0;
  if (NumberIn(".signal", 0, &sig))
    raise(sig);
#endif
  int code = 0;
  NumberIn(".exit", 0, &code);
  return code;
}

/* A path as the file system takes it: POSIX has "/" where the updater writes "\\". */
static void Native(char *path)
{
#ifndef _WIN32
  for (; *path; ++path)
    if (*path == '\\')
      *path = '/';
#else
  (void)path;
#endif
}

static char *ReadAll(const char *path, long *size)
{
  FILE *f = fopen(path, "rb");
  if (!f)
    return NULL;
  char *data = NULL;
  long n = 0;
  if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0 &&
      (data = malloc((size_t)n + 1)) != NULL && fread(data, 1, (size_t)n, f) != (size_t)n) {
    free(data);
    data = NULL;
  }
  fclose(f);
  if (data) {
    data[n] = 0;
    *size = n;
  }
  return data;
}

static void WriteAll(const char *path, const char *data, long size)
{
  FILE *f = fopen(path, "wb");
  if (!f)
    return;
  fwrite(data, 1, (size_t)size, f);
  fclose(f);
}

/* The value of the attribute name in the element from el to end, into out; 0 when it has none. */
static int Attr(const char *el, const char *end, const char *name, char *out, size_t room)
{
  char key[64];
  snprintf(key, sizeof key, " %s=\"", name);
  const char *at = strstr(el, key);
  if (!at || at > end)
    return 0;
  at += strlen(key);
  const char *close = strchr(at, '"');
  if (!close || close > end || (size_t)(close - at) >= room)
    return 0;
  memcpy(out, at, (size_t)(close - at));
  out[close - at] = 0;
  return 1;
}

static int FlashKept(void)
{
  char dir[1100];
  snprintf(dir, sizeof dir, "%s.flash", self);
#ifdef _WIN32
  const DWORD a = GetFileAttributesA(dir);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
#else
  DIR *d = opendir(dir);
  if (d)
    closedir(d);
  return d != NULL;
#endif
}

static void FlashPath(char *out, size_t room, const char *label)
{
  snprintf(out, room, "%s.flash/%s", self, label);
}

static void EraseFlash(void)
{
  char dir[1100], path[1400];
  int erased = 0xFF;
  NumberIn(".erased", 1, &erased);
  snprintf(dir, sizeof dir, "%s.flash", self);
#ifdef _WIN32
  char pattern[1200];
  WIN32_FIND_DATAA e;
  snprintf(pattern, sizeof pattern, "%s/*", dir);
  HANDLE h = FindFirstFileA(pattern, &e);
  if (h == INVALID_HANDLE_VALUE)
    return;
  do {
    const char *name = e.cFileName;
#else
  DIR *d = opendir(dir);
  if (!d)
    return;
  struct dirent *e;
  while ((e = readdir(d)) != NULL) {
    const char *name = e->d_name;
#endif
    if (name[0] == '.')
      continue;
    snprintf(path, sizeof path, "%s/%s", dir, name);
    long size = 0;
    char *data = ReadAll(path, &size);
    if (!data)
      continue;
    memset(data, erased, (size_t)size);
    WriteAll(path, data, size);
    free(data);
#ifdef _WIN32
  } while (FindNextFileA(h, &e));
  FindClose(h);
#else
  }
  closedir(d);
#endif
}

/* Acts on the XML file of the arguments on the flash; 0 when a program element's file is missing. */
static int ActOnFlash(int argc, char **argv)
{
  const char *xml = NULL, *search = "";
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--sendxml=", 10) == 0)
      xml = argv[i] + 10;
    else if (strncmp(argv[i], "--search_path=", 14) == 0)
      search = argv[i] + 14;
  }
  if (!xml)
    return 1;
  if (strstr(xml, "Erase")) {
    EraseFlash();
    return 1;
  }
  char path[2200];
  snprintf(path, sizeof path, "%s", xml);
  Native(path);
  long size = 0;
  char *text = ReadAll(path, &size);
  if (!text) {
    snprintf(path, sizeof path, "%s/%s", search, xml);
    Native(path);
    text = ReadAll(path, &size);
  }
  if (!text)
    return 1;
  int ok = 1;
  for (const char *el = strchr(text, '<'); el && ok; el = strchr(el + 1, '<')) {
    const int read = strncmp(el, "<read ", 6) == 0, program = strncmp(el, "<program ", 9) == 0;
    const char *end = strchr(el, '>');
    char file[1024], label[256], flash[1400];
    if ((!read && !program) || !end || !Attr(el, end, "filename", file, sizeof file) || !file[0] ||
        !Attr(el, end, "label", label, sizeof label))
      continue;
    Native(file);
    FlashPath(flash, sizeof flash, label);
    long n = 0;
    char *data = ReadAll(read ? flash : file, &n);
    if (program && !data)
      ok = 0;
    else
      WriteAll(read ? file : flash, data ? data : "", data ? n : 0);
    free(data);
  }
  free(text);
  return ok;
}

#ifndef _WIN32
static void NoteBlockedSignals(void)
{
  char path[1100];
  sigset_t blocked;
  if (!Exists(".sigmask") || sigprocmask(SIG_BLOCK, NULL, &blocked) != 0)
    return;
  snprintf(path, sizeof path, "%s.blocked", self);
  FILE *f = fopen(path, "wb");
  if (!f)
    return;
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&blocked, s) == 1)
      fprintf(f, "%d\n", s);
  fclose(f);
}
#endif

int main(int argc, char **argv)
{
  SetOwnPath();
  if (argc == 2 && strcmp(argv[1], kChildArg) == 0) {
    if (HelperClosesOutput())
      CloseOutput();
    HangWhileInstalled();
  }
#ifndef _WIN32
  NoteBlockedSignals();
#endif
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  /* the bytes of the .out file, unchanged */
#endif
  if (!self[0])
    return 1;
  char path[1100];
  snprintf(path, sizeof path, "%s.args", self);
  FILE *f = fopen(path, "ab");
  if (f) {
    for (int i = 1; i < argc; ++i)
      fprintf(f, "%s\n", argv[i]);
    fprintf(f, "--\n");
    fclose(f);
  }
  snprintf(path, sizeof path, "%s.hang", self);
  f = fopen(path, "rb");
  int hang = f != NULL;
  if (f) {
    char text[256] = {0};
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    hang = n == 0;
    for (int i = 1; n > 0 && i < argc; ++i)
      if (strstr(argv[i], text))
        hang = 1;
  }
  if (hang || Exists(".helper"))
    StartHangingChild();
  snprintf(path, sizeof path, "%s.fail", self);
  f = fopen(path, "rb");
  if (f) {
    char text[256] = {0};
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    for (int i = 1; n > 0 && i < argc; ++i)
      if (strstr(argv[i], text)) {
        printf("FAIL\n");
        return Finish(hang);
      }
  }
  if (FlashKept() && !ActOnFlash(argc, argv)) {
    printf("FAIL\n");
    return Finish(hang);
  }
  snprintf(path, sizeof path, "%s.out", self);
  f = fopen(path, "rb");
  if (f) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
      fwrite(buf, 1, n, stdout);
    fclose(f);
  }
  return Finish(hang);
}
