/*
 * Plays sounds that are driven by a script and made of other sounds, their layers. Reading a
 * definition only stores it; LoadData then loads the package, finds the script class and gathers
 * the layers. Each instance creates its own script object, which Start sets going and Update
 * resumes with the time passed, while changes to the instance's volume, pitch, position and the
 * like are handed down to the layers. A layer may be a scripted sound itself, so loading refuses
 * loops and limits how many instances one sound can lead to.
 */
#include "vykSound/scripted/ScriptedSound.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/scripted/SoundScript.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <bit>
#include <cstring>

namespace {

// The package every scripted sound keeps loaded while it is loaded.
constexpr const char* kSoundsPackage = "sounds";
// The script class every sound script derives from.
constexpr const char* kSoundScriptClass = "soundscript";

// The id of a name the script system knows; -1 for any other, so that a definition adds no names.
int32_t FindScriptName(const char* text, uint32_t length)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    return scripts ? scripts->Names().Find(text, length) : -1;
}

} // namespace

vyk::Sound* ScriptedSoundType::CreateSound(const vyk::Symbol& name, const vyk::KeywordTable& definition)
{
    return new ScriptedSound(name, definition);
}

ScriptedSound::ScriptedSound(const vyk::Symbol& name, const vyk::KeywordTable& definition)
    : Sound(name), m_layers(vyk::AllocKind::Sound), m_definition(definition)
{
    ReadDefinition(definition);
}

ScriptedSound::~ScriptedSound() = default;

// Forgets all that was resolved from the earlier definition. Until LoadData has run again there is
// no script class, so CreateScript returns null and new instances stay silent.
void ScriptedSound::ReadDefinition(const vyk::KeywordTable& definition)
{
    m_definition = definition;
    m_type.Release();
    m_packageKey = -1;
    m_typeKey = -1;
    m_layers.Clear();
    Sound::ReadDefinition(definition);
}

bool ScriptedSound::LoadData()
{
    // The package holds the classes of the sound scripts: loaded (or found) while the sound is.
    if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance())
        m_package = scripts->LoadPackage(scripts->Names().Intern(kSoundsPackage, uint32_t(std::strlen(kSoundsPackage))));
    m_type = FindScriptType();
    // Runs even when the class was not found, so one load reports the errors of both the script
    // and the layers.
    LoadLayers();
    // Without a script or without layers the sound could never play: it is not kept.
    return m_type && !m_layers.IsEmpty();
}

// The script is written as package/class in any case: "Sounds/Rain" is looked up as class "rain"
// in package "sounds". A text without a slash, or with two as in "a/b/c", is refused. The two keys
// stay in the members, where CreateScript uses them.
vyk::ScriptType* ScriptedSound::FindScriptType()
{
    vyk::String path;
    m_definition.GetString(vyk::Symbol::FromText("script"), path);
    path.ToLower();
    const char* text = path.CText();
    const char* slash = std::strchr(text, '/');
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    vyk::ScriptType* type = nullptr;
    if (slash && !std::strchr(slash + 1, '/') && scripts) {
        m_packageKey = FindScriptName(text, uint32_t(slash - text));
        m_typeKey = FindScriptName(slash + 1, uint32_t(path.Length() - uint32_t(slash + 1 - text)));
        // Class keys are passed on as 16 bits. Without the upper limit, key 65536 would be cut to
        // 0 and name another class.
        if (m_packageKey >= 0 && m_typeKey >= 0 && m_typeKey <= 0xFFFF)
            type = scripts->FindTypeInPackage(uint16_t(m_typeKey), m_packageKey);
    }
    if (!type) {
        DebugPrint("ERROR: Invalid or missing script in '%s.snd'\n", Name().CText());
        return nullptr;
    }
    // When the base class's name is unknown to the script system, no class can be shown to derive
    // from it, so the script is refused as well.
    const int32_t base = FindScriptName(kSoundScriptClass, uint32_t(std::strlen(kSoundScriptClass)));
    if (base < 0 || !type->IsA(uint16_t(base))) {
        DebugPrint("ERROR: Script '%s' is not derived from 'SoundScript' in '%s.snd'\n", path.CText(),
                   Name().CText());
        return nullptr;
    }
    return type;
}

