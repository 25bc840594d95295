// MS-DOS names on a UTF-8 file system.
//
// An archive made on MS-DOS (host_os 0) stores its names in the machine's
// code page: 0x82 is "é" in code page 437 and "é" in 850 too, but "В" in
// 866.  Written to disk as they stand, such bytes make names that are not
// valid UTF-8 and that shells and file managers show as garbage.  So where a
// name is handed to the file system, each byte from 0x80 up becomes the
// UTF-8 of its character in the chosen code page; the bytes below 0x80 (the
// separators among them) stay as they are.  Printed messages keep the stored
// bytes.
//
// The tables come from the C library's iconv, once per run: 128
// conversions of one byte each.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dezek {

constexpr const char* DEFAULT_CODE_PAGE = "437";

struct CodePage {
  std::array<std::string, 128> high;  // the UTF-8 of bytes 0x80..0xFF
};

// The single-byte MS-DOS code page with this number ("437", "850", ...),
// or nothing when the name is not a number, the C library cannot convert
// it, or it is not a single-byte page that keeps ASCII as it is.  A byte the
// page leaves undefined becomes U+FFFD.
std::optional<CodePage> load_code_page(const std::string& number);

// `name` with every byte from 0x80 up replaced by its UTF-8 in `page`;
// without a page, `name` as it is.
std::string host_name(const std::string& name, const CodePage* page);

// The length host_name would give, without building it.
std::size_t host_name_length(std::string_view name, const CodePage* page);

}  // namespace dezek
