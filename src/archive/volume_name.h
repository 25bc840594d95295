// The name of the next file in a chain of volumes.
//
// Volumes count in the last three characters after the final '.':
// ARC.ZEK, ARC.Z00 .. ARC.Z99, ARC.[00, ...; ARC.999 goes on as ARC.A00.
// The counter carries from the third character to the second, and from a
// '9' in the first character to 'A'; anything after the three characters
// stays.  An extension whose second and third characters are not both
// digits starts the count: they become "00" and the name ends there.
#pragma once

#include <string>

namespace dezek {

// The name that follows `name`, or an empty string when the rule cannot
// make one (no '.', or nothing after it), so that a caller never mistakes
// the current volume for the next.
std::string next_volume_name(const std::string& name);

}  // namespace dezek
