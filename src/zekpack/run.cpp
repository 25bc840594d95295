#include "zekpack/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "archive/format.h"
#include "archive/volume_name.h"
#include "dezek/version.h"
#include "terminal/progress.h"
#include "terminal/terminal_text.h"
#include "zekpack/entry_maker.h"
#include "zekpack/input_file.h"
#include "zekpack/names.h"
#include "zekpack/options.h"
#include "zekpack/output_set.h"
#include "zekpack/volume_writer.h"
#include "zekpack/walk.h"

namespace dezek::zekpack {
namespace {

std::string percent(uint64_t part, uint64_t whole) {
  if (whole == 0) return "    ";
  char text[16];
  std::snprintf(text, sizeof text, "%3llu%%", static_cast<unsigned long long>(part * 100 / whole));
  return text;
}

// Names and paths are shown as zek shows them: control bytes in caret
// notation, so that a name cannot move the cursor or recolour the screen.
std::string progress_line(const PlannedEntry& planned, const Entry& entry, uint64_t packed) {
  if (planned.directory) return "  folder                           " + terminal_safe(planned.name) + "\n";
  char text[64];
  std::snprintf(text, sizeof text, "  %s %10llu -> %10llu %s  ",
                entry.method == METHOD_STORED ? "stored" : "packed",
                static_cast<unsigned long long>(entry.unpacked_size), static_cast<unsigned long long>(packed),
                percent(packed, entry.unpacked_size).c_str());
  return text + terminal_safe(planned.name) + "\n";
}

struct Totals {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
};

// Memory for the packed data of the entries made and not yet written;
// beyond it, data waits in temporary files.
constexpr std::size_t WAITING_DATA_MEMORY = std::size_t{24} << 20;

MadeEntry make_entry(EntryMaker& maker, const PlannedEntry& planned) {
  return maker.make_from(planned, planned.directory ? memory_source({}) : file_source(planned.disk_path));
}

// Makes the entries of a plan on several threads, each file on its own
// (the files of a plain archive share nothing), and hands them out in plan
// order.  At most `ahead` entries are made and not yet taken, which bounds
// the memory they hold.  A failure is reported when its entry's turn comes,
// as a run on one thread would report it.
struct ParallelMaking {
  const std::vector<PlannedEntry>& plan;
  EntryPolicy policy;
  std::size_t ahead;

  struct Slot {
    std::optional<MadeEntry> made;
    std::exception_ptr failure;
    bool done = false;
  };
  std::vector<Slot> slots;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;   // the next entry a worker takes
  std::size_t taken = 0;  // entries handed out
  bool stopping = false;
  // Set when the run ends early, so that a worker gives up its file.
  std::atomic<bool> cancelled{false};
  std::vector<std::thread> workers;

  ParallelMaking(const std::vector<PlannedEntry>& p, const EntryPolicy& pol, unsigned threads)
      : plan(p), policy(pol), ahead(2 * std::size_t{threads}), slots(p.size()) {
    policy.cancelled = &cancelled;
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
  }

  // After the last entry is taken the workers are idle; before, the run
  // has failed and what they are making is given up.
  ~ParallelMaking() {
    cancelled = true;
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) worker.join();
  }

  void work() {
    EntryMaker maker(policy);
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || (next < plan.size() && next < taken + ahead); });
      if (stopping) return;
      const std::size_t i = next++;
      lock.unlock();
      Slot slot;
      try {
        slot.made = make_entry(maker, plan[i]);
      } catch (...) {
        slot.failure = std::current_exception();
      }
      slot.done = true;
      lock.lock();
      slots[i] = std::move(slot);
      changed.notify_all();
    }
  }

  MadeEntry take(std::size_t i) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return slots[i].done; });
    Slot slot = std::move(slots[i]);
    taken = i + 1;
    lock.unlock();
    changed.notify_all();
    if (slot.failure) std::rethrow_exception(slot.failure);
    return std::move(*slot.made);
  }
};

