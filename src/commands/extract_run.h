// One extraction's state, and the steps that deal with one entry: shared by
// the run that does everything on one thread (extract.cpp) and the one that
// unpacks files on several (parallel_extract.cpp), so that both make the
// same decisions and tell the same events.
#pragma once

#include <string>

#include "archive/unpack.h"
#include "archive/walk.h"
#include "commands/extract.h"
#include "commands/output_names.h"
#include "platform/disk.h"

namespace dezek {

struct ExtractRun {
  const ExtractRequest& request;
  ExtractEvents& events;
  ExtractOutcome& outcome;
  ArchiveWalk walk;
  Unpacker unpacker;
  Disk disk;
  int output_fd = -1;      // the file being written; closed unchecked when a failure cuts the run short
  DiskEntry output_entry;  // what output_fd was made for
  SolidGuess solid_guess;  // whether the stream is solid, when a broken main header cannot say

  ExtractRun(const ExtractRequest& r, ExtractEvents& e, ExtractOutcome& o)
      : request(r), events(e), outcome(o) {}
  ExtractRun(const ExtractRun&) = delete;
  ExtractRun& operator=(const ExtractRun&) = delete;
  // A failure that cuts the run short leaves the file being written as far
  // as it got, unless damaged files are not to be kept: it is not whole.
  ~ExtractRun();
};

DiskEntry disk_entry(const FileHeader& file, const OutputName& out);

void record_problem(ExtractRun& run, Problem problem);

// Whether the request takes `file`.
bool selected(const ExtractRun& run, const FileHeader& file);

// A folder entry: made, or told as tested or skipped.
void handle_folder(ExtractRun& run, const FileHeader& file, const OutputName& out, bool skip);

// Makes run.output_fd for `file` at `out`; false, with the event told and
// the problem counted, when the file exists and is not to be replaced or
// cannot be made.  The caller has told reading_archive the volume first.
bool open_output(ExtractRun& run, const FileHeader& file, const OutputName& out);

// Once the content is written: dates and closes the output (a failed close
// fails the run), and removes it when it came out damaged and such files
// are not kept.
void close_output(ExtractRun& run, const FileHeader& file, const OutputName& out, bool ok);

// The walk's current entry (just read by next_file), dealt with whole on
// this thread: unpacked as it is read, its output written as it comes.
// `is_selected` is what selected() said of it (asked once per entry: the
// caller's selection may count).
void extract_entry(ExtractRun& run, bool is_selected);

}  // namespace dezek
