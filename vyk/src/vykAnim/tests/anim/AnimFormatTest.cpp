/*
 * Checks the stored form of animations in both directions. Tables are built in memory unlinked,
 * with record numbers where addresses will stand, then written and compared with bytes laid out by
 * hand or with golden text. The same bytes go back through the system's loader, which turns the
 * numbers into addresses, or directly through the record reader to be written a second time. Names
 * are stored as numbers in a symbol table, so bytes have to be read with the table they were
 * written with. Damaged copies of good bytes show what the loader refuses, and counts of live
 * objects show who owns what.
 */
#include "vykAnim/anim/Anim.h"
#include "vykAnim/anim/AnimRecords.h"
#include "vykAnim/reel/AnimBlendCurve.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reel/MultiAnimReel.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/ResourceInput.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using reeltest::S;
using vyk::AnimReel;
using vyk::Animation;
using vyk::AnimationSystem;
using vyk::AnimTables;
using vyk::RefCountPtr;

// Expected bytes, built by hand the way the chunk writer lays values out: 4-byte values aligned to 4 and
// 2-byte values to 2, the gaps filled with 0xFF.
class Bytes {
public:
    // The low byte goes first, whatever the byte order of the machine. After a single U8(5),
    // I32(1) gives 05 FF FF FF 01 00 00 00.
    Bytes& I32(int32_t value)
    {
        Align(4);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(uint8_t(uint32_t(value) >> shift));
        return *this;
    }
    // Goes through the bit pattern, so the bytes match exactly and no rounding or tolerance comes
    // into the comparison.
    Bytes& F32(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, 4);
        return I32(bits);
    }
    // Takes an int32_t so that symbol numbers can be passed as they come; the upper 16 bits are
    // dropped.
    Bytes& I16(int32_t value)
    {
        Align(2);
        m_bytes.push_back(uint8_t(value));
        m_bytes.push_back(uint8_t(uint32_t(value) >> 8));
        return *this;
    }
    // Adds no padding, so bytes pack tightly until a wider value follows. A negative value is
    // stored in two's complement: -2 becomes 0xFE.
    Bytes& U8(int32_t value)
    {
        m_bytes.push_back(uint8_t(value));
        return *this;
    }
    // Where the next value starts, once aligned.
    size_t Next(size_t alignment = 4)
    {
        // The padding is really added here, not just computed. The 4-byte value that follows then
        // adds none of its own and starts exactly at the returned offset.
        Align(alignment);
        return m_bytes.size();
    }
    const std::vector<uint8_t>& Get() const { return m_bytes; }

private:
    // Alignment counts from the start of the payload, not from the start of a record. A size that
    // is already a multiple adds nothing.
    void Align(size_t alignment)
    {
        while (m_bytes.size() % alignment)
            m_bytes.push_back(0xFF);
    }
    std::vector<uint8_t> m_bytes;
};

// Gives each test an animation system that can read standard animations, with helpers to register
// reels and to load bytes. Tests that replace the system must assign the new one to the member,
// since both helpers go through it.
class AnimFormatTest : public reeltest::ReelTest {
protected:
    void SetUp() override
    {
        services = {EngineService::Animation};
        ReelTest::SetUp();
        system = AnimationSystem::Instance();
        // Standard animations are read by a function given to the system. It belongs to this
        // instance, so a test that creates another system and loads through it sets it again.
        system->SetAnimationReader(vyk::Anim::ReadStandard);
    }
    RefCountPtr<AnimReel> MakeReel(const char* name)
    {
        // The reel is registered so that the loader can find it by name when it meets a stored
        // reference. The caller keeps the returned pointer for as long as the name has to resolve.
        RefCountPtr<AnimReel> made = reeltest::PackedReel(2).Constant(1, 0, 0, 1.0f).Reel(name, system);
        system->RegisterReel(made.Get());
        return made;
    }
    // Read through the loader, so that a refusal is reported under the resource's name.
    RefCountPtr<Animation> Load(reeltest::Written& written, const std::vector<uint8_t>& bytes, const char* name)
    {
        // The written object supplies the symbol table that the name numbers in the bytes refer
        // to, so it must be the one the bytes came from. A refused payload gives a null pointer.
        // The tests unregister an animation they got before they load the same name again.
        return RefCountPtr<Animation>(
            static_cast<Animation*>(system->GetAnimationLoader().Load(*written.Input(bytes), S(name))));
    }

    AnimationSystem* system = nullptr;
};

// Compares the bytes with a hand-made layout, then loads them. With one reel the payload is 16
// bytes: version 0, kind 1, count 1, then two 2-byte name numbers. Without reels it stops after
// the count, at 12 bytes.
TEST_F(AnimFormatTest, LightAnimationsAreVersionKindAndReelReferences)
{
    RefCountPtr<AnimReel> walk = MakeReel("walk");
    const struct {
        const char* what;
        std::vector<RefCountPtr<AnimReel>> reels;
    } cases[] = {{"no reels", {}}, {"one reel of its own file", {walk}}};
    for (const auto& entry : cases) {
        vyk::AnimLite::ReelList reels(vyk::AllocKind::Animation);
        for (const RefCountPtr<AnimReel>& reel : entry.reels)
            reels.Add(reel);
        reeltest::Written written;
        // Asked of the same table the writer uses, so the expected bytes carry the numbers that
        // the writer finds for these names.
        const int32_t empty = written.Symbols().IndexOf(vyk::Symbol());
        const int32_t walkName = written.Symbols().IndexOf(S("walk"));
        vyk::AnimLite lite(reels);
        // Write answers false when it has written the animation and true when it has not, so the
        // success check reads the opposite way from what one might expect.
        ASSERT_FALSE(lite.Write(written.Out())) << entry.what;
        Bytes expected;
        expected.I32(0).I32(1).I32(int32_t(entry.reels.size()));
        // A reference is the reel's name followed by its cell group. The empty group means that
        // the reel comes from its own file.
        for (size_t i = 0; i < entry.reels.size(); ++i)
            expected.I16(walkName).I16(empty);
        const std::vector<uint8_t> bytes = written.Bytes();
        EXPECT_EQ(bytes, expected.Get()) << entry.what;

        RefCountPtr<Animation> read = Load(written, bytes, "crate");
        auto* readLite = dynamic_cast<vyk::AnimLite*>(read.Get());
        ASSERT_NE(readLite, nullptr) << entry.what;
        ASSERT_EQ(readLite->GetReels().Count(), int32_t(entry.reels.size())) << entry.what;
        if (!entry.reels.empty()) {
            // The name must resolve to the reel registered above, not to another one like it.
            EXPECT_EQ(readLite->GetReels()[0], walk);
        }
        system->UnregisterAnimation(read.Get());
    }
}

