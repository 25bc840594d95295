// What reading an archive has to tell, and the one question it asks.
//
// The archive layer never prints and never reads standard input: it calls
// these, and whoever drives it (the console, the library, a test) decides
// what to show.  Every call has a default that shows nothing and, for the
// question, gives up: a caller that cannot answer never loops on it.
#pragma once

#include <string>

namespace dezek {

struct FileHeader;

class ArchiveEvents {
 public:
  virtual ~ArchiveEvents() = default;

  // The main header's check failed; the header is used as read.
  virtual void main_header_broken() {}
  // A file header's check failed (or its name overran it); it is used as
  // read.  `stored_name` is the name's bytes as stored, before any folding.
  virtual void file_header_broken(const std::string& stored_name) { (void)stored_name; }
  // The volume `name` is needed and cannot be opened (or no name follows the
  // current one).  True: try again; false: stop the run.
  virtual bool volume_needed(const std::string& name) {
    (void)name;
    return false;
  }
  // A further volume was opened and its main header read.
  virtual void volume_opened(const std::string& name) { (void)name; }
  // The file being unpacked goes on in the volume just opened.
  virtual void file_continues(const FileHeader& piece) { (void)piece; }
};

}  // namespace dezek
