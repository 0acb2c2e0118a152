/*
 * Implements the script object of a scripted sound together with the native functions its script
 * class calls. BindNatives ties the class's native declarations to kNatives by order, and
 * CreateInstance makes the object. After SetSound, StartObject builds the layer instances from the
 * sound, and StopObject or the destructor lets them go. Natives that take a layer index look the
 * layer up in the receiving object and act on it at once; the latent ones return a sequence that
 * runs while layers play.
 */
#include "vykSound/scripted/Ssoundscript.h"

#include "vykFile/tables/KeywordTable.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/scripted/ScriptedSound.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <bit>
#include <cstring>

namespace {

constexpr const char* kClassName = "soundscript";

Ssoundscript* ScriptOf(void* receiver)
{
    // The receiver must point at a ScriptObject, since the static cast does not check; the dynamic
    // cast then gives null for an object of another class.
    return dynamic_cast<Ssoundscript*>(static_cast<vyk::ScriptObject*>(receiver));
}

int32_t IntArgument(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    // A missing argument becomes -1, which Layer and SetMusicRegister both refuse. Only the low 32
    // bits of the word count, so 0xFFFFFFFF also reads as -1.
    return index < count ? int32_t(uint32_t(arguments[index])) : -1;
}

float FloatArgument(int32_t count, const vyk::ScriptWord* arguments, int32_t index)
{
    return index < count ? std::bit_cast<float>(uint32_t(arguments[index])) : 0.0f;
}

// The layer named by the first argument, or null.
vyk::SoundInst* LayerArgument(void* receiver, int32_t count, const vyk::ScriptWord* arguments)
{
    Ssoundscript* script = ScriptOf(receiver);
    return script ? script->Layer(IntArgument(count, arguments, 0)) : nullptr;
}

// The caller's result address is the slot the answer goes to, sized by the declared type: an int takes
// 4 bytes and a bool one, so a wider store would overwrite the slots after it.
void AnswerInt(void* result, uint32_t value)
{
    if (result)
        vyk::StoreScriptInt(result, value);
}
void AnswerBool(void* result, bool value)
{
    if (result)
        *static_cast<uint8_t*>(result) = value ? 1 : 0;
}

vyk::ScriptWord LayerCount(void* receiver, int32_t, const vyk::ScriptWord*, void* result)
{
    Ssoundscript* script = ScriptOf(receiver);
    AnswerInt(result, uint32_t(script ? script->Layers().Count() : 0));
    return 0;
}

vyk::ScriptWord IsStopped(void* receiver, int32_t, const vyk::ScriptWord*, void* result)
{
    Ssoundscript* script = ScriptOf(receiver);
    AnswerBool(result, script && script->CurrentState() == Ssoundscript::kStateStopped);
    return 0;
}

vyk::ScriptWord IsLayerPlaying(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void* result)
{
    vyk::SoundInst* layer = LayerArgument(receiver, count, arguments);
    AnswerBool(result, layer && layer->IsPlaying());
    return 0;
}

vyk::Sequence* WaitForAllLayers(void* receiver, vyk::ScriptObject*, int32_t, const vyk::ScriptWord*)
{
    Ssoundscript* script = ScriptOf(receiver);
    // Passing false only waits: if the layers are silent already, the first check ends the wait.
    return script ? new SoundMultiLayerSequence(script, false) : nullptr;
}

vyk::Sequence* WaitForLayer(void* receiver, vyk::ScriptObject*, int32_t count, const vyk::ScriptWord* arguments)
{
    vyk::SoundInst* layer = LayerArgument(receiver, count, arguments);
    return layer ? new SoundLayerSequence(layer, false) : nullptr;
}

vyk::Sequence* PlayLayerAndWait(void* receiver, vyk::ScriptObject*, int32_t count, const vyk::ScriptWord* arguments)
{
    vyk::SoundInst* layer = LayerArgument(receiver, count, arguments);
    return layer ? new SoundLayerSequence(layer, true) : nullptr;
}

vyk::ScriptWord PlayLayer(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    if (vyk::SoundInst* layer = LayerArgument(receiver, count, arguments))
        layer->Start();
    return 0;
}

vyk::ScriptWord StopLayer(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    if (vyk::SoundInst* layer = LayerArgument(receiver, count, arguments))
        layer->StopSoft();
    return 0;
}

vyk::ScriptWord ApplyVolume(void* receiver, int32_t, const vyk::ScriptWord*, void*)
{
    // Gives every layer the same volume, so a value that SetLayerVolume gave one layer is lost.
    if (Ssoundscript* script = ScriptOf(receiver))
        for (vyk::SoundInst* layer : script->Layers())
            layer->SetVolume(script->InstanceVolume());
    return 0;
}

vyk::ScriptWord ApplyPitch(void* receiver, int32_t, const vyk::ScriptWord*, void*)
{
    // Replaces the pitches set by SetLayerPitch in the same way.
    if (Ssoundscript* script = ScriptOf(receiver))
        for (vyk::SoundInst* layer : script->Layers())
            layer->SetPitch(script->InstancePitch());
    return 0;
}

vyk::ScriptWord SetLayerPitch(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    // A layer is found only through a script, so ScriptOf cannot give null in the body. The
    // argument is an offset: 1.5 with an instance pitch of 2 sets 3.5, and a missing one sets the
    // instance pitch itself.
    if (vyk::SoundInst* layer = LayerArgument(receiver, count, arguments))
        layer->SetPitch(FloatArgument(count, arguments, 1) + ScriptOf(receiver)->InstancePitch());
    return 0;
}

vyk::ScriptWord SetLayerVolume(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    // The argument is a factor: 0.5 with an instance volume of 0.8 sets 0.4. A missing one reads
    // as 0 and sets the volume to 0.
    if (vyk::SoundInst* layer = LayerArgument(receiver, count, arguments))
        layer->SetVolume(FloatArgument(count, arguments, 1) * ScriptOf(receiver)->InstanceVolume());
    return 0;
}

vyk::ScriptWord SetMusicRegister(void*, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    const int32_t index = IntArgument(count, arguments, 0);
    const int32_t value = IntArgument(count, arguments, 1);
    vyk::SoundManager* manager = vyk::SoundManager::Instance();
    // Both numbers must lie in 0 to 255. The check comes before the cast to uint8_t, which would
    // turn 256 into 0, and it also drops calls with a missing argument.
    if (manager && index >= 0 && index <= 255 && value >= 0 && value <= 255)
        manager->SetMusicRegister(index, uint8_t(value));
    return 0;
}

// The natives by their index among the class's native declarations; a sequence for the latent ones.
struct NativeEntry {
    // Exactly one of the two pointers is set in each row; BindNatives takes a set sequence as the
    // mark of a latent native.
    vyk::ScriptNativeFunction function;
    vyk::ScriptNativeSequence sequence;
};

// The row order is the contract with the script class: the nth native declaration gets the nth
// row, whatever its name. A native added or moved there needs its row in the same place here.
const NativeEntry kNatives[SsoundscriptFactory::kNativeCount] = {
    {&LayerCount, nullptr},      {&IsStopped, nullptr},     {&IsLayerPlaying, nullptr},
    {nullptr, &WaitForAllLayers}, {nullptr, &WaitForLayer},  {nullptr, &PlayLayerAndWait},
    {&PlayLayer, nullptr},       {&StopLayer, nullptr},     {&ApplyVolume, nullptr},
    {&ApplyPitch, nullptr},      {&SetLayerPitch, nullptr}, {&SetLayerVolume, nullptr},
    {&SetMusicRegister, nullptr},
};

} // namespace

