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
// Each entry has its name twice: `name` as the archive stores it (folders
// separated by backslashes, MS-DOS names lower-cased, in their code page's
// bytes) and `path`, the same in UTF-8 with '/' between folders, as a
// program on this system shows it.  Every function that takes a name
// accepts '/' or '\\' between folders.
//
// dezek::list() gives every entry of an archive and its volumes from the
// headers alone, without unpacking anything; match_pattern() selects
// entries by shell wildcards.  Extraction
// writes below the destination only: it never follows a symlink or opens a
// FIFO that a stored name leads to, never writes over the archive or its
// volumes, and refuses names with a ".." component.
//
// Failures of the archive as a whole (it cannot be opened or read, it is no
// archive, a volume is missing, ...) are thrown as dezek::Error; problems of
// one file (a CRC mismatch, an unknown method, an output that cannot be
// made) are reported per file and the run goes on.
//
// Archives are read from a path (following its volumes on disk), from one
// buffer in memory, from a descriptor, or through the caller's own streams
// (see Input).
//
// Threads: every object (an Archive, the options and summaries) belongs to
// one thread at a time; different archives, and different Archive objects
// over the same archive, can be read on as many threads at once as wanted.
// Callbacks are called on the thread that made the call.  The library keeps
// no other state, apart from code pages loaded once and shared under a lock.
//
// Compatibility: before version 1.0 the C++ interface may change between
// minor versions (0.2 to 0.3), and a program built against one is rebuilt
// for the next; patch versions keep it.  The C interface, <dezek/dezek.h>,
// keeps its ABI within the soname libdezek.so.0: functions are only added,
// and its growable structs only grow at their end.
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
#include <string_view>
#include <vector>

#include "dezek/version.h"

#if defined(__GNUC__)
#define DEZEK_API __attribute__((visibility("default")))
#else
#define DEZEK_API
#endif

namespace dezek {

// The library's version, "0.2.0": DEZEK_VERSION_STRING as built.
DEZEK_API const char* version() noexcept;

// Why a call failed as a whole.
enum class ErrorCode {
  open_failed = 1,  // the archive could not be opened
  read_failed,      // reading the archive failed
  close_failed,     // closing the archive or an output file failed
  write_failed,     // writing output failed (in extract(), also a stored file's data that could not be read)
  out_of_memory,    // the decoder's memory could not be allocated
  not_an_archive,   // the file is not a Zek archive
  broken_archive,   // a block is damaged (or too short to be one), or cut short by the end of its file
  first_volume_required,  // a solid archive was opened at a later volume
  encrypted_in_solid,     // an encrypted file in a solid archive: nothing after it can be read
  volume_declined,        // the next volume was needed and on_volume_needed said stop
  unusable_code_page,     // the code page given for MS-DOS names cannot be used
  no_data,                // read() without a current entry, or of an entry whose data cannot be unpacked
  used_up,                // the Archive failed earlier and can no longer be used
};

// what() reads "not a Zek archive: backup.zek", or with the system's
// reason, "the archive cannot be opened: backup.z01: No such file or
// directory".
class DEZEK_API Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& what);
  Error(ErrorCode code, const std::string& what, std::string volume, int system_error);
  Error(ErrorCode code, const std::string& what, std::string volume, int system_error, std::int64_t offset);
  ErrorCode code() const noexcept { return code_; }
  // The archive or volume it happened in ("" when none was open yet).
  const std::string& volume() const noexcept { return volume_; }
  // The system's reason, an errno value (0 when the failure is not the
  // system's: a damaged archive, a declined volume, ...).
  int system_error() const noexcept { return system_error_; }
  // Where in that volume the damage that stopped reading is (a header that
  // failed its check, a block cut short by the end of the file, ...); -1
  // when the failure is not tied to a place.
  std::int64_t offset() const noexcept { return offset_; }

 private:
  ErrorCode code_;
  std::string volume_;
  int system_error_ = 0;
  std::int64_t offset_ = -1;
};

