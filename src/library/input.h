// Between the public Input and the engine's volume opener.
#pragma once

#include "dezek/dezek.hpp"
#include "platform/byte_source.h"

namespace dezek {

struct InputAccess {
  // What opens the input's volumes for a walk: a path's are opened on
  // disk as they are named, in this system's form.
  static VolumeOpener opener(const Input& input);
};

}  // namespace dezek
