// dezek._dezek: the library as the Python package dezek/ uses it.
//
// Small on purpose: a Source to read from, the listing, one member read as
// a stream, and an extraction (or test) run.  The classes people use
// (ZekFile, ZekInfo, ZekExtFile, the exceptions) are Python, in
// dezek/__init__.py and dezek/_errors.py, over these.
//
// Every call into the library runs with the GIL released, so that threads
// reading different members or archives unpack at once; what calls back
// into Python (a file object's methods, a select function) takes the GIL
// for itself.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "dezek/dezek.hpp"
#include "python/entries.h"
#include "python/errors.h"
#include "python/source.h"

namespace py = pybind11;

namespace dezek::python {
namespace {

// Runs `work` (a library call) without the GIL; a dezek::Error it throws is
// raised as the package's exception.  A file object's exception left over
// from an earlier call, whose read the library went past, is dropped
// first, so that it is never taken for the cause of this one's failure.
template <typename Work>
auto unlocked(Source& source, Work work) -> decltype(work()) {
  Py_XDECREF(source.take_exception());
  try {
    const py::gil_scoped_release released;
    return work();
  } catch (const Error& error) {
    raise_error(error, &source);
  }
}

py::bytes bytes_of(const std::string& text) { return py::bytes(text); }

// dezek::list(): (entries, damage, solid, volumes, stopped, main_header_intact,
// cause, stopped_offset) with `volumes` (name, size) pairs, `stopped` an
// ErrorCode's number or None, `cause` what a file object raised when the
// listing stopped at a read it failed, or None, and `stopped_offset` where
// in the last volume the damage it stopped at is (-1: none).
py::tuple list_archive(Source& source, const std::string& code_page, bool tolerate_damage) {
  ListOptions options;
  options.code_page = code_page;
  options.tolerate_damage = tolerate_damage;
  const Listing listing = unlocked(source, [&] { return list(source.input(), options); });
  py::list entries;
  for (const Entry& entry : listing.entries) entries.append(entry_tuple(entry));
  py::list damage;
  for (const Damage& report : listing.damage) damage.append(damage_tuple(report));
  py::list volumes;
  for (const Volume& volume : listing.volumes)
    volumes.append(py::make_tuple(bytes_of(volume.name), volume.size));
  const py::object stopped =
      listing.stopped ? py::object(py::int_(static_cast<int>(*listing.stopped))) : py::object(py::none());
  const py::object cause =
      listing.stopped ? py::reinterpret_steal<py::object>(source.take_exception()) : py::object();
  return py::make_tuple(entries, damage, listing.solid, volumes, stopped, listing.main_header_intact,
                        cause ? cause : py::object(py::none()), listing.stopped_offset);
}

// A writable, contiguous buffer held for the length of a call; released
// with the GIL, which is held again by the time it goes.
class BufferView {
 public:
  explicit BufferView(const py::handle& object) {
    if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_WRITABLE) != 0) throw py::error_already_set();
  }
  ~BufferView() { PyBuffer_Release(&view_); }
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  Py_buffer& get() { return view_; }

 private:
  Py_buffer view_{};
};

// One member's data, read through an Archive moved to it.
class Member {
 public:
  // The `occurrence`th entry (0 the first) whose name is `path`; KeyError
  // when there is none.
  Member(std::shared_ptr<Source> source, const std::string& code_page, bool tolerate_damage,
         const std::string& path, int occurrence)
      : source_(std::move(source)) {
    OpenOptions options;
    options.code_page = code_page;
    options.tolerate_damage = tolerate_damage;
    const bool found = unlocked(*source_, [&] {
      archive_ = std::make_unique<Archive>(source_->input(), options);
      const Entry* entry = nullptr;
      for (int i = 0; i <= occurrence; ++i) {
        entry = archive_->find(path);
        if (entry == nullptr) return false;
      }
      entry_ = *entry;
      return true;
    });
    if (!found) {
      close();
      throw py::key_error("there is no item named '" + path + "' in the archive");
    }
    if (!entry_.readable()) {
      const std::string why = entry_.encrypted
                                  ? "it is encrypted"
                                  : "it needs unpack version " + std::to_string(entry_.version / 10) + "." +
                                        std::to_string(entry_.version % 10);
      close();
      raise_error(Error(ErrorCode::no_data, "cannot read " + entry_.path + ": " + why, source_->name(), 0),
                  nullptr);
    }
  }

