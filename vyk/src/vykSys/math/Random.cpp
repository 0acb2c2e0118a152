#include "vykSys/math/Random.h"

namespace vyk {

constinit Random GlobalRandom;

}  // namespace vyk