// Only the two kinds have a written form; any other animation writes nothing and says so.
TEST_F(AnimFormatTest, WriteAnswersTrueForAnythingButTheTwoKinds)
{
    reeltest::Written written;
    Animation other;
    EXPECT_TRUE(other.Write(written.Out()));
    EXPECT_TRUE(written.Bytes().empty());
}

// A reel that a cell group holds is found through the cell-reel finder; with none set there are no cell
// groups, and the reel is missing, reported by both names.
TEST_F(AnimFormatTest, CellGroupReelsResolveThroughTheCellReelFinder)
{
    // Static, so that the finder below can reach it without a capture. It outlives the test body
    // for the same reason, which is why it is emptied at the end.
    static RefCountPtr<AnimReel> door;
    door = MakeReel("door");
    reeltest::Written written;
    // A light animation written by hand: version 0, kind 1, one reel, then the reel's name and the
    // cell group that holds it.
    written.Out().WriteInt32(0).WriteInt32(1).WriteInt32(1).WriteSymbol(S("door")).WriteSymbol(S("hall"));
    const std::vector<uint8_t> bytes = written.Bytes();
    {
        LogCapture log;
        RefCountPtr<Animation> read = Load(written, bytes, "hall_door");
        ASSERT_TRUE(read);
        // A missing reel leaves an empty slot and does not refuse the animation. A reel named
        // "door" is registered, but the stored group "hall" rules it out.
        EXPECT_FALSE(static_cast<vyk::AnimLite&>(*read).GetReels()[0]) << "not the reel file of that name";
        EXPECT_TRUE(log.Has({"door", "hall"}));
        system->UnregisterAnimation(read.Get());
    }
    static vyk::Symbol askedGroup;
    system->SetCellReelFinder([](const vyk::Symbol& group, const vyk::Symbol& name) {
        // Records the group, so that the test can tell that the finder received both names in the
        // right order.
        askedGroup = group;
        return name == S("door") ? door : RefCountPtr<AnimReel>();
    });
    RefCountPtr<Animation> read = Load(written, bytes, "hall_door");
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<vyk::AnimLite&>(*read).GetReels()[0], door);
    EXPECT_EQ(askedGroup, S("hall"));
    system->UnregisterAnimation(read.Get());
    // The statics would otherwise hold the reel and the symbol after the fixture has finished with
    // its system.
    door = RefCountPtr<AnimReel>();
    askedGroup = vyk::Symbol();
}

// A small standard animation: one state whose one test runs an action (type 6, with its function) and a
// type 0 entry (no fifth word), a priority set with two values, a name pool of three bytes, an empty
// user-data slot, a transition with a blend curve and two arguments.
class StandardFormTest : public AnimFormatTest {
protected:
    // Builds the tables unlinked. EncodeRef takes a zero-based record number and is stored as one
    // more, so EncodeRef(0) is written as 1, and a null pointer is written as 0 for none. The
    // caller hands the result to a vyk::Anim, which owns it from then on; the raw pointer stays
    // usable while that animation lives.
    AnimTables* MakeData()
    {
        const vyk::AnimFuncLookup& lookup = system->GetLookup();
        auto* d = new (vyk::AllocKind::Animation) AnimTables;
        for (int32_t i = 0; i < 8; ++i)
            d->LODTests[i] = float(i + 1);
        d->CheapLinkDistSqr = 100.0f;
        vyk::AnimStateDef def{};
        vyk::AnimTransTest test{vyk::EncodeRef<const vyk::ArgData>(0), lookup.GetTest(0), {}};
        // The function is held as an address in an integer field and written as its number in the
        // lookup, here 1. An entry of another kind would have that field written as a plain
        // number.
        test.targets.Add({vyk::AnimStateEntry::kRunAction, 0, nullptr, nullptr,
                          reinterpret_cast<uintptr_t>(lookup.GetAction(1))});
        test.targets.Add({0, 0, vyk::EncodeRef<const vyk::AnimTransition>(0), nullptr, 0});
        def.transitions.Add(std::move(test));
        def.continueState = -1;
        def.name = vyk::EncodeRef<const char>(0);
        d->stateDefs.Add(std::move(def));
        // The values reference of a priority set does not follow the one-based rule: the stored
        // number is a plain offset, so the null pointer here, written as 0, means the first value.
        // The count of 2 makes the set cover both values added below.
        d->priorities.Add({1, -2, 2, nullptr});
        d->priorityValues.Add(5);
        d->priorityValues.Add(-1);
        d->StateIDMap.Insert(S("st"), 0);
        // The pool holds strings end to end with their terminators, and a name is the offset of
        // its first character. The zero has to be stored as well, since a linked name is read as a
        // C string.
        for (char c : {'s', 't', '\0'})
            d->names.Add(c);
        // An empty slot still takes its place in the table and is written as reader number -1.
        d->userData.Add(nullptr);
        d->transitions.Add({0.25f, nullptr, nullptr, vyk::CurveFromNumber(3)});
        d->args.Add({{}, vyk::ArgData::kFloat});
        d->args[0].value.real = 1.5f;
        // The end argument closes the list. It is a record like the others, with a type and a
        // value, so it counts towards the two arguments written.
        d->args.Add({{}, vyk::ArgData::kEnd});
        d->numBones = 4;
        return d;
    }

