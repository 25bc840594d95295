// Thin file access in the shape the readers need: binary reads that tell a
// failed read from a short one, absolute and relative seeks, and closes that
// report failure.  Paths are given in the archive's backslash form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dezek {

std::FILE* open_for_reading(const std::string& path);

// The same for a path of this system, opened exactly as given: a backslash
// in it is a character of a name.
std::FILE* open_host_file(const std::string& path);

// Gives `file`, a stream just opened for reading, the buffer archives are
// read through (see open_for_reading); returns it.
std::FILE* buffered_for_reading(std::FILE* file);

// Reads up to `count` bytes; returns the number read (short at the end of
// the file) or -1 when the read itself failed.
long read_bytes(std::FILE* file, void* buffer, std::size_t count);

bool seek_to(std::FILE* file, int64_t position);
bool seek_by(std::FILE* file, int64_t offset);
int64_t tell(std::FILE* file);

// The size of the open file, or -1 when the system cannot tell.
int64_t file_size(std::FILE* file);

// Closes the file and sets the pointer to null; false when the close failed.
bool close_file(std::FILE*& file);

// Writes to a plain descriptor, as the extracted files are written through:
// true when all `count` bytes were written.  And a close that sets it to
// -1, false when the close failed.
bool write_all(int fd, const void* buffer, std::size_t count);
bool close_descriptor(int& fd);

}  // namespace dezek
