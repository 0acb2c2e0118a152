/*
 * Tests the compiled form of an animation script from both ends: that a shipped script survives
 * being compiled, written and read back, and that a damaged written form is refused. The first
 * test gets its animation through the animation system, then compiles the same script directly and
 * compares the two sets of tables. The second writes a small two-state script to bytes, reads it
 * back whole, and loads it cut short and with one number altered. Both use the fixture's file back
 * end and system, so files must be in place and the reader set before anything is loaded.
 */
#include "vykAnim/anim/Anim.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykAnim/tests/SystemTestSupport.h"

#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using reeltest::S;
using vyk::Animation;
using vyk::AnimationSystem;
using vyk::RefCountPtr;

// Compiled animations as the animation system makes, writes and reads them.
class AnimSystemTest : public systemtest::SystemTest {};

TEST_F(AnimSystemTest, TheBoxCreaturesScriptCompilesAndPlaysFromItsWrittenForm)
{
    // The game's own files, where the resource manager finds them.
    auto read = [](const char* path) {
        // Opened as binary so that the compiled reel's bytes arrive unchanged. A file that can't
        // be opened gives an empty string, and the failure shows later, at the reel or animation
        // asserts.
        std::ifstream in(std::string(VYK_DATA_DIR "/") + path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    File(vyk::kResourceAnimationScript, "creatures/box") = read("assets/etypes/creatures/box.aniscr");
    File(vyk::kResourceAnimation, "box_walk") = read("resources/animations/box_walk/box_walk.anc");
    system->SetAnimationCompiler(vyk::Anim::Compile);
    system->SetAnimationReader(vyk::Anim::ReadStandard);
    AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
    reels.Add(system->LoadReel(S("box_walk")));
    ASSERT_TRUE(reels[0]);

    // Starts before GetAnimation so that a failed compile or read can be reported with its last
    // log line.
    LogCapture log;
    RefCountPtr<Animation> animation =
        system->GetAnimation(reels, nullptr, vyk::String::FromText("creatures/box"), S("box"), nullptr);
    ASSERT_TRUE(animation) << (log.lines.empty() ? "" : log.lines.back());
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty log.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    const vyk::Anim& anim = static_cast<const vyk::Anim&>(*animation);
    ASSERT_TRUE(anim.IsLinked());
    const vyk::AnimTables& data = *anim.GetData();
    EXPECT_EQ(data.reels[0], reels[0]);
    ASSERT_EQ(data.stateDefs.Count(), 2);
    EXPECT_STREQ(data.stateDefs[0].name, "st_idle");
    // Idle: walk off (blending, playing the walk, going to st_walk), stand on, keep a stand still blending
    // in, or start one.
    const vyk::AnimStateDef& idle = data.stateDefs[0];
    // An entry's index depends on its kind: for kGoToState it numbers stateDefs, for kPlaySequence
    // it numbers seqs. Transition 2 therefore goes to state 0, idle itself, while the second
    // target of transition 0 goes to state 1.
    ASSERT_EQ(idle.transitions.Count(), 4);
    ASSERT_EQ(idle.transitions[2].targets.Count(), 1);
    EXPECT_EQ(idle.transitions[2].targets[0].kind, vyk::AnimStateEntry::kGoToState);
    EXPECT_EQ(idle.transitions[2].targets[0].index, 0);
    ASSERT_EQ(idle.transitions[3].targets.Count(), 1);
    EXPECT_EQ(idle.transitions[3].targets[0].kind, vyk::AnimStateEntry::kPlaySequence);
    EXPECT_EQ(idle.transitions[0].test, vyk::AnimFuncLookup::And);
    ASSERT_EQ(idle.transitions[0].targets.Count(), 2);
    const vyk::AnimStateEntry& walkOff = idle.transitions[0].targets[0];
    EXPECT_EQ(walkOff.kind, vyk::AnimStateEntry::kPlaySequence);
    EXPECT_STREQ(data.seqs[walkOff.index].name, "sq_walk");
    ASSERT_NE(walkOff.transition, nullptr);
    EXPECT_FLOAT_EQ(walkOff.transition->blendTime, 0.3f);
    EXPECT_EQ(idle.transitions[0].targets[1].kind, vyk::AnimStateEntry::kGoToState);
    EXPECT_EQ(idle.transitions[0].targets[1].index, 1);
    // The standing clip is the reel's first frame; the walk runs the whole reel.
    ASSERT_EQ(data.clips.Count(), 2);
    EXPECT_STREQ(data.clips[1].name, "cl_idle");
    EXPECT_FLOAT_EQ(data.clips[1].out, 1.0f / 30.0f);
    EXPECT_EQ(data.clips[0].out, reels[0]->GetDuration());
    // In a linked animation this is a real pointer into its own seqEntries, not a number.
    EXPECT_EQ(data.seqs[0].first, &data.seqEntries[0]);
    EXPECT_EQ(data.StateIDMap.Count(), 3);

    // The compiled tables and the ones read back hold the same records, table by table.
    std::unique_ptr<vyk::Anim> compiled(static_cast<vyk::Anim*>(vyk::Anim::Compile(
        vyk::String::FromText((std::string(kRoot) + "assets/etypes/creatures/box.aniscr").c_str()), reels, nullptr,
        nullptr)));
    ASSERT_TRUE(compiled);
    const vyk::AnimTables& c = *compiled->GetData();
    // Twenty numbers are compared as one list, so a mismatch prints both sides in full. Both lists
    // must keep the same order; a new table belongs at the same place in each.
    EXPECT_EQ(std::vector<int32_t>({c.stateDefs.Count(), c.tTests.Count(), c.seqs.Count(),
                                    c.seqEntries.Count(), c.clips.Count(), c.reels.Count(),
                                    c.priorities.Count(), c.priorityValues.Count(), c.funcStates.Count(),
                                    c.StateIDMap.Count(), c.intValues.Count(), c.names.Count(),
                                    c.UniqueAnimReels.Count(), c.userData.Count(), c.transitions.Count(),
                                    c.motions.Count(), c.events.Count(), c.args.Count(), c.numBones, c.startState}),
              std::vector<int32_t>({data.stateDefs.Count(), data.tTests.Count(), data.seqs.Count(),
                                    data.seqEntries.Count(), data.clips.Count(), data.reels.Count(),
                                    data.priorities.Count(), data.priorityValues.Count(), data.funcStates.Count(),
                                    data.StateIDMap.Count(), data.intValues.Count(), data.names.Count(),
                                    data.UniqueAnimReels.Count(), data.userData.Count(), data.transitions.Count(),
                                    data.motions.Count(), data.events.Count(), data.args.Count(), data.numBones,
                                    data.startState}));
    // Compared as raw bytes over the whole count, so a zero byte does not end the comparison
    // early.
    EXPECT_EQ(std::memcmp(c.names.begin(), data.names.begin(), size_t(c.names.Count())), 0);
    for (int32_t i = 0; i < c.args.Count(); ++i) {
        EXPECT_EQ(c.args[i].type, data.args[i].type) << i;
        // Floats are compared through value.integer too, not as floats. For other kinds only the
        // type is compared.
        if (c.args[i].type == vyk::ArgData::kFloat || c.args[i].type == vyk::ArgData::kInteger) {
            EXPECT_EQ(c.args[i].value.integer, data.args[i].value.integer) << i;
        }
    }
    // The box creature's clips play its one reel.
    for (int32_t i = 0; i < c.clips.Count(); ++i) {
        // The same field has two forms: the directly compiled table holds the reel as a reference
        // whose index is 0, the linked one holds the reel's address.
        EXPECT_EQ(vyk::RefIndex(c.clips[i].reel), 0) << i;
        EXPECT_EQ(data.clips[i].reel, reels[0].Get()) << i;
    }
}

TEST_F(AnimSystemTest, DamagedCompiledAnimationsAreRefused)
{
    // Two states, where st_a always moves on to st_b: the target read back must be index 1, and
    // any state number above 1 is out of range.
    files.backEnd->files[Cat(kRoot, "assets/etypes/two.aniscr")] =
        "animations an_idle\nstates st_a, st_b\nstatefncs fncdef \"always\"()\nst_a always() st_b;\n"
        "sq_b cl_idle; sq_a cl_idle;\n";
    WriteReel("idle", 1.0f);
    system->SetAnimationReader(vyk::Anim::ReadStandard);
    AnimationSystem::ReelList reels = Reels({"idle"});
    std::unique_ptr<vyk::Anim> anim(static_cast<vyk::Anim*>(
        vyk::Anim::Compile(vyk::String::FromText(Cat(kRoot, "assets/etypes/two.aniscr").c_str()), reels, nullptr, nullptr)));
    ASSERT_TRUE(anim);
    reeltest::Written written;
    // Write returns false on success.
    ASSERT_FALSE(anim->Write(written.Out()));
    std::vector<uint8_t> bytes = written.Bytes();
    // Every cut of the written form is refused, never read past.
    for (size_t size = 0; size < bytes.size(); size += 7) {
        LogCapture log;
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(size));
        // Sizes run 0, 7, 14 and so on, so empty input is tried and the full length never is. Each
        // cut is a vector of its own, without the remaining bytes behind it.
        EXPECT_EQ(system->GetAnimationLoader().Load(*written.Input(cut), S("two")), nullptr) << size;
    }
    // The uncut bytes must load, which shows that the refusals above come from the cutting. This
    // has to happen before the bytes are altered below.
    std::unique_ptr<Animation> whole(system->ReadAnimation(*written.Input(bytes), "two"));
    ASSERT_TRUE(dynamic_cast<vyk::Anim*>(whole.get()));
    EXPECT_EQ(static_cast<vyk::Anim&>(*whole).GetData()->stateDefs[0].transitions[0].targets[0].index, 1);
    // A reference beyond its records is refused as well: the start state's number, just before the first
    // level-of-detail distance (the largest float).
    const uint8_t far[] = {0xff, 0xff, 0x7f, 0x7f};
    // Finding the distance by its bytes avoids a fixed offset into the format. The start state is
    // the four bytes before it, lowest byte first, so writing 9 there names a tenth state where
    // only 0 and 1 exist.
    const auto lod = std::search(bytes.begin(), bytes.end(), std::begin(far), std::end(far));
    ASSERT_NE(lod, bytes.end());
    *(lod - 4) = 9;
    LogCapture log;
    EXPECT_EQ(system->GetAnimationLoader().Load(*written.Input(bytes), S("two")), nullptr);
    // The length is unchanged, so the refusal must come from the range check and not from running
    // out of input; the message confirms which.
    EXPECT_TRUE(log.Has({"Anim::Read", "points outside"}));
    EXPECT_TRUE(log.Has({"AnimationLoader::Load", "two"}));
}

} // namespace
