// Linked into every test program. A death test's child ends through the fatal error it checks, leaving
// its memory as it was: the leak checker's scan at its exit finds nothing worth knowing and took a third
// of a second per child under the address sanitizer, so it is skipped there; every other process of a
// test program is still checked at its exit.
#include <gtest/gtest.h>

extern "C" int __lsan_is_turned_off()
{
    return testing::internal::InDeathTestChild() ? 1 : 0;
}
