// The main part of a program of fuzz targets: it runs the target it is started as, fuzzers/<name> being a
// link to it. The target is chosen once, before the first input, so that an input costs one call more
// than in a program of its own.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct FuzzTarget {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv); // null when the target prepares nothing at start
};

} // namespace

#include "fuzz/FuzzTargetTable.h" // the program's own, written by fuzz/CMakeLists.txt

namespace {

int (*g_testOneInput)(const uint8_t* data, size_t size) = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* program = (*argv)[0];
    const char* slash = std::strrchr(program, '/');
    const char* name = slash ? slash + 1 : program;
    for (const FuzzTarget& target : kFuzzTargets) {
        if (std::strcmp(target.name, name) == 0) {
            g_testOneInput = target.testOneInput;
            return target.initialize ? target.initialize(argc, argv) : 0;
        }
    }
    std::fprintf(stderr, "%s: no fuzz target is named '%s'; run one through its link in fuzzers/:", program, name);
    for (const FuzzTarget& target : kFuzzTargets)
        std::fprintf(stderr, " %s", target.name);
    std::fprintf(stderr, "\n");
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return g_testOneInput(data, size);
}
