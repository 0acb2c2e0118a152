// Reads arbitrary bytes as an effect definition: once as a whole ".fx" file through the effect manager's
// GetEffect over a memory file, once as the cooked payload of an "effect" chunk through its Load, with the
// game's particle database. Damaged definitions must be refused with a message or read with defaults,
// never read outside their bytes; a type read must write its keys and read them back; and every type,
// symbol and block taken must be released when the effect system goes, types whose spawn lists name
// themselves or each other included.
//
// The seed corpus (corpus/EffectFileFuzz) is written by this target: run it with the environment
// variable VYK_EFFECT_FILE_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "game/particles/GameParticleDatabase.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/effect/EffectFile.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"
#include "vykRender/effect/ParticleType.h"

#include <cstdint>
#include <string>

namespace EffectFileFuzz {

namespace {

MemoryFileSystem* g_files = nullptr;

vyk::Symbol S(const char* text)
{
    return vyk::Symbol::FromText(text);
}

std::string Bytes(const vyk::DataBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

void WriteSeeds(const char* folder)
{
    vyk::KeywordTable empty;
    fuzz::WriteSeed(folder, "empty.fx", Bytes(vyk::WriteEffectFile(S("particle"), empty)));
    vyk::KeywordTable full;
    full.SetInt32(S("effect.MaxParticles"), 40);
    full.SetFloat(S("effect.Speed"), 2.0f);
    full.SetInt32(S("effect.NumInstances"), 2);
    full.SetInt8(S("effect.SimOnDraw"), 0);
    full.SetInt8(S("effect.StopAtTime"), 1);
    full.SetFloat(S("effect.StopAtTime.TStopTime"), 3.0f);
    full.SetInt8(S("particle.Lifetime"), 1);
    const float life[2] = {0.5f, 1.5f};
    full.SetFloats(S("particle.Lifetime.TLifetime"), life, life + 2);
    full.SetInt8(S("particle.Gravity"), 1);
    const float accel[3] = {0.0f, 1.0f, -9.8f};
    full.SetFloats(S("particle.Gravity.TGravity"), accel, accel + 3);
    full.SetInt8(S("particle.SpriteDraw"), 1);
    full.SetString(S("particle.SpriteDraw.TSprite"), vyk::String::FromText("spark"));
    full.SetInt8(S("particle.DeathSpawn"), 1);
    full.SetString(S("particle.DeathSpawn.TDeathSpawnRes"), vyk::String::FromText("fuzzed,other"));
    full.SetInt8(S("particle.TimedSpawn"), 1);
    full.SetString(S("particle.TimedSpawn.TTimedSpawnRes"), vyk::String::FromText("payload"));
    fuzz::WriteSeed(folder, "full.fx", Bytes(vyk::WriteEffectFile(S("particle"), full)));
    fuzz::WriteSeed(folder, "otherkind.fx", Bytes(vyk::WriteEffectFile(S("sparkle"), full)));
}

// A type read must write keys that read back to a type writing the same keys.
void CheckRoundTrip(vyk::ParticleType& type)
{
    vyk::KeywordTable written;
    type.WriteKeys(written);
    vyk::ParticleType* copy = vyk::ParticleType::Create(*vyk::ParticleManager::Instance()->GetDatabase());
    copy->Read(written);
    vyk::KeywordTable again;
    copy->WriteKeys(again);
    if (again.GetFieldCount() != written.GetFieldCount())
        std::abort();
    delete copy;
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    g_files = fuzz::UseMemoryFiles();
    fuzz::WriteSeedsWhenAsked("VYK_EFFECT_FILE_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    vyk::CreateEffectManager();
    vyk::CreateParticleManager();
    vyk::ParticleManager::Instance()->SetDatabase(new GameParticleDatabase());
    {
        const vyk::String path =
            vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceEffect, vyk::String::FromText("fuzzed"));
        g_files->files[path.CText()] = std::string(reinterpret_cast<const char*>(data), size);
        vyk::RefCountPtr<vyk::ParticleType> type = vyk::GetParticleType(S("fuzzed"));
        if (type)
            CheckRoundTrip(*type);
        g_files->files.clear();

        vyk::SymbolTable symbols;
        vyk::MemResourceInput input(data, uint32_t(size));
        input.SetSymbolTableShared(&symbols);
        vyk::RefCountPtr<vyk::RefCount> payload(vyk::EffectManager::Instance()->Load(input, S("payload")));
    }
    vyk::EffectManager::Instance()->Flush();
    vyk::DestroyParticleManager();
    vyk::DestroyEffectManager();
    return 0;
}

} // namespace EffectFileFuzz