void write_archive(const Settings& settings, const std::vector<PlannedEntry>& plan, std::ostream& out,
                   ProgressLine& progress, std::atomic<uint64_t>& bytes_done, Totals& totals,
                   std::size_t& volumes, std::string& last_volume) {
  std::size_t largest_header = FILE_HEADER_FIXED_SIZE;
  for (const PlannedEntry& planned : plan) {
    largest_header = std::max(largest_header, FILE_HEADER_FIXED_SIZE + planned.name.size());
  }
  uint16_t flags = 0;
  if (settings.volume_size != 0) flags |= MAIN_FLAG_VOLUME;
  if (settings.solid) flags |= MAIN_FLAG_SOLID;

  // The layout is checked before the first file is created.
  OutputSet files(settings.archive);
  VolumeWriter writer(
      flags, settings.volume_size, largest_header,
      [&](std::size_t volume, std::span<const uint8_t> bytes) { files.write(volume, bytes); });

  // A solid archive is one stream, made in order on one thread.
  const unsigned threads = settings.solid ? 1 : std::max(1u, settings.threads);
  EntryPolicy policy;
  policy.solid = settings.solid;
  policy.store_only = settings.level == 0;
  policy.pack = options_for_level(settings.level == 0 ? 1 : settings.level);
  policy.memory_limit = WAITING_DATA_MEMORY / (2 * threads);
  policy.bytes_done = &bytes_done;

  std::optional<EntryMaker> maker;
  std::optional<ParallelMaking> parallel;
  if (threads > 1 && plan.size() > 1) {
    parallel.emplace(plan, policy, std::min<std::size_t>(threads, plan.size()));
  } else {
    maker.emplace(policy);
  }
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const PlannedEntry& planned = plan[i];
    MadeEntry made = parallel ? parallel->take(i) : make_entry(*maker, planned);
    if (!settings.quiet) {
      progress.around([&] { out << progress_line(planned, made.entry, made.data.size()) << std::flush; });
    }
    if (planned.directory) {
      ++totals.folders;
    } else {
      ++totals.files;
      totals.unpacked += made.entry.unpacked_size;
      totals.packed += made.data.size();
    }
    writer.add(std::move(made.entry), std::move(made.data));
  }
  parallel.reset();
  writer.finish();
  files.commit();
  volumes = files.names().size();
  last_volume = files.names().back();
}

}  // namespace

int run_zekpack(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Settings settings;
  try {
    settings = parse_arguments(args);
  } catch (const UsageError& e) {
    err << "zekpack: " << terminal_safe(e.what()) << "\nTry 'zekpack --help' for more information.\n";
    return EXIT_USAGE;
  }
  if (settings.help) {
    out << usage_text();
    return EXIT_DONE;
  }
  if (settings.version) {
    out << "zekpack " DEZEK_VERSION_STRING "\n";
    return EXIT_DONE;
  }

  const Warn warn = [&](const std::string& message) {
    err << "zekpack: warning: " << terminal_safe(message) << "\n";
  };
  // A file that cannot be stored is left out, and the run ends with
  // EXIT_REFUSED once the rest is written.
  bool refused = false;
  const Warn refuse = [&](const std::string& message) {
    err << "zekpack: " << terminal_safe(message) << "\n";
    refused = true;
  };
  const auto failed = [&](const std::string& message) {
    err << "zekpack: " << terminal_safe(message) << "\nzekpack: no archive written\n";
  };
  try {
    WalkOptions walk;
    walk.base_dir = settings.base_dir;
    walk.excluded = OutputSet::existing_volumes(settings.archive);
    walk.fixed_time = settings.fixed_time ? &*settings.fixed_time : nullptr;
    walk.creation_mode = process_creation_mode();
    const std::vector<PlannedEntry> plan = plan_entries(settings.inputs, walk, warn, refuse);

    Totals totals;
    std::size_t volumes = 0;
    std::string last_volume;
    uint64_t total_bytes = 0;
    for (const PlannedEntry& planned : plan) total_bytes += planned.size;
    std::atomic<uint64_t> bytes_done{0};
    {
      ProgressLine progress(err, !settings.quiet && ::isatty(STDERR_FILENO) == 1, bytes_done, total_bytes);
      if (settings.threads == 0) settings.threads = default_threads(std::thread::hardware_concurrency());
      write_archive(settings, plan, out, progress, bytes_done, totals, volumes, last_volume);
    }

    if (!settings.quiet) {
      out << terminal_safe(settings.archive) << ": " << totals.files
          << (totals.files == 1 ? " file, " : " files, ") << totals.folders
          << (totals.folders == 1 ? " folder, " : " folders, ") << totals.unpacked << " bytes packed into "
          << totals.packed << " " << percent(totals.packed, totals.unpacked);
      if (settings.volume_size != 0) out << ", " << volumes << (volumes == 1 ? " volume" : " volumes");
      out << "\n";
    }
    struct stat st {};
    if (const std::string stale = next_volume_name(last_volume);
        !stale.empty() && ::stat(stale.c_str(), &st) == 0) {
      warn(stale + " is left from an earlier archive; it is not part of this one");
    }
    return refused ? EXIT_REFUSED : EXIT_DONE;
  } catch (const InputError& e) {
    failed(e.what());
  } catch (const OutputError& e) {
    failed(e.what());
  } catch (const LayoutError& e) {
    failed(e.what());
  } catch (const std::bad_alloc&) {
    failed("not enough memory");
  }
  return EXIT_FAILED;
}

}  // namespace dezek::zekpack
