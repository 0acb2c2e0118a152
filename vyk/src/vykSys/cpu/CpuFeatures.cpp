/*
 * Asks the processor which extensions it has through cpuid and turns one feature bit for each into
 * a 0 or 1 flag.
 */
#include "vykSys/cpu/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

int32_t CpuHasISSE = 0;
int32_t CpuHas3DNow = 0;
int32_t CpuHasMMX = 0;

namespace {

// Bits of the processor's feature words: leaf 1 EDX, and extended leaf 0x80000001 EDX.
constexpr unsigned kMmxBit = 1u << 23;
constexpr unsigned kSseBit = 1u << 25;
constexpr unsigned k3DNowBit = 1u << 31;

} // namespace

void ProbeCpuFeatures()
{
    CpuHasISSE = CpuHas3DNow = CpuHasMMX = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        CpuHasMMX = (edx & kMmxBit) != 0;
        CpuHasISSE = (edx & kSseBit) != 0;
    }
    // __get_cpuid answers 0 when the processor does not reach this leaf, and the flag then keeps
    // its 0.
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
        CpuHas3DNow = (edx & k3DNowBit) != 0;
#endif
}
