/*
 * Builds particle types from keyword tables and saves them back. Create puts a type and its two
 * attribute sets in one block, Read fills the sets and the settings, and Finalise turns off
 * attributes whose needs are unmet, picks the algorithms and computes the particle layout. That
 * order is fixed, since each stage works on what the one before it left. The lookups by name hand
 * out counted references, and an empty one when the type found is of another kind.
 */
#include "vykRender/effect/ParticleType.h"

#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSys/text/StringArray.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleManager.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vyk {

namespace {

const StaticSymbol kMaxEmissions("effect.MaxEmissions");
const StaticSymbol kMaxParticles("effect.MaxParticles");
const StaticSymbol kSpeed("effect.Speed");
const StaticSymbol kNumInstances("effect.NumInstances");
const StaticSymbol kEffectRelative("effect.EffectRelative");
const StaticSymbol kEffectRotRelative("effect.EffectRotRelative");
const StaticSymbol kSimOnDraw("effect.SimOnDraw");
const StaticSymbol kSimParticleOnDraw("effect.SimParticleOnDraw");

// More shared simulation slots than this are taken for a damaged definition: no game effect comes near.
constexpr int32_t kMaxInstanceSlots = 4096;

// Rounds up to the default allocator's alignment: if that is 16, a size of 100 becomes 112 and 112
// stays 112.
int32_t AlignUp(size_t size)
{
    const size_t alignment = Allocator::Default()->GetAlignment();
    return static_cast<int32_t>((size + alignment - 1) / alignment * alignment);
}

int32_t TypeBytes(int32_t particleAttrCount)
{
    return AlignUp(sizeof(ParticleType) + sizeof(int32_t) * static_cast<size_t>(particleAttrCount));
}

// The last argument is the result for an absent key; a stored value other than 0 means true.
bool ReadBool(const KeywordTable& table, const Symbol& key, bool missing)
{
    int8_t value = 0;
    return table.GetInt8(key, value) ? value != 0 : missing;
}

} // namespace

// The block holds the type, one data offset per particle attribute, the particle set and the
// effect set, in that order. If the rounded type part takes 240 bytes and the particle set 480,
// the sets start at 240 and 720. Nothing follows the effect set, so its size needs no rounding.
ParticleType* ParticleType::Create(ParticleDatabase& database)
{
    const int32_t particleCount = database.GetParticleAttrCount();
    const int32_t effectCount = database.GetEffectAttrCount();
    const int32_t typeBytes = TypeBytes(particleCount);
    const int32_t particleSetBytes = AlignUp(size_t(PAttrSet::BlockSize(database.GetParticleAttrs(), particleCount)));
    const int32_t effectSetBytes = PAttrSet::BlockSize(database.GetEffectAttrs(), effectCount);
    char* block = static_cast<char*>(
        Alloc(static_cast<size_t>(typeBytes + particleSetBytes + effectSetBytes), AllocKind::EffectType));
    if (!block)
        return nullptr;
    ParticleType* type = ::new (block) ParticleType(database);
    type->particleDataOffsets = reinterpret_cast<int32_t*>(block + sizeof(ParticleType));
    std::memset(type->particleDataOffsets, 0, sizeof(int32_t) * static_cast<size_t>(particleCount));
    type->particleAttrs = PAttrSet::CreateIn(block + typeBytes, database.GetParticleAttrs(), particleCount);
    type->effectAttrs =
        PAttrSet::CreateIn(block + typeBytes + particleSetBytes, database.GetEffectAttrs(), effectCount);
    return type;
}

ParticleType::~ParticleType()
{
    // The sets lie inside the type's own block, so they are ended with Destroy and must not be
    // deleted on their own.
    particleAttrs->Destroy();
    effectAttrs->Destroy();
}

const Symbol& ParticleType::GetKind() const
{
    return ParticleManager::Kind();
}

// Null when Finalise found no effect algorithm for the enabled effect attributes, so callers have
// to check the result.
ParticleEffect* ParticleType::CreateEffect()
{
    return effectAlg ? effectAlg->CreateEffect(this) : nullptr;
}

// Spawn lists hold counted references, so a type that spawns itself, directly or through another,
// would be kept alive by its own list until this is called.
void ParticleType::ReleaseSpawnedTypes()
{
    particleAttrs->ReleaseTypes();
    effectAttrs->ReleaseTypes();
}

const char* ParticleType::NameText() const
{
    return name.IsEmpty() ? "" : name.CText();
}

