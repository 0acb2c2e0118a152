#pragma once

#include <cstdint>

// The processor's instruction-set extensions, 1 when present and 0 when not: set once by
// ProbeCpuFeatures (the render device's start-up) and read by the code with fast paths for them (the
// stream decoder's sample conversion, the texture decoder, skinning).
extern int32_t CpuHasISSE;
extern int32_t CpuHas3DNow;
extern int32_t CpuHasMMX;

// Asks the processor itself (its identification instruction) rather than running one instruction of
// each extension and catching the fault: a processor without 3DNow!, as every current one is, would
// otherwise raise an illegal-instruction signal. Not an x86 processor: all three are 0.
void ProbeCpuFeatures();