// An MS-DOS date and time as stored: local time, in two-second steps.
struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One file or folder of an archive.
struct Entry {
  std::string name;         // stored path, backslash-separated (MS-DOS names lower-cased)
  std::string path;         // the same in UTF-8 with '/' separators (MS-DOS names through the code page)
  std::string stored_name;  // the name's bytes exactly as stored, before any folding
  std::uint32_t size = 0;   // unpacked size
  // Packed size over all the pieces of a split file.  Reading entry by
  // entry, Archive::next() knows only the pieces met so far: the total is
  // there once the entry's data has been read to its end.
  std::uint64_t packed_size = 0;
  std::uint32_t crc32 = 0;       // CRC-32 of the unpacked data as stored (in a split file's last piece)
  std::uint32_t dos_time = 0;    // MS-DOS date and time, local time
  std::uint32_t attributes = 0;  // FAT attributes (host_os 0) or Unix mode (host_os 3)
  std::uint8_t host_os = 0;      // 0 MS-DOS, 3 Unix, others as stored
  std::uint8_t method = 0;       // '0' stored, '1'..'5' compressed
  std::uint8_t version = 0;      // unpack version needed, 15 for 1.5
  bool folder = false;     // a folder entry (MS-DOS directory attribute, or a Unix mode that says directory)
  bool encrypted = false;  // cannot be read
  bool split = false;      // goes on in the next volume (its first piece does)
  bool split_before = false;  // continues a file from a volume before (the archive was opened past its start)
  bool header_intact = true;  // false when a header's check failed; it was used as read
  // Reading tolerantly: the entry was found by searching past damage and
  // nothing in the archive bears it out (it may be a file of an archive
  // stored inside another file): a guess.
  bool uncertain = false;
  std::size_t volume = 0;   // the volume its header is in: 0 the first, 1 the next, ...
  std::int64_t offset = 0;  // where its header starts in that volume

  // The modification time as a moment (local time); nothing when the
  // stored date is no real date.
  DEZEK_API std::optional<std::time_t> modified() const;
  // The stored date and time as they are; nothing when no real date.
  DEZEK_API std::optional<DateTime> date_time() const;
  // Whether read() can give its data: version 1.5, not encrypted.
  bool readable() const { return version == 15 && !encrypted; }
};

// Damage that a reader tolerating it went past.
enum class DamageKind {
  data_before_archive,  // the archive does not start at the start of its file (a self-extractor, junk in
                        // front)
  unreadable,           // bytes in which no sound block was found, passed over
  ends_early,           // the file ends inside a block: `length` bytes are missing
  missing_volume,       // a volume of the chain is not there; reading went on with the next that is
};

struct Damage {
  DamageKind kind = DamageKind::unreadable;
  std::size_t volume = 0;   // the volume it is in (missing_volume: the one missing), 0 the first
  std::string volume_name;  // that volume's file name
  std::int64_t offset = 0;  // where it starts in that volume
  std::int64_t length = 0;  // how many bytes it covers (ends_early: how many are missing)
  // unreadable: the path (as Entry::path) of the file whose damaged header
  // began the stretch, when there was one: that file is lost.
  std::string lost_path;
};

// Reading that tolerates damage (tolerate_damage in the options below)
// trusts each block of an archive only as far as it proves itself, and
// goes on past what does not, so that every file that survived comes back:
//   - the archive is looked for anywhere in its file when it does not start
//     at the start (a self-extractor's program, junk in front);
//   - a header that fails its check is used only when a sound header (or
//     the end of the file) follows it; otherwise the next sound header is
//     searched for, and the stretch passed over is reported;
//   - a block that runs past the end of its file is reported as the file
//     ending early; the files before it are given back;
//   - a missing volume, when on_volume_needed cannot bring it, is reported
//     and reading goes on with the next volume that is there;
//   - a file whose data was cut short, or whose solid stream was broken
//     before it, is lost (FileOutcome::lost; data_ok() false).
// Each file's CRC-32 decides whether it is sound, so what a damaged header
// or a false start leads to is never taken for a sound file.  Without it,
// reading stops at the first damage: a header that fails its check, a block
// of no known type, a block cut short by the end of its file.  That throws
// ErrorCode::broken_archive, naming the volume and, in Error::offset(),
// where in it the damage is (list() sets stopped and stopped_offset).

struct OpenOptions {
  // The MS-DOS code page of MS-DOS names, for Entry::path ("437", "850",
  // any single-byte page the C library's iconv knows).
  std::string code_page = "437";
  bool tolerate_damage = false;                  // see above
  std::function<void(const Damage&)> on_damage;  // told of each damage gone past
  // Asked when the next volume of a chain is needed and cannot be opened
  // (`volume` is its file name): true to try again, false to stop with
  // ErrorCode::volume_declined.  When empty, the run stops at once.
  std::function<bool(const std::string& volume)> on_volume_needed;
};

