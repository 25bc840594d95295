// Between the public Input and the engine's volume opener.
#pragma once

#include "dezek/dezek.hpp"
#include "platform/byte_source.h"

namespace dezek {

struct InputAccess {
  // What opens the input's volumes for a walk: empty for a path, which the
  // walk opens on disk itself.
  static VolumeOpener opener(const Input& input);
};

}  // namespace dezek
