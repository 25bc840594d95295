/*
 * zek_list: lists a Zek archive and tests every file in it, through the C
 * interface.  The archive is read into memory first, as a program that got
 * it from a network or a database would have it.  A short tour of
 * <dezek/dezek.h> in C99.
 *
 *   zek_list ARCHIVE
 *
 * One line per entry: date and time (or "-" when the stored date is none),
 * size, "ok", "BAD" (its data failed its check) or "-" (not tested: a
 * folder, or data this library cannot unpack), and its path.  Exit code: 0
 * when every file tested sound, 1 when one did not, 2 when the archive
 * could not be read.
 *
 * Build against the installed library:
 *   cc -std=c99 zek_list.c $(pkg-config --cflags --libs dezek) -o zek_list
 */
#include <dezek/dezek.h>
#include <stdio.h>
#include <stdlib.h>

/* The whole file at `path`, its size in *size; NULL when it cannot be read. */
static unsigned char* read_whole(const char* path, size_t* size) {
  FILE* file = fopen(path, "rb");
  unsigned char* bytes = NULL;
  size_t used = 0, room = 0, got = 1;
  if (file == NULL) return NULL;
  while (got > 0) {
    if (used == room) {
      unsigned char* grown = realloc(bytes, room = room * 2 + 65536);
      if (grown == NULL) break;
      bytes = grown;
    }
    got = fread(bytes + used, 1, room - used, file);
    used += got;
  }
  if (got > 0 || ferror(file)) { /* out of memory, or reading failed */
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  *size = used;
  return bytes;
}

/* Told of damage gone past: a program that shows it would do so here. */
static void count_damage(void* user, const dezek_damage* damage) {
  (void)damage;
  ++*(long*)user;
}

int main(int argc, char** argv) {
  size_t size = 0;
  unsigned char* bytes;
  dezek_input* input = NULL;
  dezek_archive* archive = NULL;
  /* Growable structs: the size this program knows, every other field zero. */
  dezek_open_options options = {.struct_size = sizeof(dezek_open_options)};
  dezek_entry_info info = {.struct_size = sizeof(dezek_entry_info)};
  dezek_entry entry;
  long damage = 0;
  int status = 0, next;

  if (argc != 2) {
    fprintf(stderr, "usage: zek_list ARCHIVE\n");
    return 2;
  }
  bytes = read_whole(argv[1], &size);
  if (bytes == NULL) {
    perror(argv[1]);
    return 2;
  }
  options.user = &damage;
  options.tolerate_damage = 1;
  options.on_damage = count_damage;
  if (dezek_input_memory(bytes, size, argv[1], &input) != DEZEK_OK ||
      dezek_open_input(input, &options, &archive) != DEZEK_OK) {
    fprintf(stderr, "zek_list: %s\n", dezek_last_error());
    dezek_input_free(input);
    free(bytes);
    return 2;
  }
  while ((next = dezek_next(archive, &entry)) == 1) {
    const char* verdict = "-";
    if (entry.version == 15 && !entry.encrypted && !entry.folder) {
      char buffer[65536];
      long n;
      while ((n = dezek_read(archive, buffer, sizeof buffer)) > 0) {
      }
      if (n < 0) {
        next = (int)n;
        break;
      }
      verdict = dezek_data_ok(archive) ? "ok" : "BAD";
      if (!dezek_data_ok(archive)) status = 1;
    }
    /* The entry in full: its UTF-8 path, its date taken apart. */
    if ((next = dezek_entry_details(archive, &info)) != DEZEK_OK) break;
    if (info.has_date) {
      printf("%04d-%02d-%02d %02d:%02d ", info.date.year, info.date.month, info.date.day, info.date.hour,
             info.date.minute);
    } else {
      printf("%-16s ", "-");
    }
    printf("%10lu %-3s %s%s\n", (unsigned long)info.size, verdict, info.path, info.folder ? "/" : "");
  }
  if (next < 0) {
    fprintf(stderr, "zek_list: %s\n", dezek_last_error());
    status = 2;
  }
  if (damage > 0) fprintf(stderr, "zek_list: %ld damaged stretches passed over\n", damage);
  dezek_close(archive);
  dezek_input_free(input);
  free(bytes);
  return status;
}
