#include "vykScript/runtime/ScriptMethod.h"

namespace vyk {

void ScriptMethod::LayOutFrame(ScriptMethodDecl& declaration)
{
    uint32_t offset = declaration.ReturnsValue() ? kScriptResultAddressSize : 0;
    for (ScriptVariable& parameter : declaration.parameters)
        parameter.offset = AllocateScriptSlot(offset, parameter.type);
    for (ScriptVariable& local : locals)
        local.offset = AllocateScriptSlot(offset, local.type);
    frameSize = static_cast<uint16_t>(offset);
}

} // namespace vyk