    // The payload of MakeData, field by field, noting where the fields that the damage cases change start.
    std::vector<uint8_t> Expected(vyk::SymbolTable& symbols)
    {
        // Follows the order of the tables in the file, so a field added to the written form needs
        // its value here at the same place. The payload comes to 260 bytes, given that every table
        // and padding byte is laid out as below.
        Bytes b;
        b.I32(0).I32(0).I32(0);
        for (int32_t i = 0; i < 8; ++i)
            b.F32(float(i + 1));
        b.F32(100.0f);
        // 48 here: three 4-byte values, eight distances and the cheap-link distance come first.
        stateCount = b.Next();
        b.I32(1).I32(1).I32(1).I32(0).I32(2);
        // The first entry starts at 68 and its function number is the fifth word, 16 bytes on, at
        // 84.
        action = b.Next() + 16;
        b.I32(6).I32(0).I32(0).I32(0).I32(1);
        // The second entry has four words, not five: kind 0 stores no last field. The 1 is its
        // transition, record 0 in the one-based form.
        b.I32(0).I32(0).I32(1).I32(0);
        // The rest of the state. A missing test function is stored as -1, since 0 is a real
        // function number, while a missing reference is stored as 0. The closing 1 is the name at
        // offset 0 of the pool.
        b.I32(0).I32(-1).I32(-1).I32(0).I32(0).I32(1);
        b.I32(0).I32(0).I32(0).I32(0);
        b.I32(0).I32(0);
        b.I32(1);
        b.U8(1).U8(-2).I16(2);
        priorityOffset = b.Next();
        b.I32(0);
        // Two bytes leave the payload at 170, so the next count is preceded by two bytes of 0xFF.
        b.I32(2).U8(5).U8(-1);
        b.I32(0);
        // A 2-byte name number and a 4-byte state number, with two bytes of padding between them.
        b.I32(1).I16(symbols.IndexOf(S("st"))).I32(0);
        b.I32(0);
        b.I32(3).U8('s').U8('t').U8(0);
        b.I32(1);
        userData = b.Next();
        b.I32(-1);
        b.I32(1).F32(0.25f).I32(0).I32(0);
        blendCurve = b.Next();
        b.I32(3);
        b.I32(0).I32(0);
        // The argument type takes a full word although the field in memory is a single byte. The
        // end argument is written with a value of 0 after its type.
        b.I32(2).I32(1).F32(1.5f).I32(0).I32(0);
        b.I32(4);
        return b.Get();
    }

    // MakeData's annotated text form.
    std::string TextForm()
    {
        // A new symbol table makes "st" the first name to be numbered, so it prints as 0, which
        // the golden lines rely on.
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kText, 256, vyk::AllocKind::Animation);
        vyk::ResourceOutput out(&memory, &symbols);
        vyk::Anim anim(MakeData());
        EXPECT_FALSE(anim.Write(out));
        // Closes what is still open before the text is taken. The result is copied into a string
        // because the output goes away when this function returns.
        memory.CloseAll();
        const vyk::DataBuffer written = memory.Written();
        return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
    }

    // Offsets into the payload of MakeData. They stay 0 until Expected has run, so a test that
    // uses them has to call it first.
    size_t stateCount = 0, action = 0, priorityOffset = 0, userData = 0, blendCurve = 0;
};

// Covers the full round trip: exact bytes out, then each kind of number back as the address it
// stands for.
TEST_F(StandardFormTest, WritesEachFieldInOrderAndReadsItBackResolved)
{
    vyk::Anim anim(MakeData());
    reeltest::Written written;
    ASSERT_FALSE(anim.Write(written.Out()));
    const std::vector<uint8_t> bytes = written.Bytes();
    // Expected asks the writer's own symbol table for the number of "st", so the comparison does
    // not depend on how names are numbered.
    EXPECT_EQ(bytes, Expected(written.Symbols()));

    RefCountPtr<Animation> read = Load(written, bytes, "small");
    auto* readAnim = dynamic_cast<vyk::Anim*>(read.Get());
    ASSERT_NE(readAnim, nullptr);
    ASSERT_TRUE(readAnim->IsLinked());
    const AnimTables& d = *readAnim->GetData();
    const vyk::AnimFuncLookup& lookup = system->GetLookup();
    EXPECT_EQ(d.LODTests[7], 8.0f);
    const vyk::AnimTransTest& test = d.stateDefs[0].transitions[0];
    EXPECT_EQ(test.test, lookup.GetTest(0));
    EXPECT_EQ(test.args, &d.args[0]);
    // The stored number 1 has become the function's address again, the same value that MakeData
    // put in.
    EXPECT_EQ(test.targets[0].last, reinterpret_cast<uintptr_t>(lookup.GetAction(1)));
    EXPECT_EQ(test.targets[1].kind, 0);
    EXPECT_EQ(test.targets[1].transition, &d.transitions[0]);
    EXPECT_STREQ(d.stateDefs[0].name, "st");
    EXPECT_EQ(d.stateDefs[0].continueState, -1);
    EXPECT_EQ(d.priorities[0].bytes, &d.priorityValues[0]);
    // Stored as the byte 0xFE, the default has to come back with its sign and not as 254.
    EXPECT_EQ(d.priorities[0].defaultValue, -2);
    EXPECT_EQ(d.transitions[0].blendCurve, vyk::CurveFromNumber(3));
    EXPECT_EQ(d.args[0].value.real, 1.5f);
    EXPECT_EQ(d.userData[0], nullptr);
    EXPECT_EQ(d.numBones, 4);
    system->UnregisterAnimation(read.Get());

    // Only unlinked data can be written.
    reeltest::Written again;
    // After linking, the fields hold addresses where the written form needs numbers, so Write
    // refuses before it puts out anything.
    EXPECT_TRUE(readAnim->Write(again.Out()));
    EXPECT_TRUE(again.Bytes().empty());
}