void ScriptedSound::LoadLayers()
{
    m_layers.Clear();
    vyk::Array<vyk::String> names(vyk::AllocKind::Sound);
    m_definition.GetStrings(vyk::Symbol::FromText("layers"), names);
    vyk::SoundManager* manager = vyk::SoundManager::Instance();
    // Without the manager no layer loads, nor does any sound loading around this one.
    if (manager)
        manager->SoundsLoading().Add(Name());
    // A layer that fails a test is skipped with a message and the others still load, so the order
    // of the definition is kept among those that remain.
    for (const vyk::String& name : names) {
        const vyk::Symbol layerName = vyk::Symbol::FromString(name);
        // The list holds this sound and those whose loading led to it. If A has layer B and B has
        // layer A, then A is on the list while B loads, and asking the manager for it would start
        // the circle again.
        if (manager && manager->SoundsLoading().Contains(layerName)) {
            DebugPrint("ERROR: Layer '%s' plays '%s.snd' inside itself, skipping...\n", name.CText(), Name().CText());
            continue;
        }
        vyk::RefCountPtr<vyk::Sound> layer =
            manager ? manager->GetSound(layerName) : vyk::RefCountPtr<vyk::Sound>();
        if (!layer) {
            DebugPrint("ERROR: Could not load sound '%s' in '%s.snd', skipping...\n", name.CText(), Name().CText());
            continue;
        }
        // A layer loaded before may lead back here once this sound is defined anew.
        const ScriptedSound* nested = dynamic_cast<const ScriptedSound*>(layer.Get());
        // Plays follows the layer's own layers all the way down, so this also catches a loop that
        // closes several levels below.
        if (nested && nested->Plays(this)) {
            DebugPrint("ERROR: Layer '%s' plays '%s.snd' inside itself, skipping...\n", name.CText(), Name().CText());
            continue;
        }
        // InstanceCount includes the sound itself: with two plain layers it is 3, and adding a
        // scripted layer that counts 4 would make 7. The test comes before the Add, so the limit
        // holds at all times.
        if (InstanceCount() + (nested ? nested->InstanceCount() : 1) > kMaxInstances) {
            DebugPrint("ERROR: Too many layers below '%s' in '%s.snd', skipping...\n", name.CText(), Name().CText());
            continue;
        }
        m_layers.Add(layer);
    }
    // Every skip above stays inside the loop, so this is reached for each Add. Sounds loaded in
    // between take their own names off again, which leaves this sound's name last.
    if (manager)
        manager->SoundsLoading().RemoveLast();
    // Reports skipped layers too, though LoadData keeps the sound as long as one layer is left.
    if (m_layers.IsEmpty() || m_layers.Count() < names.Count())
        DebugPrint("ERROR: Invalid or missing layers in '%s.snd'\n", Name().CText());
}

// Counts the instance of this sound plus those of its layers, at every depth. A sound listed twice
// counts twice.
int32_t ScriptedSound::InstanceCount() const
{
    // The layers form no loop and stay within kMaxInstances, so the walk is short.
    int32_t count = 1;
    for (const vyk::RefCountPtr<vyk::Sound>& layer : m_layers) {
        const ScriptedSound* nested = dynamic_cast<const ScriptedSound*>(layer.Get());
        count += nested ? nested->InstanceCount() : 1;
    }
    return count;
}

// True for the sound itself and for any sound found among its layers at any depth. A nested
// scripted sound compares itself first, so it needs no separate test here.
bool ScriptedSound::Plays(const vyk::Sound* other) const
{
    if (other == this)
        return true;
    for (const vyk::RefCountPtr<vyk::Sound>& layer : m_layers) {
        const ScriptedSound* nested = dynamic_cast<const ScriptedSound*>(layer.Get());
        if (nested ? nested->Plays(other) : layer.Get() == other)
            return true;
    }
    return false;
}

vyk::SoundInst* ScriptedSound::NewInstance()
{
    return new ScriptedSoundInst(this);
}

