// Between the engine's failures and the library's errors.
#pragma once

#include "archive/failure.h"
#include "archive/headers.h"
#include "dezek/dezek.hpp"
#include "platform/code_page.h"

namespace dezek {

ErrorCode error_code_of(Failure failure);

// The text an ErrorCode is thrown with (and the C interface returns).
const char* error_text(ErrorCode code);

[[noreturn]] void throw_error(ErrorCode code);

// The engine's failure thrown as an Error that names the volume it happened
// in, the system's reason, when there is one, and the offset in that volume
// of the damage it stopped at (-1: none).
[[noreturn]] void throw_failure(Failure failure, const std::string& volume, int system_error,
                                int64_t offset = -1);

// The public view of a file header; `page` is the code page of MS-DOS
// names for Entry::path (none: their bytes as they are).
Entry entry_of(const FileHeader& file, const CodePage* page = nullptr);

// Adds a later piece of a split file to the entry of its first.
void add_piece(Entry& entry, const FileHeader& piece);

// The public form of the engine's damage report; `page` as in entry_of.
Damage damage_of(const DamageReport& report, const CodePage* page = nullptr);

// The code page numbered `number`, or ErrorCode::unusable_code_page thrown.
CodePage code_page_or_throw(const std::string& number);

}  // namespace dezek
