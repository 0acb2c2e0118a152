/*
 * One small struct after an include that, with case ignored, names this file.
 */
#include "Loop.h"
struct Foo { int32 x; };
