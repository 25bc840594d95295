/*
 * Writes the volumes of an archive to hidden temporary files and renames them into place at
 * commit. Data arrives through write, which keeps one volume open and closes it before starting
 * the next. Each temporary file is recorded twice: in volumes_, for discard, and in the global
 * pending_files, for the signal handler. An entry leaves pending_files once its file is renamed or
 * removed. Destroying a set that was not committed discards its files.
 */
#include "zekpack/output_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "archive/volume_name.h"
#include "zekpack/names.h"

namespace dezek::zekpack {
namespace {

constexpr int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary files that exist now, for the signal handler.  Changed only
// with those signals blocked, so the handler never sees it half changed.
std::vector<std::string> pending_files;
struct sigaction previous_actions[std::size(CLEANUP_SIGNALS)];
// Live OutputSet objects: the first installs the handlers, the last restores the previous ones.
int output_sets = 0;

// Uses only calls allowed in a signal handler. The signal is blocked while its handler runs, so
// the raised one takes effect on return, now with the default action.
extern "C" void remove_pending_files(int signal_number) {
  for (const std::string& path : pending_files) ::unlink(path.c_str());
  // End the way the signal would have ended the program.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : CLEANUP_SIGNALS) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  // Restores the saved mask rather than unblocking, so signals the caller had already blocked stay
  // blocked.
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

void forget_pending(const std::string& path) {
  const SignalsBlocked blocked;
  for (auto it = pending_files.begin(); it != pending_files.end(); ++it) {
    if (*it == path) {
      pending_files.erase(it);
      return;
    }
  }
}

// Reads errno, so call it before any cleanup that could change it.
std::string failure(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

OutputSet::OutputSet(std::string first_name) : first_name_(std::move(first_name)) {
  if (output_sets++ == 0) {
    struct sigaction action {};
    action.sa_handler = remove_pending_files;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
      sigaction(CLEANUP_SIGNALS[i], &action, &previous_actions[i]);
    }
  }
}

OutputSet::~OutputSet() {
  // Runs while the handlers are still installed, so a signal during the cleanup still removes what
  // is left.
  if (!committed_) discard();
  if (--output_sets == 0) {
    for (std::size_t i = 0; i < std::size(CLEANUP_SIGNALS); ++i) {
      sigaction(CLEANUP_SIGNALS[i], &previous_actions[i], nullptr);
    }
  }
}

void OutputSet::start_volume() {
  std::string name;
  if (volumes_.empty()) {
    name = first_name_;
  } else {
    const std::string& previous = volumes_.back().name;
    name = next_volume_name(previous);
    // The counter lives in the extension; a name it cannot count on, or
    // one that would move the volume to another folder, ends the chain.
    const std::string folder = previous.substr(0, previous.rfind('/') + 1);
    if (name.empty() || name.compare(0, folder.size(), folder) != 0 ||
        name.find('/', folder.size()) != std::string::npos) {
      throw OutputError("there is no name for volume " + std::to_string(volumes_.size() + 1) + " after " +
                        previous);
    }
  }
  const std::size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  // For "out/a.zek" this is "out/.a.zek.zekpack-XXXXXX"; mkstemp overwrites the X's in place.
  // Staying in the target's folder lets commit use a plain rename.
  std::string temporary = folder + "." + base + ".zekpack-XXXXXX";

  int fd;
  {
    // Creation and registration form one step; a signal between them would leave a file the
    // handler does not know of.
    const SignalsBlocked blocked;
    fd = ::mkstemp(temporary.data());
    if (fd >= 0) pending_files.push_back(temporary);
  }
  if (fd < 0) throw OutputError(failure("cannot create a file for", name));
  Volume volume{name, temporary, nullptr};
  // mkstemp creates the file readable by its owner alone, so the usual mode is set here. On
  // failure this branch cleans up itself, since discard sees only what is in volumes_.
  if (::fchmod(fd, static_cast<mode_t>(process_creation_mode())) != 0 ||
      (volume.file = ::fdopen(fd, "wb")) == nullptr) {
    const std::string message = failure("cannot write", name);
    ::close(fd);
    ::unlink(temporary.c_str());
    forget_pending(temporary);
    throw OutputError(message);
  }
  volumes_.push_back(std::move(volume));
  names_.push_back(name);
}

void OutputSet::write(std::size_t volume, std::span<const uint8_t> bytes) {
  // With two volumes, index 1 appends, 2 starts a third file, and 0 or 3 throws. Empty bytes still
  // start a volume.
  if (volume == volumes_.size()) {
    close_current();
    start_volume();
  } else if (volume + 1 != volumes_.size()) {
    throw OutputError("volumes written out of order");
  }
  Volume& current = volumes_.back();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), current.file) != bytes.size()) {
    throw OutputError(failure("cannot write", current.name));
  }
}

void OutputSet::close_current() {
  if (volumes_.empty() || volumes_.back().file == nullptr) return;
  Volume& current = volumes_.back();
  const int result = std::fclose(current.file);
  // Cleared before the throw, because fclose releases the stream even when it fails and discard
  // would close it again. Buffered data is flushed there, so a full disk may show up only now.
  current.file = nullptr;
  if (result != 0) throw OutputError(failure("cannot write", current.name));
}

void OutputSet::commit() {
  try {
    close_current();
  } catch (const OutputError&) {
    discard();
    throw;
  }
  // The first volume last: until it is in place no archive seems to exist.
  for (std::size_t i = volumes_.size(); i-- > 0;) {
    Volume& volume = volumes_[i];
    if (std::rename(volume.temporary.c_str(), volume.name.c_str()) != 0) {
      const std::string message = failure("cannot create", volume.name);
      // These volumes already have their final names and an empty temporary, so discard would pass
      // over them.
      for (std::size_t later = i + 1; later < volumes_.size(); ++later)
        ::unlink(volumes_[later].name.c_str());
      discard();
      throw OutputError(message);
    }
    forget_pending(volume.temporary);
    volume.temporary.clear();
  }
  committed_ = true;
}

void OutputSet::discard() {
  for (Volume& volume : volumes_) {
    if (volume.file != nullptr) std::fclose(volume.file);
    volume.file = nullptr;
    if (!volume.temporary.empty()) {
      ::unlink(volume.temporary.c_str());
      forget_pending(volume.temporary);
      volume.temporary.clear();
    }
  }
}

std::vector<std::string> OutputSet::existing_volumes(const std::string& first_name) {
  std::vector<std::string> names;
  struct stat st {};
  // Stops at the first name that does not exist, so volumes after a gap are not listed. The inner
  // loop ends a chain of names that returns to an earlier one.
  for (std::string name = first_name; !name.empty() && ::stat(name.c_str(), &st) == 0;
       name = next_volume_name(name)) {
    for (const std::string& earlier : names) {
      if (earlier == name) return names;
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace dezek::zekpack
