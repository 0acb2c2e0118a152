#include "vykSys/Random.h"

namespace vyk {

constinit Random GlobalRandom;

}  // namespace vyk
