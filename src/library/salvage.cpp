// dezek::salvage: the engine's salvaging, its events told as entries kept
// or left out.
#include "commands/salvage.h"

#include "library/errors.h"
#include "library/input.h"

namespace dezek {
namespace {

// Passes the engine's salvage events on to the caller's optional callbacks, turning file headers
// and damage reports into the library's own terms with one code page. A callback left unset is
// skipped, so a caller may set any of them or none.
class LibrarySalvageEvents final : public SalvageEvents {
 public:
  LibrarySalvageEvents(const SalvageOptions& options, const CodePage& page)
      : options_(options), page_(page) {}
  bool volume_needed(const std::string& name) override {
    // Without a callback the answer is false.
    return options_.on_volume_needed && options_.on_volume_needed(name);
  }
  void damage_found(const DamageReport& report) override {
    if (options_.on_damage) options_.on_damage(damage_of(report, &page_));
  }
  void file_saved(const FileHeader& file) override {
    tell(file, true);
    if (!file.broken) return;
    // Counted before the callback is tested, so the summary's number holds even when nobody
    // listens. A broken file that was saved is told twice: first as kept, then as carried over.
    ++carried_over_;
    if (options_.on_header_carried_over) options_.on_header_carried_over(entry_of(file, &page_).path);
  }
  void file_left_out(const FileHeader& file) override { tell(file, false); }
  long carried_over() const { return carried_over_; }

 private:
  void tell(const FileHeader& file, bool kept) {
    if (options_.on_entry) options_.on_entry(entry_of(file, &page_).path, kept);
  }
  // Held by reference: the options and the page must outlive this object.
  const SalvageOptions& options_;
  const CodePage& page_;
  long carried_over_ = 0;
};

}  // namespace

SalvageSummary salvage(const Input& input, const std::string& output, const SalvageOptions& options) {
  const CodePage page = code_page_or_throw("437");
  LibrarySalvageEvents events(options, page);
  SalvageRequest request;
  request.archive_name = input.name();
  request.open_file = InputAccess::opener(input);
  request.output = output;
  request.replace_existing = options.overwrite;
  const SalvageOutcome outcome = salvage_archive(request, events);
  // A failure leaves as an exception, so its counts never reach the caller. An end such as
  // output_exists with no failure set comes back as an ordinary result.
  if (outcome.failure != Failure::none) throw_failure(outcome.failure, input.name(), outcome.system_error);
  SalvageSummary summary;
  summary.kept = outcome.saved;
  summary.left_out = outcome.left_out;
  // Complete only once salvage_archive has returned, as file_saved adds to it.
  summary.header_carried_over = events.carried_over();
  switch (outcome.end) {
    case SalvageEnd::written: summary.result = SalvageResult::written; break;
    case SalvageEnd::output_exists: summary.result = SalvageResult::output_exists; break;
    case SalvageEnd::output_guarded: summary.result = SalvageResult::output_guarded; break;
    case SalvageEnd::output_failed: summary.result = SalvageResult::output_failed; break;
  }
  return summary;
}

}  // namespace dezek
