/*
 * Drives the effect manager through the life of effect types and effects: loading and registering
 * types, replacing factories, simulating under a particle budget, deferred deletion, the debug
 * table and shutdown. Neither the type registry nor the effect lists keep their entries alive, so
 * a type or an effect goes when its last reference does, while a type that was never held stays
 * registered until shutdown. The budget tests use a fake effect that asks the manager whether it
 * may simulate, and they count on the particle load starting again at zero each frame.
 */
#include "tests/support/DebugTables.h"
#include "tests/support/LogCapture.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykRender/effect/EffectFactory.h"
#include "vykRender/effect/EffectType.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/effect/RenderEffect.h"
#include "vykRender/tests/effect/EffectFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace efftest;
using vyk::EffectManager;
using vyk::KeywordTable;
using vyk::RefCountPtr;

using EffectManagerTest = EffectFixture;

KeywordTable MaxParticles(int32_t count)
{
    KeywordTable table;
    table.SetInt32(S("effect.MaxParticles"), count);
    return table;
}

TEST_F(EffectManagerTest, GetEffectLoadsOnceWhileHeldAndAgainAfterTheLastRelease)
{
    WriteFx("spark", MaxParticles(5));
    RefCountPtr<vyk::ParticleType> held = vyk::GetParticleType(S("spark"));
    ASSERT_TRUE(held);
    // The file now says 6 while the loaded type has 5, so the value tells which load a type came
    // from.
    WriteFx("spark", MaxParticles(6));
    EXPECT_EQ(Manager().GetEffect(S("spark")), held.Get()) << "the registered type, not a second load";
    EXPECT_EQ(held->maxParticles, 5);

    held = nullptr;
    EXPECT_EQ(Manager().FindType(S("spark")), nullptr) << "the type left the registry when it ended";
    held = vyk::GetParticleType(S("spark"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->maxParticles, 6);
}

TEST_F(EffectManagerTest, FailedLoadsAreNamedAndLeaveTheRegistryAlone)
{
    LogCapture log;
    EXPECT_EQ(Manager().GetEffect(S("missing")), nullptr);
    EXPECT_TRUE(log.Has({"Failed to load effect 'missing'"})) << log.All();

    File("corrupt") = "not a chunk file at all, but long enough to be read";
    EXPECT_EQ(Manager().GetEffect(S("corrupt")), nullptr);

    // The last argument is the effect kind, so this file is well formed and is refused because no
    // factory answers to 'sparkle'.
    WriteFx("sparkle", KeywordTable(), "sparkle");
    EXPECT_EQ(Manager().GetEffect(S("sparkle")), nullptr);
    EXPECT_TRUE(log.Has({"Unknown effect kind 'sparkle' in effect 'sparkle'"})) << log.All();
    EXPECT_EQ(Manager().TypeCount(), 0);
}

// The file chunk and its symbol table are well formed, so what is refused is the name of the chunk
// inside. That gives a different message from the one for a missing file.
TEST_F(EffectManagerTest, FileWhoseFirstChunkIsNotAnEffectIsCorrupt)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput body(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::EffectType);
    body.BeginChunk("notfx", 0);
    body.WriteInt32(1);
    body.EndChunk();
    vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::EffectType);
    file.BeginChunk(vyk::StreamLoader::kChunkFileId, vyk::StreamLoader::kPlainFileVersion);
    symbols.Write(file);
    body.WriteTo(file);
    file.EndChunk();
    const vyk::DataBuffer bytes = file.Written();
    File("odd") = std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    LogCapture log;
    EXPECT_EQ(Manager().GetEffect(S("odd")), nullptr);
    EXPECT_TRUE(log.Has({"Corrupted or invalid effect 'odd'"})) << log.All();
}

TEST_F(EffectManagerTest, FactoryOfAKindIsReplacedAndTheOldOneReleased)
{
    struct Factory final : vyk::EffectFactory {
        explicit Factory(int32_t* ended) : ended(ended) {}
        ~Factory() override { ++*ended; }
        const vyk::Symbol& GetKind() const override { return vyk::ParticleManager::Kind(); }
        vyk::EffectType* LoadType(const vyk::Symbol&, vyk::ResourceInput&) override { return nullptr; }
        int32_t* ended;
    };
    int32_t ended = 0;
    Manager().AddFactory(new Factory(&ended));
    EXPECT_EQ(ended, 0) << "the particle manager's global reference keeps it";
    // A second factory of the same kind makes the manager drop its reference to the first, which
    // was the only one, so the count goes to 1.
    Manager().AddFactory(new Factory(&ended));
    EXPECT_EQ(ended, 1);
    WriteFx("flame", KeywordTable());
    EXPECT_EQ(Manager().GetEffect(S("flame")), nullptr) << "the new factory reads it";
}

