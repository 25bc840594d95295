// The library's failures raised as the package's exceptions.
//
// The classes live in dezek/_errors.py, which chooses the class for each
// ErrorCode; this side hands over the code, the text, the volume and the
// system's reason, and the Python exception a file object raised when
// that is why reading failed.
#pragma once

#include "dezek/dezek.hpp"

namespace dezek::python {

class Source;

// Raises `error` as dezek.Error (its subclass for the code): sets the
// Python error and throws pybind11::error_already_set.  An exception that
// `source`'s file object raised becomes its __cause__, or, when it is no
// Exception (KeyboardInterrupt, SystemExit), is raised itself.  Needs the
// GIL.
[[noreturn]] void raise_error(const Error& error, Source* source);

// Raises dezek.BadCRC for the member at `path` (UTF-8 or the stored bytes).
[[noreturn]] void raise_bad_data(const std::string& path);

}  // namespace dezek::python
