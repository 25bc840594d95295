#include "zek/runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "terminal/progress.h"
#include "terminal/terminal_text.h"
#include "zek/report.h"

namespace dezek::zek {
namespace {

// The name of a file after its last '/'.
std::string base_name(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where an archive's files go when several are extracted: a folder named
// after it without its extension ("old/tools.zek" into DIR/tools).  A name
// with no extension to drop gets ".d", so that the folder is never the
// archive itself; so does one whose stem would be no name of a folder of
// its own ("", "." or "..": ".zek", "..zek", "...zek").  The folder is
// made below DIR by the library like a stored one, never through a link.
std::string folder_for(const std::string& archive) {
  const std::string base = base_name(archive);
  const std::size_t dot = base.rfind('.');
  const std::string stem = dot == std::string::npos ? base : base.substr(0, dot);
  if (dot == std::string::npos || stem.empty() || stem == "." || stem == "..") return base + ".d";
  return stem;
}

bool exists(const std::string& path) {
  struct stat found {};
  return ::stat(path.c_str(), &found) == 0;
}

int64_t size_of(const std::string& path) {
  struct stat found {};
  return ::stat(path.c_str(), &found) == 0 ? static_cast<int64_t>(found.st_size) : 0;
}

// The archive named, and the volumes of its chain that are there: what a
// run will read, for the progress line.  The count is bounded: the chain's
// names run out long before.
std::vector<std::string> chain_of(const std::string& archive) {
  std::vector<std::string> chain{archive};
  for (std::string next = next_volume_name(archive); !next.empty() && exists(next) && chain.size() < 100000;
       next = next_volume_name(next))
    chain.push_back(next);
  return chain;
}

// Archives named with a shell wildcard bring their later volumes along
// ("zek test *" meets arc.zek, arc.z00, arc.z01): those are read as part of
// the first, not as archives of their own.
// The files are compared, not their names: "./arc.z00" is "arc.z00".
std::vector<std::string> first_volumes(const std::vector<std::string>& named,
                                       const std::vector<std::vector<std::string>>& chains) {
  std::set<std::pair<dev_t, ino_t>> later;
  for (const auto& chain : chains) {
    for (std::size_t i = 1; i < chain.size(); ++i) {
      struct stat found {};
      if (::stat(chain[i].c_str(), &found) == 0) later.insert({found.st_dev, found.st_ino});
    }
  }
  std::vector<std::string> firsts;
  for (const std::string& archive : named) {
    struct stat found {};
    const bool is_later =
        ::stat(archive.c_str(), &found) == 0 && later.contains({found.st_dev, found.st_ino});
    if (named.size() == 1 || !is_later) firsts.push_back(archive);
  }
  return firsts;
}

Report run_one(const Job& job) {
  switch (job.settings.command) {
    case Command::list: return list_archive(job);
    case Command::test:
    case Command::extract: return unpack_archive(job);
    case Command::info: return info_archive(job);
    default: return {};
  }
}

}  // namespace

int run_archives(const Settings& settings) {
  // What would fail every archive the same way is said once.
  if (!code_page_usable(settings.code_page)) {
    std::cerr << "zek: code page " << terminal_safe(settings.code_page)
              << " cannot be used for MS-DOS names (try 437, 850 or 866)\n";
    return STATUS_FAILED;
  }
  struct stat target {};
  if (settings.command == Command::extract && !settings.directory.empty() &&
      ::stat(settings.directory.c_str(), &target) == 0 && !S_ISDIR(target.st_mode)) {
    std::cerr << "zek: " << terminal_safe(settings.directory) << ": not a folder\n";
    return STATUS_FAILED;
  }
  // The destination is the user's own path, made like mkdir -p; one that
  // cannot be made is said once, with the system's reason, not once per
  // file.
  if (settings.command == Command::extract && !settings.directory.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(settings.directory, failed);
    if (failed) {
      std::cerr << "zek: cannot create " << terminal_safe(settings.directory) << ": " << failed.message()
                << "\n";
      return STATUS_FAILED;
    }
  }
  std::vector<std::vector<std::string>> chains;
  for (const std::string& archive : settings.archives) chains.push_back(chain_of(archive));
  const std::vector<std::string> archives = first_volumes(settings.archives, chains);

  // The total counts each volume once: those of the archives read, not
  // again for a later volume that was named too.
  std::atomic<uint64_t> done{0};
  uint64_t total = 0;
  for (std::size_t i = 0; i < settings.archives.size(); ++i) {
    if (std::find(archives.begin(), archives.end(), settings.archives[i]) == archives.end()) continue;
    for (const std::string& volume : chains[i]) total += static_cast<uint64_t>(size_of(volume));
  }

  std::vector<Job> jobs;
  std::set<std::string> folders;
  for (const std::string& archive : archives) {
    Job job{settings, archive, settings.directory, {}, &done};
    if (settings.command == Command::extract && archives.size() > 1) {
      // Two archives of one name from different folders get folders of
      // their own too: "a", then "a-2".
      const std::string folder = folder_for(archive);
      job.folder = folder;
      for (int n = 2; !folders.insert(job.folder).second; ++n) job.folder = folder + "-" + std::to_string(n);
    }
    jobs.push_back(std::move(job));
  }

  const bool unpacks = settings.command == Command::test || settings.command == Command::extract;
  ProgressLine progress(std::cerr, unpacks && !settings.quiet && ::isatty(STDERR_FILENO) == 1, done, total);

  // -j is the threads of the whole run: as many archives at once as it
  // allows, and the threads left over share the unpacking of each one's
  // files (a single large archive takes them all).
  unsigned threads = settings.jobs != 0 ? settings.jobs : std::max(1u, std::thread::hardware_concurrency());
  const unsigned all_threads = threads;
  if (threads > jobs.size()) threads = static_cast<unsigned>(jobs.size());
  // Without -j, as the library's own default: no more than 8 for one
  // archive, each holding a few MiB.
  unsigned per_archive = std::max(1u, all_threads / std::max(1u, threads));
  if (settings.jobs == 0) per_archive = std::min(per_archive, 8u);
  for (Job& job : jobs) job.threads = per_archive;

  std::vector<std::optional<Report>> reports(jobs.size());
  std::mutex lock;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < jobs.size();) {
      Report report = run_one(jobs[i]);
      const std::lock_guard held(lock);
      reports[i] = std::move(report);
      finished.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  // With one thread the archives run here, and each is printed as soon as
  // it is done; otherwise this thread prints them in order as they come.
  int status = STATUS_OK;
  std::size_t printed = 0;
  bool any_printed = false;
  const auto print_ready = [&](std::unique_lock<std::mutex>& held) {
    while (printed < reports.size() && reports[printed]) {
      Report report = std::move(*reports[printed]);
      reports[printed].reset();
      ++printed;
      held.unlock();
      // Human tables and descriptions of several archives are set apart
      // by an empty line.
      const bool apart = !settings.json && !report.out.empty() &&
                         (settings.command == Command::list || settings.command == Command::info);
      if (apart && any_printed) report.out.insert(0, "\n");
      if (apart) any_printed = true;
      progress.around([&] {
        std::cout << report.out << std::flush;
        std::cerr << report.err << std::flush;
      });
      if (report.status > status) status = report.status;
      held.lock();
    }
  };
  if (workers.empty()) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      reports[i] = run_one(jobs[i]);
      std::unique_lock held(lock);
      print_ready(held);
    }
  } else {
    std::unique_lock held(lock);
    while (printed < reports.size()) {
      finished.wait(held, [&] { return reports[printed].has_value(); });
      print_ready(held);
    }
    held.unlock();
    for (std::thread& worker : workers) worker.join();
  }
  if (!std::cout) status = STATUS_FAILED;
  return status;
}

}  // namespace dezek::zek
