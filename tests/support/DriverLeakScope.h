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
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

#include <string>
#include <vector>
#endif

// While it lives, the leak checker ignores what is allocated on this thread. The software GL driver that
// picture tests draw through keeps compiled-shader state it never frees, in a library it unloads before
// the check (so no suppression can name it); a picture test holds one of these around its device and,
// once its context exists, keeps the driver loaded (KeepDriverLoaded).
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
    // Keeps every library loaded now (the GL driver's among them, once a context exists) loaded until the
    // process ends. The driver unloads its libraries with the last context, but a thread may keep a dynamic
    // thread-local block of theirs: the leak checker scans those blocks at exit and crashes on one whose
    // library is gone.
    static void KeepDriverLoaded()
    {
#ifdef VYK_TEST_LSAN
        std::vector<std::string> names;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* out) {
                if (info->dlpi_name && info->dlpi_name[0] != '\0')
                    static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
                return 0;
            },
            &names);
        for (const std::string& name : names)
            dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
    }

    DriverLeakScope(const DriverLeakScope&) = delete;
    DriverLeakScope& operator=(const DriverLeakScope&) = delete;
};
