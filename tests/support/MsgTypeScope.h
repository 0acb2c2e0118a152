#pragma once

#include "vykScene/message/MsgTypeRegistry.h"

// A fresh message type registry for the life of a test: the id counter at 0, every id -1 and the common
// handler table untouched, as at program start; the registry the test leaves is dropped when it ends.
class MsgTypeScope {
public:
    MsgTypeScope() { Reset(); }
    ~MsgTypeScope() { Reset(); }
    MsgTypeScope(const MsgTypeScope&) = delete;
    MsgTypeScope& operator=(const MsgTypeScope&) = delete;

private:
    static void Reset() { vyk::MsgTypeRegistry::Process() = vyk::MsgTypeRegistry(); }
};