Ssoundscript::Ssoundscript(vyk::ScriptType* type) : ScriptObject(type), m_layers(vyk::AllocKind::SoundInst) {}

Ssoundscript::~Ssoundscript()
{
    // Covers an object dropped without StopObject; after one the list is empty and nothing
    // happens.
    ReleaseLayers();
}

void Ssoundscript::StartObject()
{
    if (m_sound) {
        for (const vyk::RefCountPtr<vyk::Sound>& sound : m_sound->Layers())
            if (vyk::SoundInst* layer = sound->CreateInstance())
                m_layers.Add(layer);
        float maxDistance = 0.0f;
        if (m_sound->Definition().GetFloat(vyk::Symbol::FromText("maxdist"), maxDistance))
            for (vyk::SoundInst* layer : m_layers)
                layer->SetMaxDistance(maxDistance);
    }
    // Runs last, so that whatever the base class starts finds the layers already in place.
    ScriptObject::StartObject();
}

void Ssoundscript::StopObject()
{
    // The base class stops first, while the layers still exist; only then are they released.
    ScriptObject::StopObject();
    ReleaseLayers();
}

void Ssoundscript::SetSound(ScriptedSound* sound)
{
    m_sound = sound;
}

vyk::SoundInst* Ssoundscript::Layer(int64_t index) const
{
    return index >= 0 && index < m_layers.Count() ? m_layers[int32_t(index)] : nullptr;
}

