/*
 * Checks how behaviours are created, chained, replaced, stopped and destroyed by comparing the
 * order of logged calls. A logging behaviour writes each framework call and its own destruction to
 * the fixture's log, and a fake creature adds its change of top behaviour to the same log, so one
 * list shows how the two interleave. Tests clear the log after their setup, leaving just the calls
 * under test.
 */
#include "vykScene/behavior/Behavior.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>

#include <string>
#include <vector>

namespace {

using CallLog = std::vector<std::string>;

// A behaviour that logs what the framework does to it, under its name.
class LoggingBehavior : public vyk::Behavior {
public:
    LoggingBehavior(CallLog& log, const char* name) : m_log(log), m_name(name) {}
    ~LoggingBehavior() override { m_log.push_back("~" + m_name); }

    bool HandleMsg(vyk::Msg&) override { return false; }
    vyk::String Name() override { return vyk::String::FromText(m_name.c_str()); }
    void SetCreature(vyk::BehaviorHost* creature) override
    {
        // Each setter logs first and then calls the base, because the tests also read the
        // creature, owner and kind back.
        m_log.push_back(m_name + ".SetCreature");
        Behavior::SetCreature(creature);
    }
    void SetOwner(vyk::BehaviorOwner* owner) override
    {
        m_log.push_back(m_name + ".SetOwner");
        Behavior::SetOwner(owner);
    }
    void SetKind(vyk::BehaviorCreator creator) override
    {
        m_log.push_back(m_name + ".SetKind");
        Behavior::SetKind(creator);
    }
    void Init(const void* initData) override
    {
        m_log.push_back(m_name + ".Init");
        // Compares addresses, not contents: the framework has to pass the caller's pointer through
        // unchanged. A test that starts a logging behaviour must therefore pass kInitData.
        EXPECT_EQ(initData, kInitData);
    }
    void Start(const void* initData, const void* classData) override
    {
        m_log.push_back(m_name + ".Start");
        EXPECT_EQ(initData, kInitData);
        startClassData = classData;
    }

    static inline const char kInitDataRecord[4] = {};
    static inline const void* const kInitData = kInitDataRecord;
    const void* startClassData = nullptr;

private:
    // A reference, so the log must outlive the behaviour, whose destructor still writes to it.
    CallLog& m_log;
    std::string m_name;
};

// Where the creators of the tests log and what they make next.
struct MadeBehaviors {
    // Creators are plain functions without arguments, so the log reaches New through this static.
    // The fixture's SetUp points it at the current test's log before a creator can run.
    static inline CallLog* log = nullptr;
    static vyk::Behavior* New()
    {
        return new (vyk::AllocKind::Behaviors) LoggingBehavior(*log, "new");
    }
};

// The creature as the framework sees it: its top-level behaviour, replaced as the creature replaces it.
class FakeCreature : public vyk::BehaviorHost {
public:
    explicit FakeCreature(CallLog& log) : m_log(log) {}
    // Frees whatever chain the test left on top. This still logs, which works because the creature
    // is local to the test and the log belongs to the fixture.
    ~FakeCreature() { vyk::DeleteBehaviorChain(top); }

    void SetTopBehavior(vyk::Behavior* behavior) override
    {
        // The old chain goes before the log entry and the new pointer, so its destructors appear
        // ahead of "SetTopBehavior".
        vyk::DeleteBehaviorChain(top);
        m_log.push_back("SetTopBehavior");
        top = behavior;
    }
    const void* GetClassData() const override { return &classData; }

    vyk::Behavior* top = nullptr;
    int32_t classData = 0;

private:
    CallLog& m_log;
};

class FakeOwner : public vyk::BehaviorOwner {
public:
    void ForgetBehavior(vyk::Behavior* behavior) override { forgotten.push_back(behavior); }
    std::vector<vyk::Behavior*> forgotten;
};

class BehaviorTest : public ::testing::Test {
protected:
    void SetUp() override { MadeBehaviors::log = &log; }

    LoggingBehavior* Make(const char* name) { return new (vyk::AllocKind::Behaviors) LoggingBehavior(log, name); }
    // a -> b -> c, without the calls that made it.
    LoggingBehavior* Chain()
    {
        LoggingBehavior* a = Make("a");
        LoggingBehavior* b = Make("b");
        a->SetSubBehavior(b, LoggingBehavior::kInitData);
        b->SetSubBehavior(Make("c"), LoggingBehavior::kInitData);
        // Linking the behaviours also initialises and starts them; those entries would otherwise
        // come before the calls a test expects.
        log.clear();
        return a;
    }