// Linking follows every kind of stored reference to its record: a clip's reel number into the reels or,
// from 0x8000 up, the joined reels; a sequence whose first entry ends it to that terminator alone; a
// priority set without values to no value table, whatever offset it stores.
TEST_F(StandardFormTest, LinkingFollowsStoredReferencesToTheirRecords)
{
    using vyk::EncodeRef;
    RefCountPtr<AnimReel> a = MakeReel("a");
    RefCountPtr<AnimReel> b = MakeReel("b");
    // Joins the two reels into one that plays under its own name. The pointer is kept so that the
    // result of linking can be compared with this very object.
    RefCountPtr<AnimReel> joined(new vyk::MultiAnimReel(a.Get(), b.Get(), system));
    AnimTables* made = MakeData();
    made->reels.Add(a);
    made->UniqueAnimReels.Add(joined);
    // RefOfNumber takes the number as stored, without the one that EncodeRef adds. So 0x0001 is
    // the first reel, 0x8001 the first joined reel and 0 no reel at all.
    for (int32_t reel : {0x0001, 0x8001, 0}) {
        vyk::AnimClip clip{};
        clip.reel = vyk::RefOfNumber<const AnimReel>(reel);
        made->clips.Add(clip);
    }
    // A negative clip number ends a sequence, so this sequence is empty. It must still point at
    // its terminator, because whoever walks the sequence stops there and not at a null pointer.
    made->seqEntries.Add({-1, nullptr});
    made->seqs.Add({EncodeRef<const vyk::AnimSeqEntry>(0), nullptr, nullptr});
    // Count 0 with offset 1 sets a trap: linking must go by the count and leave the pointer null,
    // although the offset lies inside the value table.
    made->priorities.Add({0, 7, 0, vyk::RefOfNumber<const int8_t>(1)});
    vyk::Anim anim(made);
    reeltest::Written written;
    ASSERT_FALSE(anim.Write(written.Out()));
    RefCountPtr<Animation> read = Load(written, written.Bytes(), "linked");
    ASSERT_TRUE(read);
    const AnimTables& d = *static_cast<vyk::Anim&>(*read).GetData();

    const struct {
        const char* what;
        const void* linked;
        const void* expected;
    } cases[] = {
        {"reel 0x0001: the first of the reels", d.clips[0].reel, a.Get()},
        {"reel 0x8001: the first of the joined reels", d.clips[1].reel, joined.Get()},
        {"reel 0: none", d.clips[2].reel, nullptr},
        {"a sequence whose first clip is negative: its terminator", d.seqs[0].first, &d.seqEntries[0]},
        {"priority count 2: its run of values", d.priorities[0].bytes, &d.priorityValues[0]},
        {"priority count 0: no value table", d.priorities[1].bytes, nullptr},
    };
    // Addresses are compared, not contents, since two different records could hold equal values.
    for (const auto& entry : cases)
        EXPECT_EQ(entry.linked, entry.expected) << entry.what;
    EXPECT_EQ(d.seqs[0].first->clip, -1);
    // A set without values still has its default, which must survive linking.
    EXPECT_EQ(d.priorities[1].defaultValue, 7);
    system->UnregisterAnimation(read.Get());
}

// The annotated text form: labels before labelled values and comment lines, in the order of the fields.
TEST_F(StandardFormTest, TextFormLabelsTheFieldsInOrder)
{
    const std::string text = TextForm();
    size_t at = 0;
    // The search goes on from where the last match began, so it checks the order and lets other
    // lines stand between. A label that occurs many times, such as "count", is thus tied to the
    // heading before it.
    for (const char* expected : {"AnimationStandard", "Anim Version 1", "startState", "LODTests", "CheapLinkDistSqr",
                                 "# Array<AnimStateDef>", "count", "# Array<AnimStateEntry>", "Type",
                                 "UniqueAnimReels", "# Array<int8>", "StateIDMap", "# Array<int32>", "# Array<char>",
                                 "# Array<AnimData*>", "# Array<ArgData>", "numBones"}) {
        const size_t found = text.find(expected, at);
        ASSERT_NE(found, std::string::npos) << expected << " after " << at << " in\n" << text;
        at = found;
    }

    vyk::AnimLite::ReelList none(vyk::AllocKind::Animation);
    // Without reels there are no names to store, so a plain chunk output with no symbol table is
    // enough.
    vyk::MemChunkOutput liteMemory(vyk::ChunkOutput::kText, 64, vyk::AllocKind::Animation);
    ASSERT_FALSE(vyk::AnimLite(none).Write(liteMemory));
    liteMemory.CloseAll();
    const vyk::DataBuffer lite = liteMemory.Written();
    const std::string liteText(reinterpret_cast<const char*>(lite.Data()), lite.Size());
    EXPECT_LT(liteText.find("AnimationLite"), liteText.find("AnimLite Version 1")) << liteText;
    // Needed beside the comparison above, which would also hold if the version line were missing,
    // since npos is the largest size_t.
    EXPECT_NE(liteText.find("AnimLite Version 1"), std::string::npos) << liteText;
}

// The annotated text form as the chunk writer prints it: the opening up to the first state's actions, and
// the run from the clips to the state names, where the two reel tables and the state-name map stand.
TEST_F(StandardFormTest, TextFormMatchesItsGoldenLines)
{
    const std::string text = TextForm();
    // Runs as far as the missing continue test of the first state, the closing -1. Lines without a
    // label of their own begin with two spaces, and an array of distances is labelled at its first
    // value only.
    const char* opening = "  int32=0\n"
                          " AnimationStandard int32=0\n"
                          " Anim Version 1\n"
                          " startState int32=0\n"
                          " LODTests float=1.000000\n"
                          "  float=2.000000\n"
                          "  float=3.000000\n"
                          "  float=4.000000\n"
                          "  float=5.000000\n"
                          "  float=6.000000\n"
                          "  float=7.000000\n"
                          "  float=8.000000\n"
                          " CheapLinkDistSqr float=100.000000\n"
                          " # Array<AnimStateDef>\n"
                          " count int32=1\n"
                          " # Array<AnimTransTest>\n"
                          " count int32=1\n"
                          "  uint32=1\n"
                          "  int32=0\n"
                          " # Array<AnimStateEntry>\n"
                          " count int32=2\n"
                          " Type uint32=6\n"
                          "  uint32=0\n"
                          "  uint32=0\n"
                          "  uint32=0\n"
                          "  int32=1\n"
                          " Type uint32=0\n"
                          "  uint32=0\n"
                          "  uint32=1\n"
                          "  uint32=0\n"
                          "  uint32=0\n"
                          "  int32=-1\n";
    // Signed bytes print as unsigned ones: the default -2 appears as 254 and the value -1 as 255.
    // The text stops at the heading of the integer table, before its count.
    const char* tables = " # Array<AnimClip>\n"
                         " count int32=0\n"
                         " # Array<AnimReel*>\n"
                         " UniqueAnimReels int32=0\n"
                         " # Array<AnimReel*>\n"
                         " count int32=0\n"
                         " # Array<AnimPriority>\n"
                         " count int32=1\n"
                         "  ubyte=1\n"
                         "  ubyte=254\n"
                         "  int16=2\n"
                         "  uint32=0\n"
                         " # Array<int8>\n"
                         " count int32=2\n"
                         "  ubyte=5\n"
                         "  ubyte=255\n"
                         " # Array<AnimFuncState>\n"
                         " count int32=0\n"
                         " StateIDMap int32=1\n"
                         "  int16=0\n"
                         "  int32=0\n"
                         " # Array<int32>\n";
    // Searching backwards from position 0 can match at the very start only, so this demands that
    // the text begins with the opening lines.
    EXPECT_EQ(text.rfind(opening, 0), 0u) << text;
    EXPECT_NE(text.find(tables), std::string::npos) << text;
}

