#pragma once

// The headers nearly every test file includes, compiled once per test program. A test file still
// includes what it uses; this only saves parsing them again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
