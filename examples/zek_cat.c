/*
 * zek_cat.c: zek_cat.cpp in C, through <dezek/dezek.h>: lists a Zek
 * archive, then writes one of its files to standard output.
 *
 *   zek_cat ARCHIVE NAME
 *
 * The listing (size and stored name of each entry) goes to standard error,
 * so that standard output holds the file's bytes alone.  NAME is the stored
 * name, folders separated by backslashes.  Exit code: 0 when the file was
 * found and its data checked out, 1 when there is no such file, 2 when the
 * archive could not be read or the file's data is damaged.
 *
 * Build against the installed library, shared:
 *   cc zek_cat.c $(pkg-config --cflags --libs dezek) -o zek_cat
 * or static (the library's C++ runtime and libdeflate come with --static):
 *   cc zek_cat.c $(pkg-config --cflags dezek) -Wl,-Bstatic $(pkg-config --static --libs-only-l dezek) ...
 * CMake: find_package(dezek) and link dezek::dezek or dezek::dezek_static.
 */
#include <dezek/dezek.h>
#include <stdio.h>
#include <string.h>

static int fail(const char* archive, int code) {
  fprintf(stderr, "zek_cat: %s: %s\n", archive, dezek_error_text(code));
  return 2;
}

int main(int argc, char** argv) {
  dezek_archive* archive;
  dezek_entry entry;
  int status;
  if (argc != 3) {
    fputs("usage: zek_cat ARCHIVE NAME\n", stderr);
    return 2;
  }

  /* Listing first: an archive is read once, from its start. */
  if ((status = dezek_open(argv[1], &archive)) != DEZEK_OK) return fail(argv[1], status);
  while ((status = dezek_next(archive, &entry)) == 1) {
    if (entry.folder)
      fprintf(stderr, "folder\t%s\n", entry.name);
    else
      fprintf(stderr, "%lu\t%s\n", (unsigned long)entry.size, entry.name);
  }
  dezek_close(archive);
  if (status < 0) return fail(argv[1], status);

  if ((status = dezek_open(argv[1], &archive)) != DEZEK_OK) return fail(argv[1], status);
  while ((status = dezek_next(archive, &entry)) == 1) {
    char buffer[65536];
    long n;
    if (entry.folder || strcmp(entry.name, argv[2]) != 0) continue;
    while ((n = dezek_read(archive, buffer, sizeof buffer)) > 0) fwrite(buffer, 1, (size_t)n, stdout);
    if (n < 0 || !dezek_data_ok(archive)) {
      dezek_close(archive);
      fprintf(stderr, "zek_cat: %s: data damaged (CRC failed)\n", argv[2]);
      return 2;
    }
    dezek_close(archive);
    return 0;
  }
  dezek_close(archive);
  if (status < 0) return fail(argv[1], status);
  fprintf(stderr, "zek_cat: no file %s in %s\n", argv[2], argv[1]);
  return 1;
}