void Ssoundscript::FillMembersFromDefinition()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    if (!m_sound || !scripts || !Data())
        return;
    const vyk::KeywordTable& definition = m_sound->Definition();
    for (int32_t i = 0; i < definition.GetFieldCount(); ++i) {
        const vyk::Symbol& key = definition.GetField(i)->Name();
        vyk::String name = vyk::String::FromSymbol(key);
        name.ToLower();
        // Member names are known to the script system; a key that is not one names no member.
        const int32_t id = scripts->Names().Find(name.CText(), name.Length());
        uint32_t offset = 0;
        if (id < 0 || id > 0xFFFF || !FindDataOffset(uint16_t(id), offset))
            continue;
        // The offset alone does not tell how many bytes to write, so the member's declaration is
        // searched for through the class and its ancestors to learn its type.
        const vyk::ScriptVariable* member = nullptr;
        for (const vyk::ScriptType* type = Type(); type && !member; type = type->Super())
            for (const vyk::ScriptVariable& variable : type->DataMembers())
                if (variable.name.canonical == id && variable.offset == offset)
                    member = &variable;
        if (!member)
            continue;
        uint8_t* slot = Data() + offset;
        float f = 0.0f;
        int32_t n = 0;
        int8_t b = 0;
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

void Ssoundscript::ReleaseLayers()
{
    vyk::SoundManager* manager = vyk::SoundManager::Instance();
    // StopSoft comes before the hand-over, because afterwards the layer belongs to the manager,
    // which deletes it once it is silent. Without a manager it is destroyed here at once.
    for (vyk::SoundInst* layer : m_layers) {
        layer->StopSoft();
        if (manager)
            layer->HandOver();
        else
            layer->Destroy();
    }
    m_layers.Clear();
}

int32_t SsoundscriptFactory::ClassIndex()
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    return scripts ? scripts->Names().Intern(kClassName, uint32_t(std::strlen(kClassName))) : 0;
}

bool SsoundscriptFactory::BindNatives(vyk::ScriptType* type)
{
    // Counts natives only, while i counts all methods: with a scripted method at 0 and natives at
    // 1 and 2, those two get rows 0 and 1.
    int32_t native = 0;
    for (int32_t i = 0; i < type->Methods().Count(); ++i) {
        const vyk::ScriptMethod& method = type->Methods()[i];
        if (!method.IsNative())
            continue;
        if (native >= kNativeCount)
            return false;
        const NativeEntry& entry = kNatives[native++];
        const bool latent = method.declaration->kind == vyk::ScriptMethodDecl::kSequence;
        // A latent declaration needs a sequence and a plain one a function; a mismatch means that
        // the table and the script class disagree.
        if (latent != (entry.sequence != nullptr))
            return false;
        if (!(latent ? type->BindNative(i, entry.sequence) : type->BindNative(i, entry.function)))
            return false;
    }
    return native == kNativeCount;
}

vyk::ScriptObject* SsoundscriptFactory::CreateInstance(vyk::ScriptType* type)
{
    return new Ssoundscript(type);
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
    // The layer is held as a bare pointer, which must stay valid for as long as the sequence is
    // asked.
    return m_layer->IsPlaying();
}

SoundMultiLayerSequence::SoundMultiLayerSequence(Ssoundscript* script, bool start) : m_script(script->GetHandle())
{
    if (start)
        for (vyk::SoundInst* layer : script->Layers())
            layer->Start();
}

bool SoundMultiLayerSequence::IsRunning()
{
    // The handle was taken from a Ssoundscript, so the static cast fits the object it still gives;
    // null means that the object has gone and ends the wait.
    auto* script = static_cast<Ssoundscript*>(m_script->Get());
    if (!script)
        return false;
    for (vyk::SoundInst* layer : script->Layers())
        if (layer->IsPlaying())
            return true;
    return false;
}
