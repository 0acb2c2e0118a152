/*
 * Keeps the installed collision hook in one plain pointer, null until Install and never deleted
 * here.
 */
#include "vykRender/model/ModelCollisionHook.h"

namespace vyk {

namespace {

ModelCollisionHook* g_hook = nullptr;

} // namespace

ModelCollisionHook* ModelCollisionHook::Get()
{
    return g_hook;
}

void ModelCollisionHook::Install(ModelCollisionHook* hook)
{
    g_hook = hook;
}

} // namespace vyk
