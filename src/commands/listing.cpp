#include "commands/listing.h"

#include "archive/format.h"
#include "archive/walk.h"
#include "commands/selection.h"

namespace dezek {

Failure list_archive(const ListRequest& request, ListEvents& events) {
  try {
    ArchiveWalk walk;
    open_archive(walk, request.archive_name, events);
    events.listing_started(request.archive_name, walk.main_header, walk.cursor.solid);
    while (read_file_header(walk.cursor, walk.file, FILE_HEADER_TYPE, &events) > 0) {
      if (match_selection(request.masks, walk.file.name, true)) events.entry_listed(walk.file);
      pass_data(walk);
    }
    events.listing_finished();
    close_archive(walk);
  } catch (const EngineError& error) {
    return error.failure;
  }
  return Failure::none;
}

}  // namespace dezek