// Where an archive's bytes come from when they are not a file on disk (a
// file inside another container, an object store, a Python file object):
// the caller's own reading.  An Archive uses its streams from the thread
// that uses the Archive, one call at a time.  Exceptions thrown here are
// taken as a failed read.
class DEZEK_API Stream {
 public:
  virtual ~Stream();
  // Reads up to `size` bytes at the current position: the count read, 0 at
  // the end, -1 when reading failed (errno may say why).
  virtual long read(void* buffer, std::size_t size) = 0;
  // Moves to `position` bytes from the start; false when it cannot.
  virtual bool seek(std::int64_t position) = 0;
  // The size in bytes, or -1 when it cannot be told (reading past damage
  // then cannot tell a block that runs past the end).
  virtual std::int64_t size() = 0;
};

// Opens the volume named `volume` of an archive read through streams: first
// the name given to Input::streams, then each volume a chain goes on in
// (next_volume_name); nullptr when it is not there.
using StreamOpener = std::function<std::unique_ptr<Stream>(const std::string& volume)>;

// Where an archive is read from.  A path, the usual way (a std::string or a
// C string converts to one), follows the archive's volumes on disk beside
// it.  Memory and a descriptor are one volume each: a chain needs streams.
class DEZEK_API Input {
 public:
  Input(std::string path);  // NOLINT(google-explicit-constructor): a path is the usual input
  Input(const char* path);  // NOLINT(google-explicit-constructor)
  // `size` bytes at `data`, not copied: they must outlive the reading.
  // `name` is what errors and events call it.
  static Input memory(const void* data, std::size_t size, std::string name = "(memory)");
  // An open descriptor of a seekable file, read from its start through a
  // duplicate: the descriptor stays the caller's, to close, but its offset
  // moves.  `name` as above; "" calls it "(descriptor N)".
  static Input descriptor(int fd, std::string name = "");
  // The caller's streams, the first volume opened as `name`.
  static Input streams(std::string name, StreamOpener open);

  // The first volume's name: its path, or the name given.
  const std::string& name() const noexcept { return name_; }
  // Whether it is a path on disk.
  bool on_disk() const noexcept { return kind_ == Kind::path; }

 private:
  friend struct InputAccess;
  enum class Kind { path, memory, descriptor, streams };
  Input() = default;
  Kind kind_ = Kind::path;
  std::string name_;
  const void* data_ = nullptr;
  std::size_t size_ = 0;
  int fd_ = -1;
  StreamOpener open_;
};

// An archive read entry by entry, following its volumes.  Not copyable;
// after an Error the object can only be destroyed.
class DEZEK_API Archive {
 public:
  explicit Archive(const Input& input, OpenOptions options = {});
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

  // Moves on to the next entry whose name is `path` ('/' or '\\' between
  // folders, as stored or as `path`), or returns nullptr after the last.
  const Entry* find(const std::string& path);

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
  exists,          // something was at its output name already and was not replaced
  lost,            // tolerating damage: its data could not all be had (see DamageKind)
};

struct ExtractOptions {
  std::string destination;  // the folder to extract below ("" = the current one); made when missing
  // A folder below the destination to extract into, named after something
  // the caller does not control (an archive's file name): unlike the
  // destination, it is made and entered like a stored folder, never
  // through a symlink, and a "." or ".." in it makes every file
  // FileOutcome::cannot_create.  "" = none.
  std::string folder;
  bool full_paths = true;          // keep the stored folders; false puts every file in the destination
  bool test_only = false;          // unpack and check only, write nothing
  std::vector<std::string> masks;  // stored names to take, MS-DOS wildcards ('*', '?'); empty = all
  // When set, decides which entries to take instead of the masks (see
  // match_pattern for shell wildcards over Entry::path).
  std::function<bool(const Entry& entry)> select;
  bool overwrite = true;  // replace what is at an output name; false refuses the entry (FileOutcome::exists)
  bool keep_damaged = true;      // keep a file whose CRC-32 failed; false removes it once unpacked
  bool tolerate_damage = false;  // see above
  std::function<void(const Damage&)> on_damage;  // told of each damage gone past
  std::string code_page = "437";  // MS-DOS code page of MS-DOS names, turned into UTF-8 on disk
  std::function<bool(const std::string& volume)> on_volume_needed;  // as in OpenOptions
  // Told of each file taken, with its output path as on disk ("" when
  // testing): MS-DOS names in UTF-8 through the code page.
  std::function<void(const Entry& entry, const std::string& path, FileOutcome outcome)> on_file;
  // Threads that unpack the files of an archive that is not solid (a solid
  // one is one stream, unpacked on the calling thread).  Whatever the
  // number, the callbacks come on the calling thread in the archive's
  // order, and the files, outcomes and failures are the same; only `select`
  // may be asked about an entry before earlier ones are told to on_file.
  // 0: one per core, up to eight; 1: everything on the calling thread, in
  // the least memory (under 4 MiB).  Each more holds up to a few MiB.
  unsigned threads = 0;
};

