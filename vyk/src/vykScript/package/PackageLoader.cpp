/*
 * Drives a package read from start to end in one call and gives the loaders their shared helpers
 * for making packages and name ids. Load gets a stepped context, runs it until it is done or can
 * get no further, takes the package out and deletes the context. A loader without contexts has to
 * override Load itself, since the base CreateContext answers null and Load then does the same.
 */
#include "vykScript/package/PackageLoader.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

ResourceLoaderContext* PackageLoader::CreateContext(ResourceInput&, const Symbol&)
{
    return nullptr;
}

Package* PackageLoader::Load(ResourceInput& input, const Symbol& name)
{
    ResourceLoaderContext* context = CreateContext(input, name);
    if (!context)
        return nullptr;
    int32_t result;
    int32_t waitedWith = -1;
    while ((result = context->Step()) != ResourceLoaderContext::kDone) {
        if (result != ResourceLoaderContext::kWaiting)
            continue;
        // Nothing else runs while this loop does: when everything the chunk holds is in, or nothing came
        // in since the context last waited, waiting longer cannot bring the bytes it wants.
        const int32_t available = input.GetAvailable();
        if (static_cast<uint32_t>(available) >= input.BytesLeft() || available == waitedWith)
            break;
        // The starting -1 lets the first wait pass. Waiting at 512 bytes and then at 900 goes on;
        // waiting at 900 again ends the loop with the result still kWaiting.
        waitedWith = available;
    }
    Package* package = nullptr;
    if (result == ResourceLoaderContext::kDone)
        package = static_cast<Package*>(context->GetResult());
    else
        DebugPrint("Script package '%s' (%.8s): the payload ends before the package is complete\n", name.CText(),
                   GetTypeId());
    // Deleted only after GetResult, as a context may release a package it still holds.
    delete context;
    return package;
}

Package* PackageLoader::CreatePackage(int32_t nameId)
{
    ScriptManager* manager = ScriptManager::Instance();
    if (!manager || manager->FindPackage(nameId))
        return nullptr;
    return new Package(nameId);
}

void PackageLoader::AddImport(Package* package, Package* import)
{
    package->AddImport(import);
}

void PackageLoader::AddType(Package* package, ScriptType* type)
{
    package->AddType(type);
}

// Needs the script manager to exist, unlike CreatePackage, which answers null without one.
int32_t PackageLoader::NameId(const Symbol& name)
{
    return ScriptManager::Instance()->Names().Intern(String::FromText(name.CText()));
}

} // namespace vyk
