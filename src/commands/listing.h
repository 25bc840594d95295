// Listing: one archive or volume file's file headers, those the masks
// select, handed one by one to the events.  Further volumes are not
// followed: each volume is listed on its own.
#pragma once

#include <string>
#include <vector>

#include "archive/archive_events.h"
#include "archive/failure.h"
#include "archive/headers.h"

namespace dezek {

struct ListRequest {
  std::string archive_name;
  std::vector<std::string> masks;  // a mask without a folder selects names in every folder
};

class ListEvents : public ArchiveEvents {
 public:
  // The archive is open and its main header read.
  virtual void listing_started(const std::string& archive_name, const MainHeader& main, bool solid) {
    (void)archive_name;
    (void)main;
    (void)solid;
  }
  virtual void entry_listed(const FileHeader& file) { (void)file; }
  // Every header has been read.
  virtual void listing_finished() {}
};

// Failure::none when the whole archive was listed.
Failure list_archive(const ListRequest& request, ListEvents& events);

}  // namespace dezek