// Damage is refused under the resource's name, never read past: counts beyond the data, numbers that no
// function, reader or blend curve has, and offsets outside their tables.
TEST_F(StandardFormTest, DamagedPayloadsAreRefused)
{
    vyk::Anim anim(MakeData());
    reeltest::Written written;
    ASSERT_FALSE(anim.Write(written.Out()));
    const std::vector<uint8_t> good = written.Bytes();
    // Called for the offsets it notes, not for its result. Without it all six cases would
    // overwrite the version at offset 0.
    Expected(written.Symbols());
    // Each case overwrites one 4-byte field of a good payload. The priority case is the subtle
    // one: offset 1 lies inside the table of two values, but with a count of 2 the run would end
    // at 3.
    const struct {
        const char* what;
        size_t at;
        int32_t value;
        const char* message;
    } cases[] = {
        {"state count past the data", stateCount, 1000, "damaged"},
        {"negative state count", stateCount, -1, "damaged"},
        {"unknown action function", action, 999, "damaged"},
        {"priority values past their table", priorityOffset, 1, "points outside"},
        {"unknown user-data reader", userData, 77, "damaged"},
        {"blend curve beyond the seven", blendCurve, 8, "damaged"},
    };
    for (const auto& entry : cases) {
        std::vector<uint8_t> bytes = good;
        // Same byte order as the writer, so 1000 becomes E8 03 00 00. The size stays as it was, so
        // a refusal comes from the value alone and not from a short payload.
        for (int i = 0; i < 4; ++i)
            bytes[entry.at + size_t(i)] = uint8_t(uint32_t(entry.value) >> (8 * i));
        // Made anew in each pass, so that a message from one case cannot satisfy the next.
        LogCapture log;
        EXPECT_FALSE(Load(written, bytes, "small")) << entry.what;
        // Two reports are expected: the reader says what is wrong, and the loader adds which
        // resource it was.
        EXPECT_TRUE(log.Has({"Anim::Read", entry.message})) << entry.what;
        EXPECT_TRUE(log.Has({"AnimationLoader::Load", "small"})) << entry.what;
    }
}

// An effect definition that outlives every holder, so that the test can count them.
struct StaticEffect : vyk::RefCount {
    // Does nothing because the object is static and must not be deleted when its last holder lets
    // go.
    void Destroy() override {}
};

// Sound and effect arguments are stored by name and found again at load; what cannot be found is
// reported (a sound quietly under the quiet-load switch) and the argument holds none. A found effect is
// held by the animation for as long as it lives.
TEST_F(StandardFormTest, SoundAndEffectArgumentsAreFoundByName)
{
    static StaticEffect spark;
    AnimTables* d = MakeData();
    d->args[0].type = vyk::ArgData::kEffect;
    // A plain pointer that adds no count. The holders counted below are therefore the loaded
    // animation's alone.
    d->args[0].value.pointer = &spark;
    // The name is kept beside the arguments under the argument's number. It is what gets written,
    // since an address would mean nothing in a file.
    d->effectNames[0] = S("spark");
    vyk::Anim anim(d);
    reeltest::Written written;
    ASSERT_FALSE(anim.Write(written.Out()));
    const std::vector<uint8_t> effect = written.Bytes();
    // The same argument as a sound: the type word of the first argument, which stands 20 bytes from the
    // end (its name with two bytes of padding, the end argument's type and value, and the bone count follow).
    std::vector<uint8_t> sound = effect;
    const size_t type = sound.size() - 20;
    ASSERT_EQ(sound[type], vyk::ArgData::kEffect);
    // Changing one byte is enough: the type is a small number in a 4-byte word whose low byte
    // comes first.
    sound[type] = vyk::ArgData::kSound;
    std::vector<uint8_t> unnamed = sound;
    // The name number follows the type word and takes two bytes. The low byte can hold it whole
    // because this table has just a few names, and the high byte is cleared next.
    unnamed[type + 4] = uint8_t(written.Symbols().IndexOf(vyk::Symbol()));
    unnamed[type + 5] = 0;

    const struct {
        const char* what;
        const std::vector<uint8_t>* bytes;
        bool finder;
        bool quiet;
        const char* message;
    } cases[] = {
        {"effect found", &effect, true, false, nullptr},
        {"effect missing", &effect, false, false, "Unable to find effect 'spark' "},
        {"sound missing", &sound, false, false, "Unable to find sound 'spark'\n"},
        {"sound missing, quietly", &sound, false, true, nullptr},
        {"sound without a name", &unnamed, false, false, "Unable to load sound with no name"},
    };
    for (const auto& entry : cases) {
        // Both settings belong to the system and last beyond a pass, so each case sets them
        // afresh, a null finder included. The first case would otherwise leave its finder to the
        // others.
        AnimationSystem::EffectFinder finder = nullptr;
        if (entry.finder)
            finder = [](const vyk::Symbol& name) {
                return RefCountPtr<vyk::RefCount>(name == S("spark") ? &spark : nullptr);
            };
        system->SetEffectFinder(finder);
        system->SetQuietLoad(entry.quiet);
        LogCapture log;
        RefCountPtr<Animation> read = Load(written, *entry.bytes, "noisy");
        // An effect or sound that cannot be found does not refuse the animation; its argument just
        // ends up with a null pointer.
        ASSERT_TRUE(read) << entry.what;
        const vyk::ArgData& arg = static_cast<vyk::Anim&>(*read).GetData()->args[0];
        EXPECT_EQ(arg.value.pointer, entry.finder ? &spark : nullptr) << entry.what;
        // One holder is the loaded animation. Zero in the other cases shows that nothing was taken
        // without being found.
        EXPECT_EQ(spark.GetRefCount(), entry.finder ? 1 : 0) << entry.what;
        if (entry.message) {
            EXPECT_EQ(log.lines.size(), 1u) << entry.what;
            EXPECT_TRUE(log.Has({entry.message})) << entry.what;
        } else {
            EXPECT_TRUE(log.lines.empty()) << entry.what;
        }
        system->UnregisterAnimation(read.Get());
        // The animation goes once it is unregistered and this last pointer is dropped, and it must
        // then give back the effect it held.
        read = RefCountPtr<Animation>();
        EXPECT_EQ(spark.GetRefCount(), 0) << entry.what;
    }
}

