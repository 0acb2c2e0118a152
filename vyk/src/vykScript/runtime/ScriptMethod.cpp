#include "vykScript/runtime/ScriptMethod.h"

namespace vyk {

void ScriptMethod::LayOutFrame(ScriptMethodDecl& declaration)
{
    uint32_t offset = declaration.ReturnsValue() ? kScriptResultAddressSize : 0;
    plainFrame = true;
    for (ScriptVariable& parameter : declaration.parameters) {
        parameter.offset = AllocateScriptSlot(offset, parameter.type);
        plainFrame = plainFrame && parameter.type.IsPlain();
    }
    for (ScriptVariable& local : locals) {
        local.offset = AllocateScriptSlot(offset, local.type);
        plainFrame = plainFrame && local.type.IsPlain();
    }
    frameSize = static_cast<uint16_t>(offset);
}

} // namespace vyk
