// zek_cat: lists a Zek archive, then writes one of its files to standard
// output.  A short tour of the dezek library.
//
//   zek_cat ARCHIVE NAME
//
// The listing (size and stored name of each entry) goes to standard error,
// so that standard output holds the file's bytes alone.  NAME is the stored
// name, folders separated by backslashes.  Exit code: 0 when the file was
// found and its data checked out, 1 when there is no such file, 2 when the
// archive could not be read or the file's data is damaged.
//
// Build against the installed library:
//   c++ -std=c++20 zek_cat.cpp $(pkg-config --cflags --libs dezek) -o zek_cat
#include <cstdio>
#include <dezek/dezek.hpp>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zek_cat ARCHIVE NAME\n";
    return 2;
  }
  try {
    // Listing first: the archive is read from its start.
    dezek::Archive listing(argv[1]);
    while (const dezek::Entry* entry = listing.next())
      std::cerr << (entry->folder ? "folder" : std::to_string(entry->size)) << '\t' << entry->name << '\n';

    dezek::Archive archive(argv[1]);
    while (const dezek::Entry* entry = archive.next()) {
      if (entry->name != argv[2] || entry->folder) continue;
      char buffer[1 << 16];
      while (const std::size_t n = archive.read(buffer, sizeof buffer)) std::fwrite(buffer, 1, n, stdout);
      if (!archive.data_ok()) {
        std::cerr << "zek_cat: " << argv[2] << ": data damaged (CRC failed)\n";
        return 2;
      }
      return 0;
    }
    std::cerr << "zek_cat: no file " << argv[2] << " in " << argv[1] << '\n';
    return 1;
  } catch (const dezek::Error& error) {
    std::cerr << "zek_cat: " << argv[1] << ": " << error.what() << '\n';
    return 2;
  }
}