// A game's user data: a number, written after the number of the reader that reads it back.
class Mark : public vyk::AnimData {
public:
    // The first number after the engine's own readers, so it cannot collide with one of them.
    static constexpr int32_t kReader = vyk::AnimFuncLookup::kEngineUserDataReaderCount;

    // Counts live objects, so that the tests can see whether each one is freed by its owner.
    explicit Mark(int32_t value = 0) : value(value) { ++alive; }
    ~Mark() override { --alive; }
    // Keeps the name pointer to be compared, not read: at this point it is still an encoded number
    // and must not be followed.
    void Link(AnimTables& data) override { linkedWithState = data.stateDefs[0].name; }
    // The reader number comes first, because it has to be known before the object can be made.
    void Write(vyk::ChunkOutput& out) const override { out.WriteInt32(kReader).WriteInt32(value); }
    // Reads the value alone. The reader number has been consumed by then, as it was used to choose
    // ReadMark.
    void Read(vyk::ResourceInput& input) override { value = input.ReadInt32(); }
    // Makes the object for the table being read. The animation that owns the table deletes it
    // later, also when the rest of the payload turns out to be bad.
    static vyk::AnimData* ReadMark(vyk::ResourceInput& input)
    {
        Mark* mark = new Mark;
        mark->Read(input);
        return mark;
    }

    int32_t value;
    // What the state's name was when the object was linked: still a reference, since objects are
    // linked before the records they may read.
    const char* linkedWithState = nullptr;
    static inline int32_t alive = 0;
};

// Adds one reader to those of the engine. Other numbers go to the base class, so the engine's user
// data still reads as before.
class MarkLookup : public vyk::AnimFuncLookup {
public:
    vyk::AnimUserDataReader GetUserDataReader(int32_t index) const override
    {
        return index == Mark::kReader ? Mark::ReadMark : AnimFuncLookup::GetUserDataReader(index);
    }
};

TEST_F(StandardFormTest, UserDataIsWrittenByItselfAndReadByItsReader)
{
    // The lookup is given when the system is created, so the fixture's system has to go first. The
    // new instance needs its animation reader set again before it can load a standard animation.
    AnimationSystem::Destroy();
    system = AnimationSystem::Create(new (vyk::AllocKind::VykAnim) MarkLookup);
    system->SetAnimationReader(vyk::Anim::ReadStandard);
    AnimTables* d = MakeData();
    d->userData[0] = new Mark(42);
    // Makes the state refer to slot 0, so that linking has a user-data reference to resolve as
    // well.
    d->stateDefs[0].userData = vyk::EncodeRef<const vyk::AnimData>(0);
    {
        vyk::Anim anim(d);
        reeltest::Written written;
        ASSERT_FALSE(anim.Write(written.Out()));
        RefCountPtr<Animation> read = Load(written, written.Bytes(), "marked");
        ASSERT_TRUE(read);
        const AnimTables& r = *static_cast<vyk::Anim&>(*read).GetData();
        auto* mark = dynamic_cast<const Mark*>(r.userData[0]);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->value, 42);
        EXPECT_EQ(r.stateDefs[0].userData, mark);
        EXPECT_EQ(mark->linkedWithState, vyk::EncodeRef<const char>(0));
        // One in the source tables and one in the loaded animation. The loader made its own object
        // and did not share the written one.
        EXPECT_EQ(Mark::alive, 2);
        system->UnregisterAnimation(read.Get());

        // A payload that ends after the object was read refuses the animation and frees the object.
        std::vector<uint8_t> cut = written.Bytes();
        // Drops the end argument's value and the bone count. The user data stands well before
        // them, so the object exists by the time reading fails.
        cut.resize(cut.size() - 8);
        EXPECT_FALSE(Load(written, cut, "marked"));
        EXPECT_EQ(Mark::alive, 2) << "the written one and the one read before";
    }
    EXPECT_EQ(Mark::alive, 0) << "each animation deletes its own objects";
}