vyk::RefCountPtr<vyk::ScriptObject> ScriptedSound::CreateScript() const
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!m_type || !scripts)
        return nullptr;
    // The cast loses nothing, because FindScriptType yields a class only for keys up to 0xFFFF.
    vyk::RefCountPtr<vyk::ScriptObject> object(scripts->CreateObject(uint16_t(m_typeKey), m_packageKey));
    // A class whose engine side is not a sound script makes objects that cannot play layers.
    return SoundScript::Of(object.Get()) ? object : nullptr;
}

// m_layers is the engine side of the object that m_script holds, so m_script must be initialized
// first. CreateScript returns only objects that have such a side, so the two pointers are either
// both set or both null.
ScriptedSoundInst::ScriptedSoundInst(ScriptedSound* sound)
    : SoundInst(false), m_sound(sound), m_script(sound->CreateScript()), m_layers(SoundScript::Of(m_script.Get()))
{
    if (!m_layers)
        return;
    m_layers->SetSound(sound);
    // The members are filled before StartObject, so the script's start already sees the values of
    // the definition.
    m_layers->FillMembersFromDefinition(*m_script);
    m_script->StartObject();
}

ScriptedSoundInst::~ScriptedSoundInst()
{
    SetUpdates(false);
}

void ScriptedSoundInst::Start()
{
    if (IsPlaying() || !m_script)
        return;
    // The state is set first, then the script is resumed with zero time passed, so it begins at
    // once instead of at the first update.
    m_script->GotoState(SoundScript::kStatePlaying);
    m_script->Resume(0);
    SetUpdates(true);
}

void ScriptedSoundInst::Stop()
{
    if (!IsPlaying())
        return;
    // m_layers needs no test of its own: IsPlaying is true only with a script, and then m_layers
    // is set too.
    for (vyk::SoundInst* layer : m_layers->Layers())
        layer->StopSoft();
    m_script->GotoState(SoundScript::kStateStopped);
    SetUpdates(false);
}

// A script that has left the playing state still counts as playing while it has a thread, so it
// can finish what it is doing.
bool ScriptedSoundInst::IsPlaying()
{
    return m_script && (m_script->CurrentState() == SoundScript::kStatePlaying || m_script->Thread());
}

void ScriptedSoundInst::Update(float dt)
{
    if (!m_script)
        return;
    // The time travels as the bit pattern of the float, 0.5 as 0x3F000000. A plain conversion to
    // an integer would turn it into 0.
    m_script->Resume(vyk::ScriptWord(std::bit_cast<uint32_t>(dt)));
    // Tested after the resume, since the script may have ended or changed its state in it. The
    // condition is the reverse of IsPlaying, so the updates stop by themselves once the sound is
    // over.
    if (m_script->CurrentState() != SoundScript::kStatePlaying && !m_script->Thread())
        SetUpdates(false);
}

vyk::LipStreamInst* ScriptedSoundInst::GetLipStream()
{
    return m_layers ? m_layers->GetLipStream() : nullptr;
}

void ScriptedSoundInst::OnChange(vyk::SoundChange kind, const vyk::SoundParams&)
{
    if (!m_layers)
        return;
    // The instance's own values go to the layers, which sit in their own sounds' groups.
    const vyk::Array<vyk::SoundInst*>& layers = m_layers->Layers();
    // Volume and pitch go through the script object as a scale and a base, while position,
    // distance and reverb are set on each layer directly.
    switch (kind) {
    case vyk::SoundChange::Volume:
        m_layers->SetVolumeScale(Volume());
        break;
    case vyk::SoundChange::Pitch:
        m_layers->SetPitchBase(Pitch());
        break;
    case vyk::SoundChange::Position:
        for (vyk::SoundInst* layer : layers)
            layer->SetPosition(Position());
        break;
    case vyk::SoundChange::MaxDistance:
        for (vyk::SoundInst* layer : layers)
            layer->SetMaxDistance(MaxDistance());
        break;
    case vyk::SoundChange::Reverb:
        for (vyk::SoundInst* layer : layers)
            layer->SetReverb(Reverb());
        break;
    // These two kinds pass nothing on to the layers.
    case vyk::SoundChange::All:
    case vyk::SoundChange::Pan:
        break;
    }
}
