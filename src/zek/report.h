// What one archive's run has to say, gathered while it runs and printed
// whole once it is done: so that several archives worked on at once still
// print one after the other, in the order they were named.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "dezek/dezek.hpp"
#include "zek/options.h"

namespace dezek::zek {

// Exit statuses, the worst of all archives wins.
constexpr int STATUS_OK = 0;
constexpr int STATUS_PROBLEM = 1;  // a file failed, was skipped or refused, or damage was found
constexpr int STATUS_FAILED = 2;   // an archive could not be read, or the command line was wrong

struct Report {
  std::string out;  // for standard output
  std::string err;  // for standard error
  int status = STATUS_OK;

  void worse(int status_now) {
    if (status_now > status) status = status_now;
  }
  // "zek: ARCHIVE: what" on standard error.
  void error(const std::string& archive, const std::string& what, int status_now);
  // A damage gone past: a line, and status 1 (data before the archive, a
  // self-extractor's program, is only told).  `to_out` puts the line on
  // standard output, as a test's findings are.
  void damage(const std::string& archive, const Damage& damage, bool to_out);
};

// One archive's job, as each command does it.
struct Job {
  const Settings& settings;
  std::string archive;
  std::string destination;      // extract: the folder the user chose
  std::string folder;           // extract: the folder below it named after the archive, if any
  std::atomic<uint64_t>* done;  // bytes of archive dealt with, for the progress line
  unsigned threads = 1;         // test, extract: that unpack this archive's files
};

// Whether the include and exclude patterns take this entry.
bool selected(const Settings& settings, const Entry& entry);

// The volume the library last asked for, kept for the message when it is
// missing: zek cannot ask anybody for it.
struct MissingVolume {
  std::string name;
  std::function<bool(const std::string&)> callback() {
    return [this](const std::string& volume) {
      name = volume;
      return false;
    };
  }
  std::string words(ErrorCode code) const;
  // The same with the system's reason, when the system failed, or where the
  // damage that stopped the reading is.
  std::string words(const Error& error) const;
  // Why a listing stopped part way (listing.stopped is set).
  std::string words(const Listing& listing) const;
};

// The library's listing options as the settings ask for them, a missing
// volume noted in `missing`.
ListOptions listing_options(const Settings& settings, MissingVolume& missing);

Report list_archive(const Job& job);
Report unpack_archive(const Job& job);  // test and extract
Report info_archive(const Job& job);
// cat writes to standard output itself, as it unpacks.
int cat_files(const Settings& settings);
int salvage_files(const Settings& settings);

}  // namespace dezek::zek
