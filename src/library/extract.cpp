// dezek::extract: the engine's extraction with its events turned into
// per-file outcomes.
#include "commands/extract.h"

#include "archive/format.h"
#include "library/errors.h"
#include "library/input.h"
#include "platform/code_page.h"
#include "platform/host_path.h"

namespace dezek {
namespace {

class LibraryExtractEvents final : public ExtractEvents {
 public:
  LibraryExtractEvents(const ExtractOptions& options, const CodePage& page, std::size_t destination_size)
      : options_(options), page_(page), destination_size_(destination_size) {}

  bool selects(const FileHeader& file) const { return options_.select(entry_of(file, &page_)); }

  bool volume_needed(const std::string& name) override {
    return options_.on_volume_needed && options_.on_volume_needed(name);
  }
  void main_header_broken() override {
    ++broken_headers_;
    if (!volume_opened_) main_header_intact_ = false;
  }
  void volume_opened(const std::string&) override { volume_opened_ = true; }
  void damage_found(const DamageReport& report) override {
    if (report.kind != DamageReport::Kind::data_before_archive) ++damage_;
    if (options_.on_damage) options_.on_damage(damage_of(report, &page_));
  }
  void file_lost(const FileHeader&) override {
    if (skipping_) return;
    ++lost_;
    tell(current_, path_, FileOutcome::lost);
  }
  void file_header_broken(const std::string&) override { ++broken_headers_; }
  void unknown_method(const FileHeader& file) override { tell(file, {}, FileOutcome::unknown_method); }
  void encrypted(const FileHeader& file) override { tell(file, {}, FileOutcome::encrypted); }
  void cannot_create(const FileHeader& file, const std::string& path) override {
    tell(file, path, FileOutcome::cannot_create);
  }
  void exists(const FileHeader& file, const std::string& path) override {
    tell(file, path, FileOutcome::exists);
  }
  void file_started(const FileHeader& file, FileAction action, const std::string& path) override {
    skipping_ = action == FileAction::skipping;
    path_ = action == FileAction::extracting ? path_on_disk(file, path) : std::string();
    // Told as its first piece names it, with the totals of all pieces.
    current_ = entry_of(file, &page_);
  }
  void file_continues(const FileHeader& piece) override { add_piece(current_, piece); }
  void file_checked(const FileHeader&, bool ok) override {
    if (!skipping_) tell(current_, path_, ok ? FileOutcome::ok : FileOutcome::crc_failed);
  }

  // The engine's count of problems also takes in files a solid archive
  // unpacks only for the sake of later ones, and counts a file twice when
  // it could not be created and then unpacked damaged.  The summary counts
  // the outcomes told instead, so that it agrees with on_file.
  long errors() const { return errors_; }
  long broken_headers() const { return broken_headers_; }
  long lost() const { return lost_; }
  bool main_header_intact() const { return main_header_intact_; }
  long damage() const { return damage_; }

 private:
  void tell(const FileHeader& file, const std::string& path, FileOutcome outcome) {
    if (outcome != FileOutcome::ok) ++errors_;
    if (options_.on_file) options_.on_file(entry_of(file, &page_), path_on_disk(file, path), outcome);
  }
  void tell(const Entry& entry, const std::string& path, FileOutcome outcome) {
    if (outcome != FileOutcome::ok) ++errors_;
    if (options_.on_file) options_.on_file(entry, shown(path, nullptr), outcome);
  }

  // The engine's output path is the destination, as the caller gave it, and
  // the stored name; on disk an MS-DOS name is in UTF-8 through the code
  // page, in this system's form.
  std::string path_on_disk(const FileHeader& file, const std::string& path) const {
    return shown(path, file.host_os == HOST_OS_MSDOS ? &page_ : nullptr);
  }
  std::string shown(const std::string& path, const CodePage* page) const {
    if (path.size() < destination_size_) return host_path(path);
    const std::string stored = host_path(path.substr(destination_size_));
    return path.substr(0, destination_size_) + (page == nullptr ? stored : host_name(stored, page));
  }

  const ExtractOptions& options_;
  const CodePage& page_;
  const std::size_t destination_size_;
  Entry current_;
  bool skipping_ = false;
  std::string path_;
  long errors_ = 0;
  long broken_headers_ = 0;
  long lost_ = 0;
  long damage_ = 0;
  bool volume_opened_ = false;  // a later volume than the first
  bool main_header_intact_ = true;
};

}  // namespace

ExtractSummary extract(const Input& input, const ExtractOptions& options) {
  ExtractRequest request;
  request.archive_name = input.name();
  request.open_file = InputAccess::opener(input);
  request.test_only = options.test_only;
  request.full_paths = options.full_paths;
  request.destination = options.destination;
  // The engine takes a destination as a folder prefix.  Paths here are
  // this system's: a backslash is part of a name.
  if (!request.destination.empty() && request.destination.back() != '/') request.destination += '/';
  request.destination_trusted = request.destination.size();
  if (!options.folder.empty()) request.destination += options.folder + '/';
  request.host_paths = true;
  request.masks = options.masks;
  if (request.masks.empty()) request.masks.push_back("*.*");
  request.code_page = options.code_page;
  request.replace_existing = options.overwrite;
  request.keep_damaged = options.keep_damaged;
  request.tolerant = options.tolerate_damage;
  request.strict = !options.tolerate_damage;
  request.threads = options.threads;

  const CodePage page = code_page_or_throw(options.code_page);
  LibraryExtractEvents events(options, page, request.destination.size());
  if (options.select) request.select = [&events](const FileHeader& file) { return events.selects(file); };
  const ExtractOutcome outcome = extract_archive(request, events);
  if (outcome.failure != Failure::none)
    throw_failure(outcome.failure, outcome.archive_name, outcome.system_error, outcome.failure_offset);
  return {outcome.files, events.errors(), events.broken_headers(), events.main_header_intact(),
          events.lost(), events.damage()};
}

}  // namespace dezek
