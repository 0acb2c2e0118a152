#pragma once

#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/MemoryUnit.h"
#include "vykSys/containers/Array.h"
#include "vykSys/text/WString.h"

#include <cstdint>

// A save unit with no folders that answers the status, the free bytes and the result of Format the test
// chooses, and counts the questions it is asked. Formatting with success makes it ready. It is counted:
// make it with new and hand it to the file-system manager (AddMemoryUnit), which holds it from then on.
class TestMemoryUnit final : public vyk::MemoryUnit {
public:
    TestMemoryUnit(int32_t status, uint32_t freeBytes, bool formats = false)
        : status(status), freeBytes(freeBytes), formats(formats)
    {
    }

    int32_t GetStatus() override
    {
        ++statusCalls;
        return status;
    }
    WString& GetName(WString& name) override
    {
        name = WString();
        return name;
    }
    uint32_t GetFreeSpace() override
    {
        ++freeSpaceCalls;
        return freeBytes;
    }
    bool ListFolders(vyk::Array<WString>& /*folders*/) override { return true; }
    vyk::FileSystem* OpenFolder(const WString& /*folder*/) override { return nullptr; }
    vyk::FileSystem* OpenExistingFolder(const WString& /*folder*/) override { return nullptr; }
    bool DeleteFolder(const WString& /*folder*/) override { return false; }
    bool WriteNewFolder(const WString& /*folder*/, const vyk::String& /*fileName*/, const void* /*data*/,
                        uint32_t /*size*/, vyk::String* /*failure*/) override
    {
        return false;
    }
    void RemoveUnfinishedWrites(const vyk::String& /*fileName*/) override {}
    bool Format() override
    {
        ++formatCalls;
        if (formats)
            status = kReady;
        return formats;
    }

    int32_t status;
    uint32_t freeBytes;
    bool formats;
    int32_t statusCalls = 0;
    int32_t freeSpaceCalls = 0;
    int32_t formatCalls = 0;
};