struct ExtractSummary {
  long files = 0;   // files extracted or tested (folders and skipped files do not count)
  long errors = 0;  // files whose outcome was not ok
  // Headers (main headers and file headers, of every volume, also of
  // entries not taken) whose check failed; each was used as read.
  long broken_headers = 0;
  bool main_header_intact = true;  // the first volume's main header passed its check
  long lost = 0;                   // files lost to damage (FileOutcome::lost), among the errors
  long damage = 0;                 // damage gone past (on_damage), data before the archive not counted
};

// Extracts (or tests) the files of the archive `input` and its volumes.
DEZEK_API ExtractSummary extract(const Input& input, const ExtractOptions& options = {});

struct ListOptions {
  std::string code_page = "437";                                    // as in OpenOptions
  std::function<bool(const std::string& volume)> on_volume_needed;  // as in OpenOptions
  bool tolerate_damage = false;                                     // as in OpenOptions
  std::function<void(const Damage&)> on_damage;                     // as in OpenOptions
};

struct Volume {
  std::string name;
  std::int64_t size = -1;  // in bytes; -1 when the system cannot tell
};

// An archive as a whole, from its headers.
struct Listing {
  std::vector<Volume> volumes;  // the first, then each further one the entries went on in
  bool solid = false;
  bool main_header_intact = true;
  std::vector<Entry> entries;  // in archive order; a split file once, its pieces joined
  // Set when the walk stopped part way (a volume missing, a read failing):
  // `entries` holds what came before.
  std::optional<ErrorCode> stopped;
  // Where in the last volume the damage it stopped at is (not tolerating
  // damage, a listing stops there); -1 when it stopped for another reason.
  std::int64_t stopped_offset = -1;
  std::vector<Damage> damage;  // tolerating damage: what was gone past, in order
};

// Lists the archive `input` and the volumes it goes on in, reading
// headers only: nothing is unpacked, not even in a solid archive.  Throws
// when nothing could be read (the archive cannot be opened, is not one, or
// the code page cannot be used).
DEZEK_API Listing list(const Input& input, const ListOptions& options = {});

struct SalvageOptions {
  bool overwrite = false;  // an existing file at the new archive's path may be replaced
  std::function<bool(const std::string& volume)> on_volume_needed;  // as in OpenOptions
  std::function<void(const Damage&)> on_damage;                     // as in OpenOptions
  // Told of each entry, kept or left out.
  std::function<void(const std::string& path, bool kept)> on_entry;
  // Told of each entry kept (after on_entry) whose header failed its
  // check: its data tested sound, but the name, date and attributes the new
  // archive gives it are what that damaged header said.
  std::function<void(const std::string& path)> on_header_carried_over;
};

enum class SalvageResult {
  written,         // the new archive is in place
  output_exists,   // something is at the new archive's path and overwrite was not given
  output_guarded,  // that path is the archive read, or one of its volumes
  output_failed,   // the new archive could not be written (nothing is left behind)
};

struct SalvageSummary {
  SalvageResult result = SalvageResult::written;
  long kept = 0;
  long left_out = 0;
  long header_carried_over = 0;  // of those kept, the ones whose header failed its check
};

// Writes a new, sound archive at `output` holding every entry of the
// archive `input` (read past its damage, as tolerate_damage does) whose
// data tests sound: each file's packed data copied as it is, its pieces
// joined, behind a header written anew.  Of a solid archive, only the sound
// front of its stream.  Throws when the archive cannot be read at all.
DEZEK_API SalvageSummary salvage(const Input& input, const std::string& output,
                                 const SalvageOptions& options = {});

// Shell wildcards over a whole path: '*' any run of characters, '/'
// included; '?' any one character; '[abc]', '[a-z]' and '[!a-z]' (or
// '[^a-z]') one of a set.  '/' and '\\' are the same separator in both
// the pattern and the path.  Bytes are compared as they are (UTF-8 passes
// through), case counts.
DEZEK_API bool match_pattern(std::string_view pattern, std::string_view path);

// The name of the volume that follows `volume` in a chain ("arc.zek" is
// followed by "arc.z00", then "arc.z01", ...), or "" when none can follow.
DEZEK_API std::string next_volume_name(std::string_view volume);

// Whether the MS-DOS code page `number` ("437", "850", ...) can be used
// for MS-DOS names here (the C library's iconv knows it as a single-byte
// page that keeps ASCII as it is).
DEZEK_API bool code_page_usable(const std::string& number);

// `path` with '\\' turned into '/': the form Entry::path and find() use.
DEZEK_API std::string slash_path(std::string_view path);

}  // namespace dezek
