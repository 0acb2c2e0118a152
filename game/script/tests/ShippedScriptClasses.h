#pragma once

#include "game/script/classes/SbasecreaturescriptFactory.h"
#include "game/script/classes/SbasescriptFactory.h"
#include "game/script/classes/ScreaturescriptFactory.h"
#include "game/script/classes/SanimserverscriptFactory.h"
#include "game/script/classes/SlightscriptFactory.h"
#include "game/script/classes/SstringtableFactory.h"
#include "game/script/natives/CreatureTypes.h"
#include "game/script/natives/EffectType.h"
#include "game/script/natives/RecordTypes.h"
#include "game/script/natives/SoundTypes.h"
#include "game/script/natives/TimerType.h"
#include "game/script/natives/ValueTypes.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

// The shipped value types and script classes of this module as the game registers them, for tests that
// compile the shipped declarations without the game.
inline void RegisterShippedScriptClasses(vyk::ScriptManager& scripts)
{
    for (vyk::NativeType* type : std::initializer_list<vyk::NativeType*>{
             new NTwaypoints, new NTposition, new NTrotation, new NTcolor, new NTgridposition, new NTstringlist,
             new NTsound, new NTsoundgroup, new CreatureNativeType, new TerrainNativeType, new ActivationNativeType,
             new NTcheckpointid, new NTeffect, new NTcreaturegroup, new NTcreaturelist, new NTcreaturecontroller,
             new NTtimer})
        scripts.RegisterNativeType(type);
    scripts.RegisterFactory(new SbasescriptFactory);
    scripts.RegisterFactory(new SbasecreaturescriptFactory);
    scripts.RegisterFactory(new ScreaturescriptFactory);
    scripts.RegisterFactory(new SlightscriptFactory);
    scripts.RegisterFactory(new SanimserverscriptFactory);
    scripts.RegisterFactory(new SstringtableFactory);
}

// The text of the shipped package 'native' up to the creature scripts, then the files given.
inline std::string ShippedNativeDeclarations(std::initializer_list<const char*> more = {})
{
    std::string text = ReadGameDataFiles(VYK_GAME_DATA, {"assets/scripts/native/types.vys",
                                                         "assets/scripts/native/basescript.vys",
                                                         "assets/scripts/native/creature.vys"});
    for (const char* file : more)
        text += ReadGameDataFile(VYK_GAME_DATA, file) + "\n";
    return text;
}

// A data member of a script object as the script left it (member names are lower case).
template <typename T>
T ScriptMember(const vyk::ScriptObject& object, const char* name)
{
    uint32_t offset = 0;
    const int32_t key = vyk::ScriptManager::Instance()->Names().Find(name, uint32_t(std::strlen(name)));
    EXPECT_TRUE(key >= 0 && object.FindDataOffset(uint16_t(key), offset)) << name;
    T value{};
    if (object.Data())
        std::memcpy(&value, object.Data() + offset, sizeof value);
    return value;
}

// Writes a data member of a script object, as the script would.
template <typename T>
void SetScriptMember(vyk::ScriptObject& object, const char* name, T value)
{
    uint32_t offset = 0;
    const int32_t key = vyk::ScriptManager::Instance()->Names().Find(name, uint32_t(std::strlen(name)));
    ASSERT_TRUE(key >= 0 && object.FindDataOffset(uint16_t(key), offset) && object.Data()) << name;
    std::memcpy(object.Data() + offset, &value, sizeof value);
}

// A script manager with the shipped classes, and the shipped declarations compiled with a test's package
// over them; both go with the object.
class ShippedScriptPackages {
public:
    ShippedScriptPackages() : scripts(vyk::ScriptManager::Create()) { RegisterShippedScriptClasses(*scripts); }
    ~ShippedScriptPackages()
    {
        packages = SourcePackages();
        vyk::ScriptManager::Destroy();
    }
    ShippedScriptPackages(const ShippedScriptPackages&) = delete;
    ShippedScriptPackages& operator=(const ShippedScriptPackages&) = delete;

    // The compiler's messages, or why a text did not parse.
    std::string Load(const char* name, const char* text)
    {
        if (!packages.Add("native", ShippedNativeDeclarations()) || !packages.Add(name, text, {"native"}))
            return "does not parse: " + packages.Compile();
        return packages.Compile();
    }

    vyk::ScriptManager* scripts;
    SourcePackages packages;
};
