// The game's executable. For now it brings the memory system up and prints what each allocator holds.

#include "vykSys/Allocator.h"

#include <cstdio>

int main()
{
    vyk::MemorySystem::Init();
    std::printf("%-16s %6s %12s %12s\n", "allocator", "type", "alignment", "total");
    for (vyk::Allocator* a = vyk::Allocator::FirstListed(); a; a = a->NextListed())
        std::printf("%-16s %6d %12zu %12zu\n", a->Name(), a->GetType(), a->GetAlignment(), a->GetTotalSize());
    return 0;
}
