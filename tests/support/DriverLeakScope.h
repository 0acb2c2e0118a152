#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYK_TEST_LSAN 1
#endif
#endif
#if !defined(VYK_TEST_LSAN) && defined(__SANITIZE_ADDRESS__)
#define VYK_TEST_LSAN 1
#endif
#ifdef VYK_TEST_LSAN
#include <sanitizer/lsan_interface.h>
#endif

// While it lives, the leak checker ignores what is allocated on this thread. The software GL driver that
// picture tests draw through keeps compiled-shader state it never frees, in a library it unloads before
// the check (so no suppression can name it); a picture test holds one of these around its device.
class DriverLeakScope {
public:
#ifdef VYK_TEST_LSAN
    DriverLeakScope() { __lsan_disable(); }
    ~DriverLeakScope() { __lsan_enable(); }
#else
    // Not trivial, so that a scope held as a local counts as used.
    DriverLeakScope() {}
    ~DriverLeakScope() {}
#endif
    DriverLeakScope(const DriverLeakScope&) = delete;
    DriverLeakScope& operator=(const DriverLeakScope&) = delete;
};
