// The Failure an engine call ends with, for tests of the archive layer.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "archive/failure.h"

namespace dezek {

// The failure `action` throws; Failure::none, and a test failure, when it
// throws none.
inline Failure failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const EngineError& error) {
    return error.failure;
  }
  ADD_FAILURE() << "no failure";
  return Failure::none;
}

}  // namespace dezek
