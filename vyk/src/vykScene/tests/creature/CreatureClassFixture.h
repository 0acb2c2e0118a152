#pragma once

#include "tests/support/TestText.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamedFileLoader.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/EtpFile.h"
#include "vykScene/template/TuneData.h"
#include "vykScene/tests/creature/CreatureFixtures.h"

#include "vykFile/tests/MemoryFiles.h"

#include <string>
#include <vector>

namespace creaturetest {

constexpr const char* kTemplates = "c:/game/data/assets/etypes/";

// An empty reel chunk's reel, registered in the animation system under the name.
class NamedReel : public vyk::AnimReel {
public:
    NamedReel(const char* name, vyk::AnimReelRegistry* owner) : AnimReel(vyk::Symbol::FromText(name), owner) { Register(); }
};

// Creature classes over templates in memory: the behaviours "walker" and "donothing", models registered
// with the model manager by name (none loaded from files), reels registered with the animation system,
// and etemplate headers under "src/etemplates/". Every class left is removed when the test ends.
class CreatureClassTest : public CreatureFixture {
protected:
    CreatureClassTest()
    {
        vyk::CreateResourceManager("c:/game/data/")->SetLoadOverrideFile(false);
        vyk::StreamedFileLoader::Create();
        vyk::EtpFile::ForgetUnknownFlagWarning();
        behaviors->Register("walker", CreateRecordingBehavior);
        behaviors->Register("donothing", CreateRecordingBehavior);
    }
    ~CreatureClassTest() override
    {
        Tick().ClearAllCreatures();
        RemoveAllCreatureFactories();
        vyk::StreamedFileLoader::Destroy();
        vyk::DestroyResourceManager();
    }

    // The template "<name>.etp", listed so that the bare name finds it. The list is read once: every
    // template is written before the first build.
    void Template(const std::string& name, const std::string& text)
    {
        list += "assets/etypes/" + name + ".etp\n";
        memory.backEnd->files[std::string(kTemplates) + "list.txt"] = list;
        memory.backEnd->files[kTemplates + name + ".etp"] = text;
    }
    // A model of the name in the registry; nothing holds it until a class takes it.
    vyk::AnimModel* Model(const char* name)
    {
        return new vyk::AnimModel(vyk::Symbol::FromText(name), models.Get(), vyk::Array<vyk::BoneData>(), nullptr,
                                  nullptr);
    }
    void Reel(const char* name) { reels.emplace_back(new NamedReel(name, animations.Get())); }
    CreatureFactory* Build(const char* name) { return FindCreatureFactory(vyk::String::FromText(name)); }

    ScopedMemoryFileSystem memory;
    vyktest::ScopedService<vyk::StreamManager> streams;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    vyktest::ScopedService<vyk::EtemplateHeader> headers;
    vyktest::ScopedService<vyk::ModelManager> models;
    vyktest::ScopedService<vyk::AnimationSystem> animations;
    vyktest::ScopedService<vyk::TuneDataLoader> tunes;
    std::vector<vyk::RefCountPtr<vyk::AnimReel>> reels;
    std::string list;
};

} // namespace creaturetest