    CallLog log;
    LogCapture output;
};

TEST_F(BehaviorTest, CreateBehaviorWithoutOwnerReplacesTheCreaturesChainBeforeSettingUpTheNewOne)
{
    FakeCreature creature(log);
    creature.top = Chain();
    vyk::Behavior* made = vyk::CreateBehavior(&creature, MadeBehaviors::New, LoggingBehavior::kInitData, nullptr);
    // The old chain is gone before the new behaviour gets its first call. Creature, owner and kind
    // are then set ahead of Init and Start, so both can rely on them.
    const CallLog expected = {"~c", "~b", "~a", "SetTopBehavior", "new.SetCreature", "new.SetOwner", "new.SetKind",
                              "new.Init", "new.Start"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(creature.top, made);
    EXPECT_EQ(made->GetCreature(), &creature);
    EXPECT_EQ(made->GetOwner(), nullptr);
    EXPECT_EQ(made->Kind(), &MadeBehaviors::New);
    // The class data handed to Start comes from the creature, not from the caller.
    EXPECT_EQ(static_cast<LoggingBehavior*>(made)->startClassData, &creature.classData);
}

TEST_F(BehaviorTest, CreateBehaviorWithAnOwnerLeavesTheCreaturesChain)
{
    FakeCreature creature(log);
    FakeOwner owner;
    vyk::Behavior* made = vyk::CreateBehavior(&creature, MadeBehaviors::New, LoggingBehavior::kInitData, &owner);
    // No "SetTopBehavior" here: with an owner given, the behaviour is not made the creature's top
    // one.
    const CallLog expected = {"new.SetCreature", "new.SetOwner", "new.SetKind", "new.Init", "new.Start"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(creature.top, nullptr);
    EXPECT_EQ(made->GetOwner(), &owner);
    made->Stop();
    // Only the pointer's value is compared; the behaviour is not used again after Stop.
    EXPECT_EQ(owner.forgotten, std::vector<vyk::Behavior*>{made});
}

TEST_F(BehaviorTest, ACreatorThatMakesNothingLeavesTheCreatureAndTheParentAsTheyAre)
{
    // Registered creators may make no behaviour at all.
    const vyk::BehaviorCreator makesNothing = [] { return static_cast<vyk::Behavior*>(nullptr); };
    FakeCreature creature(log);
    creature.top = Chain();
    vyk::Behavior* top = creature.top;
    // Had the creature been asked to replace its top behaviour with null, its whole chain would be
    // lost. The final log check also covers this call, as it has no entry for "a" or for
    // "SetTopBehavior".
    EXPECT_EQ(vyk::CreateBehavior(&creature, makesNothing, nullptr, nullptr), nullptr);
    EXPECT_EQ(creature.top, top);
    // A sub-behaviour is treated differently: b and c are deleted though nothing takes their
    // place, and only a is left.
    top->ChangeSubBehavior(makesNothing, nullptr);
    EXPECT_EQ(top->GetSubBehavior(), nullptr) << "the old sub-chain is replaced by none";
    EXPECT_EQ(log, (CallLog{"~c", "~b"}));
}

TEST_F(BehaviorTest, DeletingAChainDestroysItInnermostFirstWithoutAWarning)
{
    vyk::Behavior* a = Chain();
    vyk::DeleteBehaviorChain(a);
    EXPECT_EQ(log, (CallLog{"~c", "~b", "~a"}));
    // The function takes the pointer by reference and clears it, which makes the second call below
    // harmless.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(output.Count("attempting to destroy"), 0);
    vyk::DeleteBehaviorChain(a);
    EXPECT_EQ(log.size(), 3u) << "a null chain is nothing to delete";
}

TEST_F(BehaviorTest, DestroyingABehaviorThatStillHasASubBehaviorWarnsAndDeletesIt)
{
    LoggingBehavior* a = Make("a");
    LoggingBehavior* b = Make("b");
    a->SetSubBehavior(b, LoggingBehavior::kInitData);
    log.clear();
    char address[32];
    // The address is formatted before the delete, since b is destroyed along with a.
    snprintf(address, sizeof(address), "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(b));
    delete a;
    EXPECT_TRUE(output.Has({"attempting to destroy behavior with non-null subbehavior ", address})) << output.All();
    // The order is the reverse of a chain deletion: the body of a's own destructor logs first, and
    // b is deleted after that by the base class.
    EXPECT_EQ(log, (CallLog{"~a", "~b"}));
}

TEST_F(BehaviorTest, ChainSizeCountsEveryBehaviorOfTheChain)
{
    // A behaviour class without members of its own is the size of a plain Behavior.
    struct PlainBehavior : vyk::Behavior {
        bool HandleMsg(vyk::Msg&) override { return false; }
    };
    vyk::Behavior* a = vyk::CreateBehaviorOf<PlainBehavior>();
    a->ChangeSubBehavior(vyk::CreateBehaviorOf<PlainBehavior>, nullptr);
    a->GetSubBehavior()->ChangeSubBehavior(vyk::CreateBehaviorOf<PlainBehavior>, nullptr);
    // ChainSize includes the behaviour it is called on and SubChainSize leaves it out, hence 3 and
    // 2 for the same chain of three.
    EXPECT_EQ(a->ChainSize(), int32_t(3 * sizeof(vyk::Behavior)));
    EXPECT_EQ(a->SubChainSize(), int32_t(2 * sizeof(vyk::Behavior)));
    EXPECT_EQ(a->Name(), "NO NAME");
    vyk::DeleteBehaviorChain(a);
}

TEST_F(BehaviorTest, SubBehaviorsAreReplacedStartedAndAskedAbout)
{
    FakeCreature creature(log);
    LoggingBehavior* a = Make("a");
    a->SetCreature(&creature);
    EXPECT_TRUE(a->IsSubBehaviorFinished()) << "without a sub-behaviour";
    EXPECT_FALSE(a->IsSubBehaviorOfKind(MadeBehaviors::New));
    a->SetSubBehavior(Make("b"), LoggingBehavior::kInitData);
    log.clear();

    a->ChangeSubBehavior(MadeBehaviors::New, LoggingBehavior::kInitData);
    // Unlike in CreateBehavior, the new behaviour exists and has its kind before the old one is
    // destroyed. There is no SetOwner call, so its owner stays null. The creature is the parent's.
    const CallLog expected = {"new.SetKind", "~b", "new.SetCreature", "new.Init", "new.Start"};
    EXPECT_EQ(log, expected);
    vyk::Behavior* sub = a->GetSubBehavior();
    EXPECT_EQ(sub->GetCreature(), &creature);
    EXPECT_EQ(sub->GetOwner(), nullptr);
    EXPECT_EQ(static_cast<LoggingBehavior*>(sub)->startClassData, &creature.classData);
    EXPECT_TRUE(a->IsSubBehaviorOfKind(MadeBehaviors::New));
    EXPECT_FALSE(a->IsSubBehaviorFinished());
    // Finishing ends the run but does not remove the behaviour; it stays linked until it is
    // replaced.
    sub->Finish();
    EXPECT_TRUE(a->IsSubBehaviorFinished());
    EXPECT_FALSE(sub->IsRunning());

    a->SetSubBehavior(nullptr, nullptr);
    EXPECT_EQ(a->SubBehavior(), nullptr);
    // DeleteBehaviorChain needs a variable of the base pointer type to clear, which a is not. The
    // creature never received this chain, so the test has to free it.
    vyk::Behavior* top = a;
    vyk::DeleteBehaviorChain(top);
}

TEST_F(BehaviorTest, StopWithoutAnOwnerIsRefusedAndDeletesNothing)
{
    vyk::Behavior* a = Chain();
    vyk::Behavior* b = a->GetSubBehavior();
    // b was linked as a sub-behaviour and has no owner to tell, so Stop prints a message with its
    // name and leaves the chain whole.
    b->Stop();
    EXPECT_TRUE(log.empty()) << "nothing deleted";
    EXPECT_EQ(a->GetSubBehavior(), b);
    EXPECT_TRUE(output.Has({"Behavior::Stop", "'b'", "no owner"})) << output.All();
    vyk::DeleteBehaviorChain(a);
}

} // namespace
