#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/tests/ShippedCreatureSupport.h"
#include "vykRender/renderdata/AnimationInst.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using shippedtest::GameFile;

// A class's entity template as far as its animation goes: its model, its script and its reels in order.
struct ClassAnimation {
    std::string name;
    std::string model;
    std::string script;
    std::vector<std::string> reels;
};

std::vector<ClassAnimation> ShippedClassesWithScripts()
{
    std::vector<ClassAnimation> classes;
    for (const auto& entry : std::filesystem::directory_iterator(VYK_DATA_DIR "/assets/etypes")) {
        if (entry.path().extension() != ".etp")
            continue;
        ClassAnimation c;
        c.name = entry.path().stem().string();
        std::istringstream etp(GameFile("assets/etypes/" + entry.path().filename().string()));
        for (std::string line; std::getline(etp, line);) {
            if (line.rfind("model ", 0) == 0)
                c.model = line.substr(6);
            else if (line.rfind("aniscript ", 0) == 0)
                c.script = line.substr(10);
            else if (line.rfind("anim ", 0) == 0)
                c.reels.push_back(line.substr(5));
        }
        if (!c.script.empty())
            classes.push_back(c);
    }
    return classes;
}

// The game's creature classes that name an animation script, each compiled as the game compiles it when
// the class is built: its script over its reels on its own model's skeleton.
class ShippedClassAnimationTest : public shippedtest::ShippedCreatureTest {};

// Every script compiles without a word, and the figures' reels move only joints their figure has: a reel
// keyed to a joint the skeleton lacks moves nothing in play.
TEST_F(ShippedClassAnimationTest, EveryClassScriptCompilesOverItsReelsAndTheFiguresReelsFitTheirSkeleton)
{
    // The joint that makes a model a figure: the grip of the right hand.
    constexpr int32_t kGrip = 201;
    // Channels of camera nodes (0x1000 | index) are the creature's bone cameras, not joints.
    constexpr uint16_t kCameraNode = 0x1000;
    const std::vector<ClassAnimation> classes = ShippedClassesWithScripts();
    std::set<std::string> names;
    for (const ClassAnimation& c : classes)
        names.insert(c.name);
    for (const char* expected : {"malrek", "cryptguard", "cryptwatch", "cryptlord", "cryptmonk", "cryptsword",
                                 "crossbow"})
        EXPECT_EQ(names.count(expected), 1u) << expected;

    for (const ClassAnimation& c : classes) {
        SCOPED_TRACE(c.name);
        UseModel(c.model);
        Make(c.script.c_str(), c.reels, c.name.c_str());
        if (!animation || !model->GetSkeleton()->FindJoint(kGrip))
            continue;
        const vyk::Skeleton& skeleton = *model->GetSkeleton();
        for (const std::string& name : c.reels) {
            vyk::RefCountPtr<vyk::AnimReel> reel = system->LoadReel(reeltest::S(name.c_str()));
            ASSERT_TRUE(reel) << name;
            for (int32_t i = 0; i < reel->GetChannelCount(); ++i) {
                const uint16_t joint = reel->GetIndex()[i].BoneId();
                if (joint & kCameraNode)
                    continue;
                EXPECT_NE(skeleton.FindJoint(joint), nullptr) << name << " moves joint " << joint;
            }
        }
    }
}

} // namespace