// An effect whose simulation the budget governs: it records the time of each simulation and adds its
// particles to the frame's load.
class BudgetEffect final : public vyk::RenderEffect {
public:
    explicit BudgetEffect(int32_t count) : particles(count) { simOnDraw = false; }
    vyk::ParticleType* GetType() override { return nullptr; }
    bool IsPlaying() override { return playing; }
    void Start() override {}
    void Stop() override {}
    void Reset() override {}
    void QueueDraw(float dt) override
    {
        EffectManager* manager = EffectManager::Instance();
        // One frame can reach an effect through both the deferred and the active pass; this keeps
        // it from being simulated or charged twice.
        if (queued)
            return;
        // Queued before the budget is asked, so an effect that is put off is still queued for this
        // frame.
        manager->Queue(this);
        if (!manager->WithinBudget()) {
            manager->Defer(this, dt);
            return;
        }
        simulated.push_back(dt);
        // Charged after the budget check, so the effect that crosses the limit still runs and the
        // ones after it are put off.
        manager->AddParticleLoad(particles);
    }
    vyk::Matrix* GetTransform() override { return nullptr; }
    bool Draw() override { return false; }

    int32_t particles;
    bool playing = true;
    std::vector<float> simulated;
};

// The effect activated last is updated first. With a limit of 0 the frame's starting load of 0 is
// still within budget; the first effect then adds 10, and the second is put off. Five frames of
// 0.1 would add up to 0.5, but the deferred time stops at the cap.
TEST_F(EffectManagerTest, WithNoBudgetTheFirstEffectSimulatesAndTheSecondStaysDeferredCapped)
{
    Manager().SetMaxParticleLoad(0);
    RefCountPtr<BudgetEffect> second = new BudgetEffect(10);
    RefCountPtr<BudgetEffect> first = new BudgetEffect(10);
    Manager().Activate(second.Get());
    Manager().Activate(first.Get());
    for (int32_t frame = 0; frame < 5; ++frame)
        Manager().Update(0.1f);
    EXPECT_EQ(first->simulated, std::vector<float>(5, 0.1f));
    EXPECT_TRUE(second->simulated.empty());
    EXPECT_TRUE(second->deferred);
    EXPECT_FLOAT_EQ(second->deferredTime, EffectManager::kMaxDeferredTime);
}

TEST_F(EffectManagerTest, TenDeferralsOfAFiftiethSimulateTheCapNotTheSum)
{
    Manager().SetMaxParticleLoad(0);
    RefCountPtr<BudgetEffect> deferred = new BudgetEffect(10);
    RefCountPtr<BudgetEffect> first = new BudgetEffect(10);
    Manager().Activate(deferred.Get());
    Manager().Activate(first.Get());
    for (int32_t frame = 0; frame < 10; ++frame)
        Manager().Update(0.05f);
    EXPECT_TRUE(deferred->simulated.empty());

    // With room again, the deferred pass comes first, with the capped time.
    Manager().SetMaxParticleLoad(1000);
    // Ten deferrals of 0.05 would come to 0.5 but were capped at 0.2, and this frame's own 0.05
    // does not push the time past the cap. The effect simulates once with 0.2, and its deferral is
    // cleared.
    Manager().Update(0.05f);
    ASSERT_EQ(deferred->simulated.size(), 1u);
    EXPECT_FLOAT_EQ(deferred->simulated[0], 0.2f);
    EXPECT_FALSE(deferred->deferred);
    EXPECT_EQ(deferred->deferredTime, 0.0f);

    // A stopped effect leaves the active list; a destroyed one leaves every list.
    deferred->playing = false;
    Manager().Update(0.05f);
    EXPECT_EQ(deferred->simulated.size(), 1u);
    EXPECT_EQ(deferred->activePrevious, nullptr);
    EXPECT_EQ(deferred->activeNext, nullptr);
    // Dropping this reference destroys the effect, since the manager's lists hold none, and the
    // count falls to the one still held.
    first = nullptr;
    Manager().Update(0.05f);
    EXPECT_EQ(Manager().RenderEffectCount(), 1);
}

// The load belongs to one frame, so the 7 added beforehand is gone after the update.
TEST_F(EffectManagerTest, UpdateWithNothingToDoSetsOnlyTheFrameTimeAndTheLoad)
{
    Manager().AddParticleLoad(7);
    Manager().Update(0.25f);
    EXPECT_EQ(Manager().GetFrameTime(), 0.25f);
    EXPECT_EQ(Manager().GetParticleLoad(), 0);
    EXPECT_EQ(Manager().GetMaxParticleLoad(), 1000);
}