  ~Member() { close(); }
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

  py::tuple entry() const { return entry_tuple(entry_); }

  // Fills `buffer` as far as the data goes (`all`), or with what one step of
  // the library gives; the count.
  std::size_t readinto(const py::handle& buffer, bool all) {
    BufferView view(buffer);
    const auto size = static_cast<std::size_t>(view.get().len);
    auto* bytes = static_cast<std::uint8_t*>(view.get().buf);
    const std::size_t got = unlocked(*source_, [&] {
      const std::lock_guard<std::mutex> held(lock_);
      std::size_t total = 0;
      while (total < size) {
        const std::size_t n = pull(bytes + total, size - total);
        total += n;
        if (n == 0 || !all) break;
      }
      return total;
    });
    check_end();
    return got;
  }

  // Up to `size` bytes (all the rest when negative), fewer only at the end.
  py::bytes read(py::ssize_t size) {
    std::string data;
    unlocked(*source_, [&] {
      const std::lock_guard<std::mutex> held(lock_);
      const std::size_t wanted = size < 0 ? SIZE_MAX : static_cast<std::size_t>(size);
      while (data.size() < wanted) {
        const std::size_t at = data.size();
        // Grown a step at a time: a size asked for is not memory to take
        // before the data is there.
        const std::size_t step = std::min<std::size_t>(wanted - at, std::size_t{1} << 18);
        data.resize(at + step);
        const std::size_t n = pull(reinterpret_cast<std::uint8_t*>(data.data()) + at, step);
        data.resize(at + n);
        if (n == 0) break;
      }
      return 0;
    });
    check_end();
    return py::bytes(data);
  }

  bool at_end() const { return ended_; }
  bool closed() const { return !archive_; }

  // Lets the archive go; reading then raises ValueError.
  void close() {
    std::unique_ptr<Archive> archive;
    {
      const py::gil_scoped_release released;
      const std::lock_guard<std::mutex> held(lock_);
      archive = std::move(archive_);
      archive.reset();
    }
  }

 private:
  // One read of the library; 0 at the end, where the CRC-32 is looked at.
  std::size_t pull(std::uint8_t* buffer, std::size_t size) {
    if (!archive_) throw closed_error();
    if (ended_ || size == 0) return 0;
    const std::size_t n = archive_->read(buffer, size);
    if (n == 0) {
      ended_ = true;
      sound_ = archive_->data_ok();
    }
    return n;
  }

  // Raises BadCRC once, in the read that reached a damaged end.
  void check_end() {
    if (!ended_ || sound_ || told_) return;
    told_ = true;
    raise_bad_data(entry_.path);
  }

  static py::value_error closed_error() { return py::value_error("I/O operation on closed file"); }

  std::shared_ptr<Source> source_;
  std::unique_ptr<Archive> archive_;
  Entry entry_;
  std::mutex lock_;  // one read at a time, whichever thread
  bool ended_ = false;
  bool sound_ = true;
  bool told_ = false;
};

