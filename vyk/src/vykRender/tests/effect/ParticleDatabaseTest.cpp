/*
 * Checks how an algorithm is chosen for a set of enabled attributes and how the particle manager
 * treats its database and the types loaded through it. A presence string such as "10100" says
 * which attributes are on; an algorithm's mask accepts or refuses it, and the database takes the
 * first algorithm that accepts. The manager tests then replace databases while counting destructor
 * calls, load types from written effect files, and look at what is left and logged when a database
 * or an algorithm is lacking.
 */
#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleType.h"
#include "vykRender/tests/effect/EffectFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace efftest;
using vyk::ParticleAlg;

TEST(MaskTest, MaskAcceptsPresenceWhereEveryPositionIsXOrEqual)
{
    // A position past the end of the presence is accepted by x alone: "10x" takes "10", but "101"
    // does not. Positions past the end of the mask are not looked at, so the empty mask takes
    // everything. "1x0xx" refuses "10100" because its third position asks for 0.
    const struct {
        const char* mask;
        const char* presence;
        bool accepted;
    } cases[] = {
        {"1x0xx", "10000", true},  {"1x0xx", "11011", true},  {"1x0xx", "10100", false},
        {"1x0xx", "00000", false}, {"xxxxx", "10101", true},  {"", "10101", true},
        {"", "", true},            {"1x0xx", "10", false},    {"xxxxx", "", true},
        {"10x", "10", true},       {"101", "10", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vyk::MaskAccepts(vyk::String::FromText(c.mask), vyk::String::FromText(c.presence)), c.accepted)
            << c.mask << " / " << c.presence;
    }
}

// Has no attributes and adds one to the caller's counter when destroyed, which makes deletion by
// the manager visible. The counter must outlive the database.
class CountingDatabase final : public vyk::ParticleDatabase {
public:
    explicit CountingDatabase(int32_t* ended) : m_ended(ended) {}
    ~CountingDatabase() override { ++*m_ended; }
    int32_t GetParticleAttrCount() const override { return 0; }
    vyk::PAttr** GetParticleAttrs() override { return nullptr; }
    int32_t GetEffectAttrCount() const override { return 0; }
    vyk::PAttr** GetEffectAttrs() override { return nullptr; }

private:
    int32_t* m_ended;
};

TEST(ParticleDatabaseTest, FirstAcceptingAlgorithmInRegistrationOrderIsChosen)
{
    // Declared first so that it is destroyed last, after the databases.
    SymbolScope symbols;
    int32_t ended = 0;
    CountingDatabase database(&ended);
    ParticleAlg* specialised = StubParticleAlg("1x0xx", 40);
    ParticleAlg* catchAll = StubParticleAlg("xxxxx", 32);
    // The empty mask would accept any presence, but it stands behind a mask that does so too and
    // therefore is not reached.
    ParticleAlg* never = StubParticleAlg("", 16);
    database.AddParticleAlg(specialised);
    EXPECT_EQ(database.particleAlgs.Capacity(), 1);
    database.AddParticleAlg(catchAll);
    EXPECT_EQ(database.particleAlgs.Capacity(), 2);
    database.AddParticleAlg(never);
    // Three entries in room for four: the capacity doubles when it is full, 1, 2, 4.
    EXPECT_EQ(database.particleAlgs.Capacity(), 4);
    const struct {
        const char* presence;
        ParticleAlg* chosen;
    } cases[] = {{"10000", specialised}, {"10100", catchAll}, {"00000", catchAll}, {"1", catchAll}};
    // "1" goes to the catch-all because the third position of "1x0xx" asks for a 0 that the short
    // presence does not have.
    for (const auto& c : cases)
        EXPECT_EQ(database.FindParticleAlg(vyk::String::FromText(c.presence)), c.chosen) << c.presence;
    EXPECT_EQ(database.FindEffectAlg(vyk::String::FromText("1")), nullptr) << "none registered";

    // With the empty mask in front, even an exact match behind it is passed over: "1" still gets
    // the first algorithm.
    CountingDatabase emptyFirst(&ended);
    emptyFirst.AddParticleAlg(StubParticleAlg("", 16));
    emptyFirst.AddParticleAlg(StubParticleAlg("1", 16));
    for (const char* presence : {"1", "0", ""})
        EXPECT_EQ(emptyFirst.FindParticleAlg(vyk::String::FromText(presence)), emptyFirst.particleAlgs[0]) << presence;
}

using ParticleManagerTest = EffectFixture;

TEST_F(ParticleManagerTest, SetDatabaseKeepsTheSameOneAndDeletesAnOwnedOneItReplaces)
{
    vyk::ParticleManager* manager = vyk::ParticleManager::Instance();
    int32_t ended = 0;
    auto* first = new CountingDatabase(&ended);
    manager->SetDatabase(first);
    // Setting the held database again must not delete it, or the manager would be left with a
    // dangling pointer.
    manager->SetDatabase(first);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(manager->GetDatabase(), first);
    manager->SetDatabase(new CountingDatabase(&ended));
    EXPECT_EQ(ended, 1);
    // Null is a valid argument: it deletes the owned database and leaves the manager without one.
    manager->SetDatabase(nullptr);
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(manager->GetDatabase(), nullptr);
}

TEST_F(ParticleManagerTest, LoadTypeRegistersTheNewTypeUnderItsName)
{
    // An empty table is enough for a type to load, since every key may be missing.
    WriteFx("flame", vyk::KeywordTable());
    vyk::EffectType* type = Manager().GetEffect(S("flame"));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Manager().FindType(S("flame")), type);
    EXPECT_EQ(type->GetKind(), S("particle"));
    EXPECT_EQ(vyk::FindParticleType(S("flame")).Get(), type);
    EXPECT_FALSE(vyk::FindParticleType(S("smoke"))) << "finding never loads";
}

TEST_F(ParticleManagerTest, WithoutADatabaseOrAnAlgorithmTheEffectIsNamedInOneMessage)
{
    LogCapture log;
    // Without a database the load itself fails, so no type is registered. In the second half the
    // type loads and stays usable as an object, but it has no effect algorithm and CreateEffect
    // gives null.
    vyk::ParticleManager::Instance()->SetDatabase(nullptr);
    WriteFx("orphan", vyk::KeywordTable());
    EXPECT_EQ(Manager().GetEffect(S("orphan")), nullptr);
    EXPECT_EQ(log.Count("orphan"), 1) << log.All();
    EXPECT_TRUE(log.Has({"no particle database", "'orphan'"})) << log.All();
    EXPECT_EQ(Manager().FindType(S("orphan")), nullptr);

    vyk::ParticleManager::Instance()->SetDatabase(new TestDatabase(false));
    vyk::KeywordTable stops;
    stops.SetInt8(S("effect.StopAtTime"), 1);
    WriteFx("stops", stops);
    vyk::RefCountPtr<vyk::ParticleType> type = vyk::GetParticleType(S("stops"));
    ASSERT_TRUE(type);
    EXPECT_EQ(type->effectAlg, nullptr);
    EXPECT_EQ(type->CreateEffect(), nullptr);
    // One message covers both the load and the failed CreateEffect after it.
    EXPECT_EQ(log.Count("stops"), 1) << log.All();
    EXPECT_TRUE(log.Has({"no algorithm runs the attributes of effect 'stops'"})) << log.All();
}

} // namespace