// Logs its end; the first of a chain queues the next one from its destructor.
class LoggingDeleter final : public EffectManager::Deleter {
public:
    LoggingDeleter(std::vector<std::string>* log, const char* label, bool queueAnother)
        : m_log(log), m_label(label), m_queueAnother(queueAnother)
    {
    }
    ~LoggingDeleter() override
    {
        // A deleter does its work in its destructor, which runs while the manager is going through
        // its queue, so that queue has to accept additions during the pass.
        m_log->push_back(m_label);
        if (m_queueAnother)
            EffectManager::Instance()->QueueDeleter(new LoggingDeleter(m_log, "queued by a", false));
    }

private:
    std::vector<std::string>* m_log;
    const char* m_label;
    bool m_queueAnother;
};

TEST_F(EffectManagerTest, DeletersRunInQueueOrderWithOnesTheyQueueInTheSamePass)
{
    std::vector<std::string> log;
    Manager().QueueDeleter(new LoggingDeleter(&log, "a", true));
    Manager().QueueDeleter(new LoggingDeleter(&log, "b", false));
    EXPECT_TRUE(log.empty()) << "they wait for the next update";
    Manager().Update(0.1f);
    // What 'a' queues goes to the end, behind 'b', and still runs in this pass.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "queued by a"}));
    Manager().Update(0.1f);
    EXPECT_EQ(log.size(), 3u);

    Manager().QueueDeleter(new LoggingDeleter(&log, "flushed", false));
    Manager().Flush();
    EXPECT_EQ(log.back(), "flushed");
}

TEST_F(EffectManagerTest, ParticleTypesTableShowsEachTypeWithItsSettings)
{
    vyk::DebugManager::Startup();
    // A particle manager made while the debug manager exists registers its table.
    vyk::DestroyParticleManager();
    vyk::CreateParticleManager();
    vyk::ParticleManager::Instance()->SetDatabase(new TestDatabase());
    KeywordTable table = MaxParticles(9);
    table.SetInt32(S("effect.MaxEmissions"), 4);
    table.SetInt8(S("particle.Lifetime"), 1);
    WriteFx("flame", table);
    RefCountPtr<vyk::ParticleType> flame = vyk::GetParticleType(S("flame"));
    ASSERT_TRUE(flame);
    vyk::Debug::Table* types = vyktest::FindDebugTable("Particle Types");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->Group(), Manager().DebugSubsystem());
    ASSERT_TRUE(types->First());
    vyk::Array<vyk::Debug::TableCell> cells;
    types->GetRow(cells);
    std::vector<std::string> texts;
    for (const vyk::Debug::TableCell& cell : cells)
        texts.push_back(cell.Text().CText());
    // The 4 and the 9 are the MaxEmissions and MaxParticles set above.
    EXPECT_EQ(texts, (std::vector<std::string>{"flame", "0", "4", "9", "1", "1"}));
    EXPECT_FALSE(types->Next());
    flame = nullptr;
    vyk::DebugManager::Shutdown();
}

// Settings that name the effects to spawn when a particle dies; loading a type with them loads the
// named types as well.
KeywordTable Spawning(const char* names)
{
    KeywordTable table;
    table.SetInt8(S("particle.SpawnOnDeath"), 1);
    table.SetString(S("particle.SpawnOnDeath.TEffects"), vyk::String::FromText(names));
    return table;
}

TEST_F(EffectManagerTest, ShutdownEndsTheTypesNobodyHolds)
{
    WriteFx("unheld", KeywordTable());
    WriteFx("spawner", Spawning("unheld"));
    // Types that hold themselves or each other through what they spawn.
    WriteFx("self", Spawning("self"));
    WriteFx("ping", Spawning("pong"));
    WriteFx("pong", Spawning("ping"));
    ASSERT_NE(Manager().GetEffect(S("spawner")), nullptr);
    ASSERT_NE(Manager().GetEffect(S("self")), nullptr);
    ASSERT_NE(Manager().GetEffect(S("ping")), nullptr);
    // Three requests give five types: 'spawner' brought in 'unheld', and 'ping' brought in 'pong'.
    EXPECT_EQ(Manager().TypeCount(), 5);
    Manager().Flush();
    vyk::DestroyParticleManager();
    // A type that spawns itself, or two that spawn each other, keep their own reference counts
    // above zero, so releasing outside references would not end them; shutdown has to break those
    // ties.
    Manager().Shutdown();
    EXPECT_EQ(Manager().TypeCount(), 0);
}

} // namespace
