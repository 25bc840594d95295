// Where the Python module reads an archive from: the object given to
// dezek.open() made into a dezek::Input, each time one is needed.
//
//   - a path (str or os.PathLike) is read on disk and follows its volumes;
//   - a bytes-like object (bytes, bytearray, memoryview, any contiguous
//     buffer) is read in place, one volume; the buffer is held exported for
//     the Source's life, so a bytearray cannot be resized under the reader;
//   - a binary file object (read and seek) is read through its methods,
//     one volume.  Every reader of the archive (the listing, each member
//     opened, an extraction) has its own position in it: before each read
//     the file is moved there, under a lock that serializes the readers'
//     seek-and-read pairs, so threads may share one file object.
//
// The library calls the file object's methods from whatever thread reads,
// with the GIL released: each call takes the GIL for itself.  A Python
// exception raised there makes the read fail; it is kept, and the caller
// that gets the library's read_failed takes it (take_exception) to raise it
// as the cause.
#pragma once

#include <Python.h>

#include <memory>
#include <mutex>
#include <string>

#include "dezek/dezek.hpp"

namespace dezek::python {

class FileObject;

class Source {
 public:
  // Decides from the object's type; throws pybind11 type_error when it is
  // none of the three.  Called with the GIL held.
  explicit Source(PyObject* object);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // A new Input over the source; any thread, no GIL needed.
  Input input() const;
  // What errors call it: the path, "(memory)" or the file's name.
  const std::string& name() const { return name_; }
  bool on_disk() const { return kind_ == Kind::path; }

  // The Python exception (a new reference) a file object's method raised
  // during the last failed read, or nullptr; it is taken, not kept.  Needs
  // the GIL.
  PyObject* take_exception();

 private:
  enum class Kind { path, memory, file };
  Kind kind_ = Kind::path;
  std::string name_;
  std::unique_ptr<Py_buffer> buffer_;  // Kind::memory, released with the GIL
  std::shared_ptr<FileObject> file_;   // Kind::file
};

}  // namespace dezek::python
