#include "vykSound/core/Sound.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

namespace vyk {

Sound::Sound(const Symbol& name) : Sound(name, Symbol::FromText(SoundManager::kSfxGroup)) {}

Sound::Sound(const Symbol& name, const Symbol& group) : m_name(name), m_group(group)
{
    if (SoundManager* manager = SoundManager::Instance())
        manager->AddSound(this);
}

Sound::~Sound()
{
    if (SoundManager* manager = SoundManager::Instance())
        manager->RemoveSound(this);
}

void Sound::ReadDefinition(const KeywordTable& definition)
{
    definition.GetSymbol(Symbol::FromText("group"), m_group);
}

int32_t Sound::DataSize(int32_t) const
{
    return 0;
}

SoundInst* Sound::CreateInstance(SoundGroup* group)
{
    if (!ResolveGroup(group, m_group))
        return nullptr;
    SoundInst* instance = NewInstance();
    if (instance)
        group->AddChild(instance);
    return instance;
}

void Sound::PlayWithVolume(float volume, SoundGroup* group)
{
    SoundInst* instance = CreateInstance(group);
    if (!instance)
        return;
    instance->SetVolume(volume);
    instance->Start();
    instance->HandOver();
}

void Sound::PlayAt(const Vec3& position, float volume, SoundGroup* group)
{
    if (!ResolveGroup(group, m_group))
        return;
    SoundInst* instance = NewInstance();
    if (!instance)
        return;
    instance->SetPosition(position);
    group->AddChild(instance);
    if (volume < 1.0f)
        instance->SetVolume(volume);
    instance->Start();
    instance->HandOver();
}

bool ResolveGroup(SoundGroup*& group, const Symbol& path)
{
    if (group)
        return true;
    SoundManager* manager = SoundManager::Instance();
    if (path.IsEmpty() || !manager)
        return false;
    group = manager->GetGroup(path);
    SoundGroup* main = manager->MainGroup();
    // Each shorter prefix of the path up to a '/' names the parent of the longer one; the walk ends at
    // the first group that is in the tree already. The text is copied: new names may move the manager's.
    const String text = String::FromSymbol(path);
    SoundGroup* child = group;
    uint32_t length = text.Length();
    while (child && !child->Parent() && child != main) {
        while (length > 0 && text[length - 1] != '/')
            --length;
        // The prefix before the '/' found, without it; 0 when the child is the root of the chain.
        length = length > 0 ? length - 1 : 0;
        if (length == 0) {
            DebugPrint("ResolveGroup: the group path '%s' does not start below \"main\"; its group '%s' is put "
                       "under \"main\"\n",
                       text.CText(), child->Name().CText());
            if (main)
                main->AddChild(child);
            break;
        }
        SoundGroup* parent = manager->GetGroup(Symbol::FromString(String::Substring(text, 0, length)));
        parent->AddChild(child);
        child = parent;
    }
    return group != nullptr;
}

} // namespace vyk
