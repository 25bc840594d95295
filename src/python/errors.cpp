/*
 * Turns a library failure into an exception object built by Python code, sets it as the current
 * Python error and unwinds the C++ frames with error_already_set.
 */
#include "python/errors.h"

#include <pybind11/pybind11.h>

#include "python/source.h"

namespace py = pybind11;

namespace dezek::python {
namespace {

py::object errors_module() { return py::module_::import("dezek._errors"); }

// Names as the file system gives them: undecodable bytes kept as
// surrogates, as os.fsdecode does.
py::object fs_text(const std::string& bytes) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(text);
}

[[noreturn]] void raise_object(const py::object& exception) {
  // Must come before the throw: error_already_set picks up the Python error that is set when it is
  // constructed.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
  throw py::error_already_set();
}

}  // namespace

void raise_error(const Error& error, Source* source) {
  // Taking over the new reference also covers null, which gives an empty object that tests false
  // below.
  const py::object cause = py::reinterpret_steal<py::object>(source ? source->take_exception() : nullptr);
  if (cause && !PyObject_IsInstance(cause.ptr(), PyExc_Exception)) raise_object(cause);
  const py::object exception = errors_module().attr("_from_library")(
      static_cast<int>(error.code()), fs_text(error.what()), fs_text(error.volume()), error.system_error());
  // PyException_SetCause steals a reference, so one is added for it; `cause` still drops its own
  // on leaving.
  if (cause) PyException_SetCause(exception.ptr(), cause.inc_ref().ptr());
  raise_object(exception);
}

void raise_bad_data(const std::string& path) {
  raise_object(errors_module().attr("_bad_data")(fs_text(path)));
}

}  // namespace dezek::python
