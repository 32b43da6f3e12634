#pragma once

// The 16-bit truth value of the calibration screens' flags and of the
// settings pages' operations.

#include <cstdint>

using BOOL = uint16_t;
