// The files an archive is written to: the first volume under the archive's
// name, later ones under the names that follow from it.
//
// Each volume is written under a temporary name in the same folder and
// renamed into place only when the whole archive is done, the first volume
// last, so no run that fails or is interrupted leaves an archive that looks
// complete.  Until then the temporary files are removed on failure, and on
// SIGINT, SIGTERM and SIGHUP as well.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace dezek::zekpack {

struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class OutputSet {
 public:
  explicit OutputSet(std::string first_name);
  ~OutputSet();  // removes what is not committed
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;

  // Appends to volume `volume`, which is the current one or the next
  // (starting a new file).  Throws OutputError.
  void write(std::size_t volume, std::span<const uint8_t> bytes);

  // Closes the files and moves each to its name.  Throws OutputError,
  // having removed every file of the set.
  void commit();

  // The names of the volumes written so far, first to last.
  const std::vector<std::string>& names() const { return names_; }

  // The archive's name and those of the further volumes that exist now;
  // the walk must not archive them.
  static std::vector<std::string> existing_volumes(const std::string& first_name);

 private:
  struct Volume {
    std::string name;
    std::string temporary;
    std::FILE* file = nullptr;
  };

  void start_volume();
  void close_current();
  void discard();

  std::string first_name_;
  std::vector<std::string> names_;
  std::vector<Volume> volumes_;
  bool committed_ = false;
};

}  // namespace dezek::zekpack
