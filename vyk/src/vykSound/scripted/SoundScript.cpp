/*
 * Keeps the layer instances of a scripted sound and drives them as a group. SetSound comes first,
 * since BuildLayers and FillMembersFromDefinition both read the sound and do nothing without it.
 * The volume and pitch setters store their part and then push the combined value to every layer,
 * so they reach only layers already built. ReleaseLayers empties the list again, and the two wait
 * sequences report running for as long as a layer plays.
 */
#include "vykSound/scripted/SoundScript.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/scripted/ScriptedSound.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <cstring>

SoundScript* SoundScript::Of(vyk::ScriptObject* object)
{
    // A cast across to a sibling base: it succeeds only when the object's full class derives from
    // both ScriptObject and SoundScript.
    return dynamic_cast<SoundScript*>(object);
}

SoundScript::SoundScript() : m_layers(vyk::AllocKind::SoundInst) {}

SoundScript::~SoundScript()
{
    ReleaseLayers();
}

void SoundScript::SetSound(ScriptedSound* sound)
{
    m_sound = sound;
}

vyk::SoundInst* SoundScript::Layer(int64_t index) const
{
    return index >= 0 && index < m_layers.Count() ? m_layers[int32_t(index)] : nullptr;
}

vyk::LipStreamInst* SoundScript::GetLipStream() const
{
    for (vyk::SoundInst* layer : m_layers)
        if (layer->IsPlaying())
            if (vyk::LipStreamInst* stream = layer->GetLipStream())
                return stream;
    return nullptr;
}

void SoundScript::SetVolumeFactor(float factor)
{
    m_volumeFactor = factor;
    ApplyVolume();
}

void SoundScript::SetPitchOffset(float offset)
{
    m_pitchOffset = offset;
    ApplyPitch();
}

void SoundScript::SetVolumeScale(float scale)
{
    m_volumeScale = scale;
    ApplyVolume();
}

void SoundScript::SetPitchBase(float base)
{
    m_pitchBase = base;
    ApplyPitch();
}

void SoundScript::ApplyVolume() const
{
    // A scale of 0.5 and a factor of 0.8 give each layer 0.4. This replaces a volume set on a
    // single layer before.
    for (vyk::SoundInst* layer : m_layers)
        layer->SetVolume(m_volumeScale * m_volumeFactor);
}

void SoundScript::ApplyPitch() const
{
    // Pitch adds where volume multiplies: a base of 2 and an offset of -0.5 give 1.5.
    for (vyk::SoundInst* layer : m_layers)
        layer->SetPitch(m_pitchBase + m_pitchOffset);
}

void SoundScript::BuildLayers()
{
    if (!m_sound)
        return;
    // A sound that yields no instance is left out, so a layer index counts the instances made, not
    // the sounds listed.
    for (const vyk::RefCountPtr<vyk::Sound>& sound : m_sound->Layers())
        if (vyk::SoundInst* layer = sound->CreateInstance())
            m_layers.Add(layer);
    float maxDistance = 0.0f;
    if (m_sound->Definition().GetFloat(vyk::Symbol::FromText("maxdist"), maxDistance))
        for (vyk::SoundInst* layer : m_layers)
            layer->SetMaxDistance(maxDistance);
}

void SoundScript::FillMembersFromDefinition(vyk::ScriptObject& object) const
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!m_sound || !scripts || !object.Data())
        return;
    const vyk::KeywordTable& definition = m_sound->Definition();
    for (int32_t i = 0; i < definition.GetFieldCount(); ++i) {
        const vyk::Symbol& key = definition.GetField(i)->Name();
        vyk::String name = vyk::String::FromSymbol(key);
        name.ToLower();
        // Member names are known to the script system; a key that is not one names no member.
        const int32_t id = scripts->Names().Find(name.CText(), name.Length());
        uint32_t offset = 0;
        // The id must fit 16 bits, because the cast would otherwise wrap it onto another name:
        // 65537 would become 1.
        if (id < 0 || id > 0xFFFF || !object.FindDataOffset(uint16_t(id), offset))
            continue;
        // FindDataOffset tells where the member lies but not its type, so the declaration is
        // looked up from the object's own class upwards. Comparing the offset too keeps a member
        // of the same name elsewhere in the chain from being taken.
        const vyk::ScriptVariable* member = nullptr;
        for (const vyk::ScriptType* type = object.Type(); type && !member; type = type->Super())
            for (const vyk::ScriptVariable& variable : type->DataMembers())
                if (variable.name.canonical == id && variable.offset == offset)
                    member = &variable;
        if (!member)
            continue;
        uint8_t* slot = object.Data() + offset;
        float f = 0.0f;
        int32_t n = 0;
        int8_t b = 0;
        // A getter that fails leaves the member's present value; kinds other than float, int and
        // bool are passed over.
        switch (member->type.Kind()) {
        case vyk::kTypeFloat:
            if (definition.GetFloat(key, f))
                std::memcpy(slot, &f, sizeof f);
            break;
        case vyk::kTypeInt:
            if (definition.GetInt32(key, n))
                vyk::StoreScriptInt(slot, uint32_t(n));
            break;
        case vyk::kTypeBool:
            if (definition.GetInt8(key, b))
                *slot = uint8_t(b);
            break;
        default:
            break;
        }
    }
}

void SoundScript::ReleaseLayers()
{
    vyk::SoundManager* manager = vyk::SoundManager::Instance();
    for (vyk::SoundInst* layer : m_layers) {
        layer->StopSoft();
        if (manager)
            layer->HandOver();
        else
            layer->Destroy();
    }
    // With the list empty, a later call, such as the destructor's after an earlier release, hands
    // nothing over twice.
    m_layers.Clear();
}

void* SoundWaitSequence::operator new(size_t size)
{
    return vyk::Alloc(size, vyk::AllocKind::SoundInst);
}

void SoundWaitSequence::operator delete(void* block)
{
    vyk::Free(block);
}

SoundLayerSequence::SoundLayerSequence(vyk::SoundInst* layer, bool start) : m_layer(layer)
{
    if (start)
        layer->Start();
}

bool SoundLayerSequence::IsRunning()
{
    return m_layer->IsPlaying();
}

SoundMultiLayerSequence::SoundMultiLayerSequence(vyk::ScriptObject* script, bool start) : m_script(script->GetHandle())
{
    if (SoundScript* layers = start ? SoundScript::Of(script) : nullptr)
        for (vyk::SoundInst* layer : layers->Layers())
            layer->Start();
}

bool SoundMultiLayerSequence::IsRunning()
{
    // Looked up anew on each call, so an object that has gone, or has no layers left, ends the
    // wait.
    const SoundScript* script = SoundScript::Of(m_script->Get());
    if (!script)
        return false;
    for (vyk::SoundInst* layer : script->Layers())
        if (layer->IsPlaying())
            return true;
    return false;
}
