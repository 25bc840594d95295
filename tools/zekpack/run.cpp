/*
 * Turns parsed settings into a finished archive and an exit status. The arguments become a plan of
 * entries; each planned file is read whole, made into an entry, reported and handed to the volume
 * writer, whose bytes reach the output files through a callback. Files are committed only after
 * the last entry is laid out, and the summary and the check for a leftover volume follow the
 * commit. Usage, input, output, layout and memory errors become messages and a nonzero status.
 */
#include "zekpack/run.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "archive/format.h"
#include "archive/volume_name.h"
#include "zekpack/entry_maker.h"
#include "zekpack/input_file.h"
#include "zekpack/options.h"
#include "zekpack/output_set.h"
#include "zekpack/volume_writer.h"
#include "zekpack/walk.h"

#ifndef DEZEK_VERSION
#define DEZEK_VERSION "0"
#endif

namespace dezek::zekpack {
namespace {

std::string percent(uint64_t part, uint64_t whole) {
  // An empty file has no ratio; four blanks keep the column width and avoid dividing by zero.
  // Otherwise the result is rounded down: 2 of 3 bytes gives " 66%".
  if (whole == 0) return "    ";
  char text[16];
  std::snprintf(text, sizeof text, "%3llu%%", static_cast<unsigned long long>(part * 100 / whole));
  return text;
}

std::string progress_line(const PlannedEntry& planned, const builder::FileEntry& entry) {
  if (planned.directory) return "  folder                           " + planned.name + "\n";
  char text[64];
  // The name is appended outside the fixed buffer, so its length cannot cut the line short.
  std::snprintf(text, sizeof text, "  %s %10llu -> %10llu %s  ",
                entry.method == METHOD_STORED ? "stored" : "packed",
                static_cast<unsigned long long>(entry.unpacked_size),
                static_cast<unsigned long long>(entry.packed.size()),
                percent(entry.packed.size(), entry.unpacked_size).c_str());
  return text + planned.name + "\n";
}

// Byte counts cover file data only: headers are not included, and folders add nothing.
struct Totals {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
};

void write_archive(const Settings& settings, const std::vector<PlannedEntry>& plan, std::ostream& out,
                   Totals& totals, std::size_t& volumes, std::string& last_volume) {
  // Starting from the fixed size gives a valid value even for an empty plan. Each name then adds
  // its length in bytes, so the writer knows the largest file header before any entry is made.
  std::size_t largest_header = FILE_HEADER_FIXED_SIZE;
  for (const PlannedEntry& planned : plan) {
    largest_header = std::max(largest_header, FILE_HEADER_FIXED_SIZE + planned.name.size());
  }
  uint16_t flags = 0;
  if (settings.volume_size != 0) flags |= MAIN_FLAG_VOLUME;
  if (settings.solid) flags |= MAIN_FLAG_SOLID;

  // The layout is checked before the first file is created.
  OutputSet files(settings.archive);
  // The callback holds a reference to `files`, which is declared first and so outlives the writer.
  VolumeWriter writer(
      flags, settings.volume_size, largest_header,
      [&](std::size_t volume, std::span<const uint8_t> bytes) { files.write(volume, bytes); });

  EntryPolicy policy;
  policy.solid = settings.solid;
  policy.store_only = settings.level == 0;
  // Level 0 stores everything, so these options go unused then; 1 merely stands in as a level.
  policy.pack = options_for_level(settings.level == 0 ? 1 : settings.level);
  // One maker serves the whole plan, because in a solid archive its packer state carries over from
  // file to file in plan order.
  EntryMaker maker(policy);
  for (const PlannedEntry& planned : plan) {
    const std::vector<uint8_t> content =
        planned.directory ? std::vector<uint8_t>{} : read_input_file(planned.disk_path);
    builder::FileEntry entry = maker.make(planned, content);
    if (!settings.quiet) out << progress_line(planned, entry) << std::flush;
    if (planned.directory) {
      ++totals.folders;
    } else {
      ++totals.files;
      totals.unpacked += entry.unpacked_size;
      totals.packed += entry.packed.size();
    }
    // The entry is moved away here, so the progress line and totals must read it first.
    writer.add(std::move(entry));
  }
  writer.finish();
  // Any exception thrown earlier skips the commit.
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
    err << "zekpack: " << e.what() << "\n" << usage_text();
    return EXIT_USAGE;
  }
  if (settings.help) {
    out << usage_text();
    return EXIT_DONE;
  }
  if (settings.version) {
    out << "zekpack " DEZEK_VERSION "\n";
    return EXIT_DONE;
  }

  const Warn warn = [&](const std::string& message) { err << "zekpack: warning: " << message << "\n"; };
  try {
    WalkOptions walk;
    walk.base_dir = settings.base_dir;
    walk.excluded = OutputSet::existing_volumes(settings.archive);
    // Points into `settings`, which outlives the walk; null means no fixed time was given.
    walk.fixed_time = settings.fixed_time ? &*settings.fixed_time : nullptr;
    const std::vector<PlannedEntry> plan = plan_entries(settings.inputs, walk, warn);

    Totals totals;
    std::size_t volumes = 0;
    std::string last_volume;
    write_archive(settings, plan, out, totals, volumes, last_volume);

    if (!settings.quiet) {
      out << settings.archive << ": " << totals.files << (totals.files == 1 ? " file, " : " files, ")
          << totals.folders << (totals.folders == 1 ? " folder, " : " folders, ") << totals.unpacked
          << " bytes packed into " << totals.packed << " " << percent(totals.packed, totals.unpacked);
      if (settings.volume_size != 0) out << ", " << volumes << (volumes == 1 ? " volume" : " volumes");
      out << "\n";
    }
    struct stat st {};
    // Only the single name after the last volume is checked, and a match just warns: the status
    // stays EXIT_DONE.
    if (const std::string stale = next_volume_name(last_volume);
        !stale.empty() && ::stat(stale.c_str(), &st) == 0) {
      warn(stale + " is left from an earlier archive; it is not part of this one");
    }
    return EXIT_DONE;
  } catch (const InputError& e) {
    err << "zekpack: " << e.what() << "\nzekpack: no archive written\n";
  } catch (const OutputError& e) {
    err << "zekpack: " << e.what() << "\nzekpack: no archive written\n";
  } catch (const LayoutError& e) {
    err << "zekpack: " << e.what() << "\nzekpack: no archive written\n";
  } catch (const std::bad_alloc&) {
    err << "zekpack: not enough memory\nzekpack: no archive written\n";
  }
  return EXIT_FAILED;
}

}  // namespace dezek::zekpack