// Every kind of record goes through the written form and back unchanged: the tables read from the bytes
// write the same bytes again, with as many records of each kind.
TEST_F(StandardFormTest, EveryRecordKindReadsBackToTheSameBytes)
{
    // The system is replaced before any reel is made, because MakeReel registers reels with the
    // current one. No animation reader is set, as this test calls the record functions directly
    // and not through the loader.
    AnimationSystem::Destroy();
    system = AnimationSystem::Create(new (vyk::AllocKind::VykAnim) MarkLookup);
    const vyk::AnimFuncLookup& lookup = system->GetLookup();
    RefCountPtr<AnimReel> a = MakeReel("a");
    RefCountPtr<AnimReel> b = MakeReel("b");
    RefCountPtr<AnimReel> joined(new vyk::MultiAnimReel(a.Get(), b.Get(), system));
    using vyk::EncodeRef;
    // Each case adds records to a fresh set from MakeData. Some references number records that do
    // not exist, such as transitions 1 to 7 where there is just record 0. That is fine here, since
    // the records are read but not linked.
    const struct {
        const char* kind;
        std::function<void(AnimTables&)> add;
    } cases[] = {
        {"AnimStateDef, AnimTransTest and AnimStateEntry of every kind",
         [&](AnimTables& d) {
             vyk::AnimTransTest test{nullptr, nullptr, {}};
             const uintptr_t action = reinterpret_cast<uintptr_t>(lookup.GetAction(0));
             // Kind 3, for example, gets 1 in the second field and 7 in the last. The second field
             // starts at -1, so a negative number is covered too. Kind 6 needs a real function
             // there, because its last field is written as a lookup number.
             for (int32_t kind = 1; kind <= 7; ++kind)
                 test.targets.Add({kind, kind - 2, EncodeRef<const vyk::AnimTransition>(kind), nullptr,
                                   kind == vyk::AnimStateEntry::kRunAction ? action : uintptr_t(2 * kind + 1)});
             vyk::AnimStateDef def{};
             def.transitions.Add(std::move(test));
             def.continueArgs = EncodeRef<const vyk::ArgData>(1);
             def.continueTest = lookup.GetTest(1);
             def.continueState = 0;
             def.defaultTransition = EncodeRef<const vyk::AnimTransition>(0);
             def.userData = EncodeRef<const vyk::AnimData>(0);
             def.name = EncodeRef<const char>(1);
             d.stateDefs.Add(std::move(def));
         }},
        {"AnimTTest", [&](AnimTables& d) {
             d.tTests.Add({EncodeRef<const vyk::ArgData>(0), lookup.GetTest(2)});
             d.tTests.Add({nullptr, nullptr});
         }},
        {"AnimSeq", [](AnimTables& d) {
             d.seqs.Add({EncodeRef<const vyk::AnimSeqEntry>(1), EncodeRef<const vyk::AnimEvents>(0),
                              EncodeRef<const char>(0)});
         }},
        {"AnimSeqEntry", [](AnimTables& d) {
             d.seqEntries.Add({0, EncodeRef<const vyk::AnimTransition>(0)});
             d.seqEntries.Add({-1, nullptr});
         }},
        {"AnimClip", [](AnimTables& d) {
             d.clips.Add({0.5f, 2.0f, 1.25f, EncodeRef<const AnimReel>(1), EncodeRef<const vyk::AnimEvents>(0),
                          EncodeRef<const vyk::AnimMotion>(0), EncodeRef<const vyk::AnimTransition>(0),
                          EncodeRef<const vyk::AnimPriority>(0), EncodeRef<const char>(0)});
         }},
        {"MultiAnimReel", [&](AnimTables& d) {
             d.UniqueAnimReels.Add(joined);
             // An empty slot must come back as an empty slot, or the numbers of the reels after it
             // would shift.
             d.UniqueAnimReels.Add(RefCountPtr<AnimReel>());
         }},
        {"AnimReel", [&](AnimTables& d) {
             d.reels.Add(b);
             d.reels.Add(RefCountPtr<AnimReel>());
         }},
        {"AnimPriority and int8", [](AnimTables& d) {
             // The default 127 and the value -128 are the two ends of the signed byte range.
             d.priorities.Add({0, 127, 1, EncodeRef<const int8_t>(0)});
             d.priorityValues.Add(-128);
         }},
        {"AnimFuncState", [&](AnimTables& d) {
             vyk::AnimFuncState state;
             state.factory = lookup.GetFuncStateFactory(3);
             state.priority = EncodeRef<const vyk::AnimPriority>(0);
             d.funcStates.Add(state);
             d.funcStates.Add(vyk::AnimFuncState());
         }},
        {"StateIDMap", [](AnimTables& d) {
             d.StateIDMap.Insert(S("end"), -1);
             d.StateIDMap.Insert(S("attack"), 7);
         }},
        {"int32", [](AnimTables& d) {
             // A negative number and one too large for 16 bits show that the full word is stored.
             for (int32_t word : {-5, 0, 70000})
                 d.intValues.Add(word);
         }},
        {"char", [](AnimTables& d) {
             for (char c : {'r', 'u', 'n', '\0'})
                 d.names.Add(c);
         }},
        {"AnimData*", [](AnimTables& d) { d.userData[0] = new Mark(-9); }},
        {"AnimTransition", [](AnimTables& d) {
             // The highest curve number there is; one more is what the damage test expects to be
             // refused.
             d.transitions.Add({-1.0f, EncodeRef<const vyk::AnimMotion>(0), EncodeRef<const vyk::AnimEvents>(0),
                                vyk::CurveFromNumber(vyk::kBlendCurveCount)});
         }},
        {"AnimMotion", [](AnimTables& d) {
             d.motions.Add({{1.0f, 2.0f, 3.0f}, {0.5f, -0.5f, 0.25f}, {2.0f, 2.0f, 0.5f}});
         }},
        {"AnimEvents and EventChannel", [](AnimTables& d) {
             vyk::AnimEvents events;
             events.events.Add({0.25f, vyk::EventChannel::kBy, nullptr, EncodeRef<const vyk::ArgData>(0)});
             events.events.Add({1.5f, 0, nullptr, nullptr});
             d.events.Add(std::move(events));
             d.events.Add(vyk::AnimEvents());
         }},
        {"ArgData of every type", [](AnimTables& d) {
             // Static because the arguments keep its address after this function has returned.
             // What it holds does not matter, as the effect is written by name.
             static const int kSpark = 0;
             d.args.Clear();
             const uint8_t types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
             for (uint8_t type : types) {
                 vyk::ArgData arg{};
                 arg.type = type;
                 // Gives each type a value that can be told from its neighbours': type 2 gets -3,
                 // type 7 gets 15, and the real values below give type 4 the value 2.0. Type 3 and
                 // the end type stay 0.
                 arg.value.integer = type == 2 ? -3 : type >= 6 ? 2 * type + 1 : 0;
                 if (type == 1 || type == 4 || type == 5)
                     arg.value.real = 0.5f * type;
                 d.args.Add(arg);
             }
             // Index 8 has type 9 and index 9 has type 10. These are stored by name, so the
             // numbers the loop put there, 19 and 21, are replaced before anything takes them for
             // addresses.
             d.args[8].value.pointer = nullptr;
             d.args[9].value.pointer = &kSpark;
             d.effectNames[9] = S("spark");
             d.readArgNames[8] = S("boom");
         }},
    };
    for (const auto& entry : cases) {
        AnimTables* made = MakeData();
        entry.add(*made);
        // Takes over the tables, so that they are freed at the end of the pass, also when an
        // assertion leaves the test early.
        vyk::Anim source(made);
        reeltest::Written written;
        vyk::AnimRecords::Write(written.Out(), lookup, *made);
        const std::vector<uint8_t> bytes = written.Bytes();

        auto* read = new (vyk::AllocKind::Animation) AnimTables;
        // Owns the tables before they are filled, so that a failed read still frees what had been
        // read by then.
        vyk::Anim owner(read);
        ASSERT_TRUE(vyk::AnimRecords::Read(*written.Input(bytes), *system, *read)) << entry.kind;
        // Has a symbol table of its own. The bytes can therefore agree only if the names come up
        // in the same order the second time, the state-name map included.
        reeltest::Written again;
        vyk::AnimRecords::Write(again.Out(), lookup, *read);
        EXPECT_EQ(again.Bytes(), bytes) << entry.kind;
        // Equal bytes alone would not reveal a kind of record that the writer left out both times,
        // so the counts are compared with the source tables.
        const auto counts = [](const AnimTables& d) {
            return std::vector<int32_t>{d.stateDefs.Count(), d.tTests.Count(), d.seqs.Count(),
                                        d.seqEntries.Count(), d.clips.Count(), d.UniqueAnimReels.Count(),
                                        d.reels.Count(), d.priorities.Count(), d.priorityValues.Count(),
                                        d.funcStates.Count(), d.StateIDMap.Count(), d.intValues.Count(),
                                        d.names.Count(), d.userData.Count(), d.transitions.Count(),
                                        d.motions.Count(), d.events.Count(), d.args.Count()};
        };
        EXPECT_EQ(counts(*read), counts(*made)) << entry.kind;
    }
    EXPECT_EQ(Mark::alive, 0);
}

