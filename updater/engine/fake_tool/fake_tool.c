/* A stand-in for the external flash tools in tests. Copied under a tool's name, it appends its
   arguments to "<own path>.args" (one per line, "--" after each run) and prints the bytes of
   "<own path>.out" when that file exists; when "<own path>.fail" holds a text that one of the
   arguments contains, it prints "FAIL" instead. */
#include <stdio.h>
#include <string.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char **argv)
{
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  /* the bytes of the .out file, unchanged */
#endif
  char self[1024] = {0};
  char path[1100];
#ifdef _WIN32
  GetModuleFileNameA(NULL, self, sizeof self - 1);
#else
  if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
    return 1;
#endif
  snprintf(path, sizeof path, "%s.args", self);
  FILE *f = fopen(path, "ab");
  if (f) {
    for (int i = 1; i < argc; ++i)
      fprintf(f, "%s\n", argv[i]);
    fprintf(f, "--\n");
    fclose(f);
  }
  snprintf(path, sizeof path, "%s.fail", self);
  f = fopen(path, "rb");
  if (f) {
    char text[256] = {0};
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    for (int i = 1; n > 0 && i < argc; ++i)
      if (strstr(argv[i], text)) {
        printf("FAIL\n");
        return 0;
      }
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
  return 0;
}
