#pragma once

#include "tests/support/LogCapture.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"

namespace vyktest {

// What creatures made in code live among in the game's tests: the symbols, the common message types, a
// captured log, a recording render device installed as the device (animated creatures get their animation
// instance through its render context), and the collision, space and creature-tick managers. A fixture
// clears the creatures it made in its own destructor, while what they use of it is still there.
class CreatureServices {
public:
    CreatureServices()
    {
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
    }
    ~CreatureServices() { vyk::RenderDevice::SetInstance(nullptr); }
    CreatureServices(const CreatureServices&) = delete;
    CreatureServices& operator=(const CreatureServices&) = delete;

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    LogCapture log;
    vyk::RecordingRenderDevice device;
    vyktest::ScopedService<vyk::CollisionManager> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
};

} // namespace vyktest