void ParticleType::Read(const KeywordTable& table)
{
    particleAttrs->Read(table, String::FromText("particle."));
    effectAttrs->Read(table, String::FromText("effect."));
    ReadSettings(table);
}

// Each number gets its default first, which stands when the table has no such key: 100 particles,
// a Speed of 1 and no shared slots.
void ParticleType::ReadSettings(const KeywordTable& table)
{
    maxEmissions = 0;
    table.GetInt32(kMaxEmissions, maxEmissions);
    maxParticles = 100;
    table.GetInt32(kMaxParticles, maxParticles);
    speed = 1.0f;
    // Zero and negative speeds pass this test; ParticleEffectImpl::Simulate answers them with a
    // single step of 0.
    if (table.GetFloat(kSpeed, speed) && !std::isfinite(speed)) {
        // An endless speed would never finish an effect's sub-steps.
        DebugPrint("ParticleType::Read: effect '%s' has a Speed that is not a finite number; using 1\n", NameText());
        speed = 1.0f;
    }
    int32_t slots = 0;
    table.GetInt32(kNumInstances, slots);
    // A count of 4096 is still accepted, while 4097 or -1 leaves the type with no slots and
    // loading goes on.
    if (slots < 0 || slots > kMaxInstanceSlots) {
        DebugPrint("ParticleType::Read: effect '%s' asks for %d shared slots; it gets none\n", NameText(), slots);
        slots = 0;
    }
    SetInstanceCount(slots);
    effectRelative = ReadBool(table, kEffectRelative, false);
    effectRotRelative = ReadBool(table, kEffectRotRelative, false);
    simOnDraw = ReadBool(table, kSimOnDraw, true);
    simParticleOnDraw = ReadBool(table, kSimParticleOnDraw, false);
}

// Shrinks from the end and pads with null, so the slots that remain keep their index and their
// effect. A null slot has no effect simulating for it.
void ParticleType::SetInstanceCount(int32_t count)
{
    while (instances.Count() > count)
        instances.RemoveLast();
    instances.Reserve(count);
    while (instances.Count() < count)
        instances.Add(nullptr);
}

void ParticleType::Finalise()
{
    // Must come first: turning attributes off changes the presence by which the algorithms are
    // found.
    DropUnmetParticleAttrs();
    particleAlg = m_database->FindParticleAlg(particleAttrs->GetPresence());
    effectAlg = m_database->FindEffectAlg(effectAttrs->GetPresence());
    if (!particleAlg || !effectAlg)
        DebugPrint("ParticleType::Finalise: no algorithm runs the attributes of effect '%s'; it makes no effects\n",
                   NameText());
    effectAttrs->GetPresenceBits(effectPresence, 2);
    particleAttrs->GetPresenceBits(particlePresence, 2);
    effectEventCount = effectAttrs->CountEventUsers();
    particleEventCount = particleAttrs->CountEventUsers();
    // Null without a particle algorithm, in which case ParticleEffectImpl::MakeParticle drops the
    // emission.
    particleCtor = particleAlg ? particleAlg->construct : nullptr;
    // Comes last because it needs the algorithm's base size and the count of event users.
    LayOutParticles();
}

void ParticleType::DropUnmetParticleAttrs()
{
    // A particle attribute works on the data of the one it needs; without it that data was never reserved.
    // Turning one off may leave another without its need, so this repeats until nothing changes.
    bool changed = true;
    // Say attribute 0 needs 1, 1 needs 2, and 2 is off. The first pass accepts 0 and turns 1 off,
    // the second turns 0 off and the third changes nothing. Attributes are only turned off here,
    // so the loop ends.
    while (changed) {
        changed = false;
        for (int32_t i = 0; i < particleAttrs->Count(); ++i) {
            if (!particleAttrs->IsEnabled(i))
                continue;
            List<int32_t> needs;
            particleAttrs->Item(i)->AddRequirements(needs);
            for (int32_t need : needs) {
                // An index outside the set counts as an unmet need. One such need is enough, so
                // the attribute is reported once and the rest of its list is skipped.
                if (need >= 0 && need < particleAttrs->Count() && particleAttrs->IsEnabled(need))
                    continue;
                const String name = particleAttrs->Item(i)->GetName();
                DebugPrint("ParticleType::Finalise: effect '%s': attribute '%s' is turned off, as an attribute it "
                           "needs is off\n",
                           NameText(), name.CText());
                particleAttrs->Item(i)->enabled = false;
                changed = true;
                break;
            }
        }
    }
}

