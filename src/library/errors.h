// Between the engine's failures and the library's errors.
#pragma once

#include "archive/failure.h"
#include "archive/headers.h"
#include "dezek/dezek.hpp"

namespace dezek {

ErrorCode error_code_of(Failure failure);

// The text an ErrorCode is thrown with (and the C interface returns).
const char* error_text(ErrorCode code);

[[noreturn]] void throw_error(ErrorCode code);

// The public view of a file header.
Entry entry_of(const FileHeader& file);

}  // namespace dezek
