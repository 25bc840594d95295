// dezek: reading Zek archives from C++.
//
// A Zek archive holds files, each stored as it is or compressed (unpack
// version 1.5), optionally as one solid stream, optionally split over a
// chain of volume files (arc.zek, arc.z00, arc.z01, ...).  This library
// reads them the way the `dezek` command does, with the same checks and
// the same safety, and never prints anything.
//
// Two ways in:
//
//   dezek::Archive archive("backup.zek");          // read entry by entry
//   while (const dezek::Entry* entry = archive.next()) {
//     std::cout << entry->name << ' ' << entry->size << '\n';
//     if (entry->name == "docs\\readme.txt") {
//       char buffer[65536];
//       while (std::size_t n = archive.read(buffer, sizeof buffer)) std::cout.write(buffer, n);
//       if (!archive.data_ok()) std::cerr << "damaged\n";
//     }
//   }
//
//   dezek::ExtractOptions options;                 // or extract a whole archive
//   options.destination = "out/";
//   dezek::ExtractSummary summary = dezek::extract("backup.zek", options);
//
// Names are as the archive stores them: folders separated by backslashes,
// MS-DOS names lower-cased and in their code page's bytes.  Extraction
// writes below the destination only: it never follows a symlink or opens a
// FIFO that a stored name leads to, never writes over the archive or its
// volumes, and refuses names with a ".." component.
//
// Failures of the archive as a whole (it cannot be opened or read, it is no
// archive, a volume is missing, ...) are thrown as dezek::Error; problems of
// one file (a CRC mismatch, an unknown method, an output that cannot be
// made) are reported per file and the run goes on.
//
// Link with `pkg-config --libs dezek`, or in CMake with
// find_package(dezek) and the target dezek::dezek (or dezek::dezek_static).
// The C interface is in <dezek/dezek.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define DEZEK_API __attribute__((visibility("default")))
#else
#define DEZEK_API
#endif

namespace dezek {

// Why a call failed as a whole.
enum class ErrorCode {
  open_failed = 1,        // the archive could not be opened
  read_failed,            // reading the archive failed
  close_failed,           // closing the archive or an output file failed
  write_failed,           // writing output failed (in extract(), also a stored file's data that could not be read)
  out_of_memory,          // the decoder's memory could not be allocated
  not_an_archive,         // the file is not a Zek archive
  broken_archive,         // a block header is too short to be one
  first_volume_required,  // a solid archive was opened at a later volume
  encrypted_in_solid,     // an encrypted file in a solid archive: nothing after it can be read
  volume_declined,        // the next volume was needed and on_volume_needed said stop
  unusable_code_page,     // the code page given for MS-DOS names cannot be used
  no_data,                // read() without a current entry, or of an entry whose data cannot be unpacked
  used_up,                // the Archive failed earlier and can no longer be used
};

class DEZEK_API Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& what);
  ErrorCode code() const noexcept { return code_; }

 private:
  ErrorCode code_;
};

// One file or folder of an archive.
struct Entry {
  std::string name;               // stored path, backslash-separated
  std::uint32_t size = 0;         // unpacked size
  std::uint32_t packed_size = 0;  // packed size of this piece (a split file has one per volume)
  std::uint32_t crc32 = 0;        // CRC-32 of the unpacked data as stored in this header
  std::uint32_t dos_time = 0;     // MS-DOS date and time, local time
  std::uint32_t attributes = 0;   // FAT attributes (host_os 0) or Unix mode (host_os 3)
  std::uint8_t host_os = 0;       // 0 MS-DOS, 3 Unix, others as stored
  std::uint8_t method = 0;        // '0' stored, '1'..'5' compressed
  std::uint8_t version = 0;       // unpack version needed, 15 for 1.5
  bool folder = false;            // a folder entry (MS-DOS entries only)
  bool encrypted = false;         // cannot be read
  bool split = false;             // goes on in the next volume
  bool header_intact = true;      // false when its header's check failed; it was used as read

  // The modification time as a moment (local time); nothing when the
  // stored date is no real date.
  DEZEK_API std::optional<std::time_t> modified() const;
  // Whether read() can give its data: version 1.5, not encrypted.
  bool readable() const { return version == 15 && !encrypted; }
};

struct OpenOptions {
  // Asked when the next volume of a chain is needed and cannot be opened
  // (`volume` is its file name): true to try again, false to stop with
  // ErrorCode::volume_declined.  When empty, the run stops at once.
  std::function<bool(const std::string& volume)> on_volume_needed;
};

// An archive read entry by entry, following its volumes.  Not copyable;
// after an Error the object can only be destroyed.
class DEZEK_API Archive {
 public:
  explicit Archive(const std::string& path, OpenOptions options = {});
  ~Archive();
  Archive(Archive&&) noexcept;
  Archive& operator=(Archive&&) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // True for a solid archive: reaching an entry means unpacking every one
  // before it, which next() does by itself.
  bool solid() const;

  // Moves to the next entry and returns it (valid until the next call), or
  // nullptr after the last.  The rest of the current entry's data is passed
  // over (or, in a solid archive, unpacked and dropped).  A split file is
  // one entry, followed through its volumes.
  const Entry* next();

  // Reads up to `size` bytes of the current entry's data; 0 at its end.
  // Throws ErrorCode::no_data for an entry that is not readable().
  std::size_t read(void* buffer, std::size_t size);

  // After read() has returned 0: whether the data came out whole and
  // matched its CRC-32.
  bool data_ok() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// What a whole extraction or test did, file by file.
enum class FileOutcome {
  ok,              // extracted (or tested) and its CRC-32 matched
  crc_failed,      // its data is damaged; what was unpacked was written
  cannot_create,   // no output could be made for it safely at its name
  unknown_method,  // made by a later version: passed over
  encrypted,       // passed over
};

struct ExtractOptions {
  std::string destination;         // the folder to extract below ("" = the current one); made when missing
  bool full_paths = true;          // keep the stored folders; false puts every file in the destination
  bool test_only = false;          // unpack and check only, write nothing
  std::vector<std::string> masks;  // stored names to take, MS-DOS wildcards ('*', '?'); empty = all
  std::string code_page = "437";   // MS-DOS code page of MS-DOS names, turned into UTF-8 on disk
  std::function<bool(const std::string& volume)> on_volume_needed;  // as in OpenOptions
  // Told of each file taken, with its output path ("" when testing).
  std::function<void(const Entry& entry, const std::string& path, FileOutcome outcome)> on_file;
};

struct ExtractSummary {
  long files = 0;   // files extracted or tested (folders and skipped files do not count)
  long errors = 0;  // files whose outcome was not ok
};

// Extracts (or tests) the files of the archive at `path` and its volumes.
DEZEK_API ExtractSummary extract(const std::string& path, const ExtractOptions& options = {});

}  // namespace dezek