void ParticleType::LayOutParticles()
{
    // A particle starts with the algorithm's own part, followed by the event nodes and then the
    // data of the enabled attributes. With a base size of 96 and two nodes of 16 bytes, attribute
    // data would begin at 128.
    int32_t size = particleAlg ? particleAlg->baseSize : 0;
    size += static_cast<int32_t>(sizeof(EffectEventNode)) * particleEventCount;
    for (int32_t i = 0; i < particleAttrs->Count(); ++i)
        particleDataOffsets[i] = particleAttrs->IsEnabled(i) ? particleAttrs->Item(i)->ReserveData(size) : 0;
    particleSize = size;
    // Spawned particles come from the spawning effect's pool, which must hold the largest of them.
    EffectTypeRefs spawned;
    particleAttrs->CollectTypes(spawned);
    for (const RefCountPtr<EffectType>& other : spawned) {
        // Entries can be null, since SetFromNames keeps one for a name that gave no particle type.
        // The kind is tested before the unchecked cast.
        if (other && other->GetKind() == GetKind()) {
            const int32_t otherSize = static_cast<const ParticleType*>(other.Get())->particleSize;
            // With 160 bytes here and 224 for the spawned type, the size becomes 224. The other
            // size already covers what that type spawns in turn, provided it was laid out before
            // this one.
            if (otherSize > particleSize)
                particleSize = otherSize;
        }
    }
}

// Uses the same prefixes and keys as Read and ReadSettings, so they have to change together. Of
// the shared slots only their number is stored, not the effects in them.
void ParticleType::WriteKeys(KeywordTable& table) const
{
    particleAttrs->Write(table, String::FromText("particle."));
    effectAttrs->Write(table, String::FromText("effect."));
    table.SetInt32(kMaxEmissions, maxEmissions);
    table.SetInt32(kMaxParticles, maxParticles);
    table.SetFloat(kSpeed, speed);
    table.SetInt32(kNumInstances, instances.Count());
    table.SetInt8(kEffectRelative, effectRelative ? 1 : 0);
    table.SetInt8(kEffectRotRelative, effectRotRelative ? 1 : 0);
    table.SetInt8(kSimOnDraw, simOnDraw ? 1 : 0);
    table.SetInt8(kSimParticleOnDraw, simParticleOnDraw ? 1 : 0);
}

// False when the name gives no particle type, otherwise the result of the save. The local
// reference keeps the type alive while its keys are written.
bool ParticleType::Write(const Symbol& name, MemChunkOutput& output, SymbolTable* symbols)
{
    RefCountPtr<ParticleType> type = GetParticleType(name);
    if (!type)
        return false;
    KeywordTable table;
    type->WriteKeys(table);
    ResourceOutput resourceOutput(&output, symbols);
    return table.Save(resourceOutput);
}

int32_t ParticleType::PickInstanceSlot(uint32_t random, int32_t slotCount)
{
    // In float the largest values round to 1, which would index one past the end.
    const float f = static_cast<float>(random) * 0x1p-32f;
    if (f >= 1.0f)
        return slotCount - 1;
    return static_cast<int32_t>(f * static_cast<float>(slotCount));
}

namespace {

RefCountPtr<ParticleType> IfParticleType(EffectType* type)
{
    // Takes a reference before the kind is tested, so that a type of another kind that nobody else
    // holds is released on return and not leaked.
    RefCountPtr<EffectType> held(type);
    if (!type || type->GetKind() != ParticleManager::Kind())
        return RefCountPtr<ParticleType>();
    return RefCountPtr<ParticleType>(static_cast<ParticleType*>(type));
}

} // namespace

// Replaces the old entries. The text "spark,smoke" gives two entries in that order, and a name
// without a particle type leaves a null one in its place.
void EffectTypeList::SetFromNames(const String& text)
{
    StringArray names;
    names.SplitAt(text, String::FromFill(1, ','));
    entries.Clear();
    for (const String& name : names)
        entries.Add(GetParticleType(Symbol::FromString(name)));
}

RefCountPtr<ParticleType> GetParticleType(const Symbol& name)
{
    EffectManager* manager = EffectManager::Instance();
    return IfParticleType(manager ? manager->GetEffect(name) : nullptr);
}

// Differs from GetParticleType only in asking FindType instead of GetEffect. Both return an empty
// pointer when there is no effect manager.
RefCountPtr<ParticleType> FindParticleType(const Symbol& name)
{
    EffectManager* manager = EffectManager::Instance();
    return IfParticleType(manager ? manager->FindType(name) : nullptr);
}

} // namespace vyk