// dezek::extract(): (summary, outcomes, damage), `summary` a tuple of
// ExtractSummary's fields in order, `outcomes` (entry, output path,
// FileOutcome's number) per file told.  `names` (paths as bytes) or
// `select` (called with an entry tuple) choose the entries; neither, all.
py::tuple extract_archive(Source& source, const std::string& destination, const std::string& code_page,
                          bool tolerate_damage, bool test_only, bool overwrite, bool keep_damaged,
                          bool full_paths, const py::object& names, const py::object& select,
                          unsigned threads) {
  ExtractOptions options;
  options.threads = threads;
  options.destination = destination;
  options.code_page = code_page;
  options.tolerate_damage = tolerate_damage;
  options.test_only = test_only;
  options.overwrite = overwrite;
  options.keep_damaged = keep_damaged;
  options.full_paths = full_paths;

  std::unordered_set<std::string> wanted;
  py::object select_error;  // what `select` raised: no entry is taken after it
  if (!names.is_none()) {
    for (const py::handle name : names) wanted.insert(name.cast<std::string>());
    options.select = [&wanted](const Entry& entry) { return wanted.count(entry.path) > 0; };
  } else if (!select.is_none()) {
    options.select = [&select, &select_error](const Entry& entry) {
      const py::gil_scoped_acquire gil;
      if (select_error) return false;
      try {
        const py::object verdict = select(entry_tuple(entry));
        const int taken = PyObject_IsTrue(verdict.ptr());
        if (taken < 0) throw py::error_already_set();
        return taken == 1;
      } catch (py::error_already_set& error) {
        select_error = error.value();
        if (select_error && error.trace()) PyException_SetTraceback(select_error.ptr(), error.trace().ptr());
      } catch (const std::exception& error) {
        select_error = py::reinterpret_borrow<py::object>(PyExc_RuntimeError)(error.what());
      }
      if (!select_error) select_error = py::reinterpret_borrow<py::object>(PyExc_RuntimeError)();
      return false;
    };
  }
  struct Told {
    Entry entry;
    std::string path;
    FileOutcome outcome;
  };
  std::vector<Told> told;
  options.on_file = [&told](const Entry& entry, const std::string& path, FileOutcome outcome) {
    told.push_back({entry, path, outcome});
  };
  std::vector<Damage> damage;
  options.on_damage = [&damage](const Damage& report) { damage.push_back(report); };

  const ExtractSummary summary = unlocked(source, [&] { return extract(source.input(), options); });
  if (select_error) {
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(select_error.ptr())), select_error.ptr());
    throw py::error_already_set();
  }
  py::list outcomes;
  for (const Told& file : told)
    outcomes.append(
        py::make_tuple(entry_tuple(file.entry), bytes_of(file.path), static_cast<int>(file.outcome)));
  py::list reports;
  for (const Damage& report : damage) reports.append(damage_tuple(report));
  const py::tuple totals = py::make_tuple(summary.files, summary.errors, summary.broken_headers,
                                          summary.main_header_intact, summary.lost, summary.damage);
  return py::make_tuple(totals, outcomes, reports);
}

}  // namespace
}  // namespace dezek::python

PYBIND11_MODULE(_dezek, module) {
  using namespace dezek::python;
  module.doc() = "The dezek library as the package dezek uses it; use the package, not this module.";
  module.def("version", &dezek::version, "The library's version, as \"0.2.0\".");
  module.def("code_page_usable", &dezek::code_page_usable, py::arg("number"),
             "Whether the MS-DOS code page `number` (\"437\", \"850\", ...) can be used for MS-DOS names.");
  module.def(
      "next_volume_name",
      [](const py::bytes& volume) { return py::bytes(dezek::next_volume_name(volume.cast<std::string>())); },
      py::arg("volume"), "The name of the volume that follows `volume` in a chain, or b'' when none can.");

  py::class_<Source, std::shared_ptr<Source>>(module, "_Source")
      .def(py::init([](const py::handle& object) { return std::make_shared<Source>(object.ptr()); }))
      .def_property_readonly("name", [](const Source& source) { return py::bytes(source.name()); })
      .def_property_readonly("on_disk", &Source::on_disk);

  module.def("_list", &list_archive, py::arg("source"), py::arg("code_page"), py::arg("tolerate_damage"));

  py::class_<Member>(module, "_Member")
      .def(py::init<std::shared_ptr<Source>, const std::string&, bool, const std::string&, int>(),
           py::arg("source"), py::arg("code_page"), py::arg("tolerate_damage"), py::arg("path"),
           py::arg("occurrence"))
      .def_property_readonly("entry", &Member::entry)
      .def_property_readonly("at_end", &Member::at_end)
      .def_property_readonly("closed", &Member::closed)
      .def("readinto", &Member::readinto, py::arg("buffer"), py::arg("all"))
      .def("read", &Member::read, py::arg("size"))
      .def("close", &Member::close);

  module.def("_extract", &extract_archive, py::arg("source"), py::arg("destination"), py::arg("code_page"),
             py::arg("tolerate_damage"), py::arg("test_only"), py::arg("overwrite"), py::arg("keep_damaged"),
             py::arg("full_paths"), py::arg("names"), py::arg("select"), py::arg("threads") = 0u);
}
