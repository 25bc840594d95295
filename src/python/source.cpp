#include "python/source.h"

#include <pybind11/pybind11.h>

#include <cerrno>
#include <cstring>

namespace py = pybind11;

namespace dezek::python {

// A binary file object shared by the streams of every reader of one Source.
class FileObject {
 public:
  explicit FileObject(py::object file) : file_(std::move(file)) {}
  // The last Stream may go on any thread, with or without the GIL.
  ~FileObject() {
    py::gil_scoped_acquire gil;
    file_ = py::object();
    exception_ = py::object();
  }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;

  // Up to `size` bytes at `position`: the count, 0 at the end, -1 when the
  // file object failed (its exception kept) or broke its word.
  long read_at(std::int64_t position, void* buffer, std::size_t size) {
    const std::unique_lock<std::mutex> turn = take_turn();
    py::gil_scoped_acquire gil;
    try {
      file_.attr("seek")(position);
      const py::object got = file_.attr("read")(size);
      if (got.is_none()) throw py::value_error("the file object's read() gave None: it has no data ready");
      if (!PyObject_CheckBuffer(got.ptr()))
        throw py::type_error("the file object's read() gave " + std::string(Py_TYPE(got.ptr())->tp_name) +
                             ", not bytes");
      const py::buffer_info view = py::reinterpret_borrow<py::buffer>(got).request();
      const auto length = static_cast<std::size_t>(view.size * view.itemsize);
      if (length > size) throw py::value_error("the file object's read() gave more bytes than asked for");
      if (length > 0) std::memcpy(buffer, view.ptr, length);
      return static_cast<long>(length);
    } catch (...) {
      keep_current();
      errno = EIO;
      return -1;
    }
  }

  // The size in bytes, or -1 when the file object cannot tell.
  std::int64_t size() {
    const std::unique_lock<std::mutex> turn = take_turn();
    py::gil_scoped_acquire gil;
    try {
      py::object end = file_.attr("seek")(0, 2);
      if (!py::isinstance<py::int_>(end)) end = file_.attr("tell")();
      return end.cast<std::int64_t>();
    } catch (...) {
      // Not knowing the size only makes reading past damage less sure.
      return -1;
    }
  }

  PyObject* take_exception() { return exception_.release().ptr(); }

 private:
  // The lock is waited for without the GIL, so that a reader holding it can
  // take the GIL it needs to finish.
  std::unique_lock<std::mutex> take_turn() {
    std::unique_lock<std::mutex> turn(turn_, std::defer_lock);
    if (PyGILState_Check()) {
      py::gil_scoped_release released;
      turn.lock();
    } else {
      turn.lock();
    }
    return turn;
  }

  // Keeps the exception being handled (with the GIL held) for the caller.
  void keep_current() {
    try {
      throw;
    } catch (py::error_already_set& error) {
      error.restore();
    } catch (py::builtin_exception& error) {
      error.set_error();
    } catch (const std::exception& error) {
      PyErr_SetString(PyExc_RuntimeError, error.what());
    } catch (...) {
      PyErr_SetString(PyExc_RuntimeError, "unknown failure in a file object");
    }
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    exception_ = py::reinterpret_steal<py::object>(value);
  }

  std::mutex turn_;
  py::object file_;
  py::object exception_;  // touched only with the GIL held
};

namespace {

// One reader's stream over the shared file object, with its own position.
class FileStream final : public Stream {
 public:
  explicit FileStream(std::shared_ptr<FileObject> file) : file_(std::move(file)) {}
  long read(void* buffer, std::size_t size) override {
    const long got = file_->read_at(position_, buffer, size);
    if (got > 0) position_ += got;
    return got;
  }
  bool seek(std::int64_t position) override {
    position_ = position;
    return true;
  }
  std::int64_t size() override { return file_->size(); }

 private:
  std::shared_ptr<FileObject> file_;
  std::int64_t position_ = 0;
};

bool has_attribute(PyObject* object, const char* name) {
  const int has = PyObject_HasAttrString(object, name);
  return has == 1;
}

}  // namespace

Source::Source(PyObject* object) {
  if (PyUnicode_Check(object) || has_attribute(object, "__fspath__")) {
    const py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(object));
    if (!path) throw py::error_already_set();
    py::bytes encoded = PyBytes_Check(path.ptr())
                            ? py::reinterpret_borrow<py::bytes>(path)
                            : py::reinterpret_steal<py::bytes>(PyUnicode_EncodeFSDefault(path.ptr()));
    if (!encoded) throw py::error_already_set();
    name_ = static_cast<std::string>(encoded);
    if (name_.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
    kind_ = Kind::path;
    return;
  }
  if (PyObject_CheckBuffer(object)) {
    auto view = std::make_unique<Py_buffer>();
    if (PyObject_GetBuffer(object, view.get(), PyBUF_SIMPLE) != 0) throw py::error_already_set();
    buffer_ = std::move(view);
    name_ = "(memory)";
    kind_ = Kind::memory;
    return;
  }
  if (has_attribute(object, "read") && has_attribute(object, "seek")) {
    const py::handle file(object);
    name_ = "(file)";
    if (has_attribute(object, "name")) {
      const py::object name = file.attr("name");
      if (py::isinstance<py::str>(name)) name_ = name.cast<std::string>();
    }
    file_ = std::make_shared<FileObject>(py::reinterpret_borrow<py::object>(file));
    kind_ = Kind::file;
    return;
  }
  throw py::type_error(
      std::string("dezek.open() takes a path, a bytes-like object or a binary file object, not ") +
      Py_TYPE(object)->tp_name);
}

Source::~Source() {
  if (buffer_) {
    py::gil_scoped_acquire gil;
    PyBuffer_Release(buffer_.get());
  }
}

Input Source::input() const {
  switch (kind_) {
    case Kind::path: return Input(name_);
    case Kind::memory: return Input::memory(buffer_->buf, static_cast<std::size_t>(buffer_->len), name_);
    case Kind::file: {
      const std::shared_ptr<FileObject> file = file_;
      const std::string first = name_;
      return Input::streams(name_, [file, first](const std::string& volume) -> std::unique_ptr<Stream> {
        // One volume: a chain's later volumes are not in this file.
        if (volume != first) return nullptr;
        return std::make_unique<FileStream>(file);
      });
    }
  }
  return Input(name_);
}

PyObject* Source::take_exception() { return file_ ? file_->take_exception() : nullptr; }

}  // namespace dezek::python