// A joined reel is stored as its two halves: read back, it is the registered reel of the joined name
// while that lives, and made again from the halves once it is gone.
TEST_F(AnimFormatTest, JoinedReelsAreReusedByNameOrMadeAgain)
{
    RefCountPtr<AnimReel> a = MakeReel("a");
    RefCountPtr<AnimReel> b = MakeReel("b");
    RefCountPtr<AnimReel> joined(new vyk::MultiAnimReel(a.Get(), b.Get(), system));
    // Constructing the joined reel with the system has registered it under the two names with a
    // plus between them; the test does not register it itself.
    ASSERT_EQ(system->FindReel(S("a+b")), joined);
    auto* d = new (vyk::AllocKind::Animation) AnimTables;
    // There are no states in these tables, so there is none to start in.
    d->startState = -1;
    d->UniqueAnimReels.Add(joined);
    d->reels.Add(a);
    vyk::AnimClip clip{};
    clip.in = 0.0f;
    // EncodeRef adds one to the base, which gives the number of the first joined reel. Ordinary
    // reels are numbered below the base.
    clip.reel = vyk::EncodeRef<const AnimReel>(vyk::AnimClip::kUniqueReelBase);
    d->clips.Add(clip);
    vyk::Anim anim(d);
    reeltest::Written written;
    ASSERT_FALSE(anim.Write(written.Out()));
    const std::vector<uint8_t> bytes = written.Bytes();

    RefCountPtr<Animation> reused = Load(written, bytes, "layered");
    ASSERT_TRUE(reused);
    EXPECT_EQ(static_cast<vyk::Anim&>(*reused).GetData()->UniqueAnimReels[0], joined);
    EXPECT_EQ(static_cast<vyk::Anim&>(*reused).GetData()->reels[0], a);
    system->UnregisterAnimation(reused.Get());
    // The loaded animation holds the joined reel too, so it has to go before the reel can.
    reused = RefCountPtr<Animation>();

    // The source tables and the local pointer are the last two holders. The bytes were taken
    // earlier and still name both halves, which is all the loader needs to join them again.
    d->UniqueAnimReels[0] = RefCountPtr<AnimReel>();
    joined = RefCountPtr<AnimReel>();
    ASSERT_FALSE(system->FindReel(S("a+b")));
    RefCountPtr<Animation> remade = Load(written, bytes, "layered");
    ASSERT_TRUE(remade);
    const RefCountPtr<AnimReel>& made = static_cast<vyk::Anim&>(*remade).GetData()->UniqueAnimReels[0];
    auto* multi = dynamic_cast<vyk::MultiAnimReel*>(made.Get());
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetName(), S("a+b"));
    EXPECT_EQ(multi->GetBase(), a.Get());
    EXPECT_EQ(multi->GetLayered(), b.Get());
    system->UnregisterAnimation(remade.Get());

    // A clip naming a joined reel that is not there is refused.
    LogCapture log;
    vyk::AnimClip* stored = &d->clips[0];
    // Numbers a second joined reel, while the table has a single slot, now empty. Writing does not
    // check this, so the bad number reaches the payload and the loader has to refuse it.
    stored->reel = vyk::EncodeRef<const AnimReel>(vyk::AnimClip::kUniqueReelBase + 1);
    reeltest::Written beyond;
    ASSERT_FALSE(anim.Write(beyond.Out()));
    EXPECT_FALSE(Load(beyond, beyond.Bytes(), "layered"));
    EXPECT_TRUE(log.Has({"points outside"}));
}

} // namespace
