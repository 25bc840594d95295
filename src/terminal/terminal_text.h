// Text from an archive on its way to a terminal.
//
// Stored names are chosen by whoever made the archive.  Printed raw, a
// carriage return or an escape sequence in a name could erase a line, draw
// a verdict that was never given or hide everything printed after it.  So
// every byte below 0x20 and the byte 0x7F are shown in caret notation, as
// `cat -v` does (ESC becomes "^[", DEL "^?"); all other bytes pass as they
// are, so ordinary names print exactly as stored.
#pragma once

#include <string>

namespace dezek {

std::string terminal_safe(const std::string& text);

}  // namespace dezek
