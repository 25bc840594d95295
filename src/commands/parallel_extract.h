// Extraction that unpacks the files of a plain (not solid) archive on
// several threads, with output and events exactly as on one.
//
// This thread walks the archive as ever: it reads each header, decides
// what to do with the entry, and reads a file's packed data whole into
// memory; a worker (unpack_workers.h) unpacks it there.  What the entries
// make happen (their events, the files and folders made, the outcome) is
// not done as they are read but queued, and done here in archive order as
// the workers finish, so that a run looks the same, on screen and on disk,
// as one on a single thread.  What the walk itself tells while earlier
// entries still wait is queued with them.
//
// Nothing is done ahead of its turn that could be seen: a file is made,
// written, dated and closed only when every entry before it is done, so a
// run cut short (a full disk, a failed write) leaves exactly what one
// thread would have left.  A question (a missing volume) is asked only
// once everything before it is done.  And what cannot be done from memory
// waits for all before it and is then done here, as on one thread: a solid
// archive (one stream), a file split over volumes or whose volume ends
// inside its data, a file too large for the memory allowed, an unknown
// method or an encrypted file, a read that failed, and, read tolerantly,
// a file inside whose data a header might start, since where the walk goes
// on after it depends on whether it comes out whole.
//
// Memory: at most a few megabytes of files per thread wait in memory
// (packed and unpacked), besides each worker's work area.
#pragma once

#include <memory>

#include "archive/archive_events.h"
#include "commands/extract_run.h"

namespace dezek {

class ParallelExtract {
 public:
  // `threads` in all: this one, which unpacks too while it waits for the
  // oldest file, and workers, started when the first file is handed over.
  ParallelExtract(ExtractRun& run, unsigned threads);
  ParallelExtract(const ParallelExtract&) = delete;
  ParallelExtract& operator=(const ParallelExtract&) = delete;
  ~ParallelExtract();

  // What the walk reports to (give it to open_archive): told on to the
  // run's events in turn.
  ArchiveEvents& walk_events();

  // Every entry after the main header, done; the last one done when it
  // returns, or when it throws the run's failure.
  void extract_files();

 private:
  class Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
};

}  // namespace dezek
