/*
 * Checks the text file that WriteVYAniModel produces for an animated model, and the inputs it
 * refuses. The fixture builds one small skinned model, and Export writes a list of models into a
 * scratch folder by swapping the global file system for one call. The first test compares the
 * output with a stored golden file and makes sure the model is unchanged, the second follows quad
 * corners back to vertex positions, and the third breaks one precondition at a time. The expected
 * numbers all follow from the fixture's six vertices, so changing the model means changing the
 * golden file and the corner table too.
 */
#include "vykRender/model/AnimModelExport.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/tests/renderdata/DeviceModelFixtures.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using rendertest::RenderDataBuilder;
using vyk::Array;
using vyk::EditModel;
using vyk::RefCountPtr;
using vyk::Vec3;
using Slot = vyk::RenderModelElementIndex;

namespace {

// Splits at newlines and drops them. A carriage return would stay at the end of its line, which is
// why the golden test looks for one in the raw text first.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Six vertices p(i) = (i + 0.5, 2i, 10 - i) over three joints: root holds 0-2, arm 3-5, tip none. Vertices 1
// and 2 lean on joint 2 by 0.25, vertex 4 on joint 0 by 0.123456; vertex 5's weight 0.00005 cuts to 0.
// Three list triangles in one group, one more in a second group that also has a strip.
class AnimModelExportTest : public ::testing::Test {
protected:
    AnimModelExportTest()
    {
        model->renderData = RenderDataBuilder()
                                .Positions({{0.5f, 0, 10}, {1.5f, 2, 9}, {2.5f, 4, 8}, {3.5f, 6, 7}, {4.5f, 8, 6},
                                            {5.5f, 10, 5}})
                                .Triangles(0, {0, 1, 2, 3, 4, 5, 2, 1, 4})
                                .Triangles(1, {5, 0, 3})
                                .Records<vyk::RME_floats>(Slot::vtxweigh, {0, 0.25f, 0.25f, 0, 0.123456f, 0.00005f})
                                .Records<vyk::RME_uint16s>(Slot::jointidx, {0, 2, 2, 0, 0, 1})
                                .Data();
        auto* prims = model->renderData->GetElementAs<vyk::RME_primgroups>(Slot::prims);
        // The strip is added to a group that also has a list triangle, so the quad count can show
        // that the strip is left out without the group being lost.
        prims->records[1].NStrips = 1;
        prims->records[1].stripLengths.Add(3);

        // The first two arguments are the joint's first vertex and its vertex count: root starts
        // at 0 with 3, arm at 3 with 3, and tip at 6 with none.
        vyk::BoneData root = rendertest::Joint(0, 3, 0, 0);
        root.name = vyk::String::FromText("root");
        root.parentMatrixIndex = -1;
        vyk::BoneData arm = rendertest::Joint(3, 3, 1, 1);
        arm.name = vyk::String::FromText("arm");
        arm.Pivot_Vec = {1, 2, 3};
        arm.rotOrder = 3;
        arm.rotationLimits[0] = {1, 0, -45, 0};
        arm.rotationLimits[1] = {0, 1, 0, 90};
        arm.rotationLimits[2] = {1, 1, -10.5f, 10.5f};
        vyk::BoneData tip = rendertest::Joint(6, 0, 2, 2);
        tip.name = vyk::String::FromText("tip");
        tip.parentMatrixIndex = 1;
        tip.Pivot_Vec = {1.5f, 2, 3};
        for (const vyk::BoneData& joint : {root, arm, tip})
            model->skeleton.Add(joint);
        models.Add(model);
    }

    // Writes through the default file system, rooted in the scratch folder for the one call.
    bool Export(const char* name, const Array<RefCountPtr<EditModel>>& list)
    {
        vyk::FileSystem* previous = vyk::FileSystem::Default();
        RefCountPtr<vyk::FileSystem> hostFiles =
            new vyk::FileSystem(new vyk::PosixHDFileSystem(vyk::String::FromText(folder.Path().c_str()),
                                                         vyk::PosixHDFileSystem::kFixedDisk),
                               vyk::String(), vyk::PosixHDFileSystem::kFixedDisk);
        vyk::FileSystem::SetDefault(hostFiles.Get());
        vyk::HDPathMode = vyk::kHDPathRooted;
        bool written = vyk::WriteVYAniModel(name, vyk::ChunkOutput::kText, list);
        vyk::HDPathMode = vyk::kHDPathDataFolder;
        // The default file system and the path mode are global, so both are set back before the
        // return. The old file system has to be the default again by then, as hostFiles drops its
        // reference at the end of this call.
        vyk::FileSystem::SetDefault(previous);
        return written;
    }

    ScratchFolder folder;
    RefCountPtr<EditModel> model = new EditModel;
    Array<RefCountPtr<EditModel>> models;
};

TEST_F(AnimModelExportTest, WritesTheGoldenTextAndLeavesTheModelAsItWas)
{
    ASSERT_TRUE(Export("exported.txt", models));
    std::string text = folder.Contents("exported.txt");
    EXPECT_EQ(text.find('\r'), std::string::npos) << "Linux line ends";
    std::vector<std::string> lines = Lines(text);
    std::vector<std::string> golden = Lines(ScratchFolder::Read(Cat(VYK_TEST_DATA, "/model/AnimModelExport.txt")));
    // The sizes have to match before the loop, which uses one index for both lists.
    ASSERT_EQ(lines.size(), golden.size()) << text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The second line holds the time of writing, which differs on each run, so it is matched
        // by pattern below instead.
        if (i != 1) {
            EXPECT_EQ(lines[i], golden[i]) << "line " << i + 1;
        }
    }
    // The time stamp is the C library's asctime text, which ends the line.
    std::regex stamp("# Maya scene file to QMTR model file converter Version 1\\.0 on "
                     "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}");
    EXPECT_TRUE(std::regex_match(lines[1], stamp)) << lines[1];

    const auto& weights = model->renderData->GetElementAs<vyk::RME_floats>(Slot::vtxweigh)->records;
    // The file has shortened weights, such as 0.00005 cut to 0, but the model has to keep the
    // exact values it came with.
    const float original[6] = {0, 0.25f, 0.25f, 0, 0.123456f, 0.00005f};
    ASSERT_EQ(weights.Count(), 6);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(weights[i], original[i]) << i;
    // No element may be left marked as changed by the export, and the joints' vertex ranges below
    // have to stand as they were built.
    EXPECT_EQ(model->renderData->DirtyMask(), 0u);
    EXPECT_EQ(model->skeleton[0].numVerts, 3);
    EXPECT_EQ(model->skeleton[1].firstVertIndex, 3);
}

TEST_F(AnimModelExportTest, EachQuadCornerNamesTheVertexLineOfItsPosition)
{
    ASSERT_TRUE(Export("exported.txt", models));
    std::map<int, Vec3> vertexLines;
    std::vector<std::vector<int>> quads;
    for (const std::string& line : Lines(folder.Contents("exported.txt"))) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "vertex:") {
            int v;
            Vec3 p;
            in >> v >> p.x >> p.y >> p.z;
            // Positions are kept by the number written on the line, so the check holds whatever
            // order the vertices are written in.
            vertexLines[v] = p;
        } else if (tag == "quad:") {
            // Five numbers follow the tag: the quad's own number and then its four corners.
            std::vector<int> quad(5);
            for (int& value : quad)
                in >> value;
            quads.push_back(quad);
        }
    }
    const auto& positions = model->renderData->GetElementAs<vyk::RME_Vectors>(Slot::position)->records;
    // The three list triangles of the first group, then the single one of the second, as the
    // fixture gave them. Quad 3 starts at vertex 5, so its first corner has to lead to a vertex
    // line reading 5.5, 10, 5.
    const uint16_t corners[4][3] = {{0, 1, 2}, {3, 4, 5}, {2, 1, 4}, {5, 0, 3}};
    ASSERT_EQ(quads.size(), 4u) << "strips are not written";
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(quads[q][0], q);
        EXPECT_EQ(quads[q][4], quads[q][1]) << "the fourth corner repeats the first";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(vertexLines.at(quads[q][k + 1]), positions[corners[q][k]]) << "quad " << q << " corner " << k;
    }
}

TEST_F(AnimModelExportTest, AModelWithoutASecondJointPerVertexIsRefusedBeforeTheFileIsOpened)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything. Each
        // gets both the model and the list, as one case empties the list and the others alter the
        // model.
        void (*change)(RefCountPtr<EditModel>& model, Array<RefCountPtr<EditModel>>& list);
    };
    const Case cases[] = {
        {"an empty list", [](RefCountPtr<EditModel>&, Array<RefCountPtr<EditModel>>& list) { list.Clear(); }},
        {"no render data", [](RefCountPtr<EditModel>& m, Array<RefCountPtr<EditModel>>&) { m->renderData = nullptr; }},
        {"a rigid model: no weights",
         [](RefCountPtr<EditModel>& m, Array<RefCountPtr<EditModel>>&) { m->renderData->ClearElement(Slot::vtxweigh); }},
        {"no second-joint indices",
         [](RefCountPtr<EditModel>& m, Array<RefCountPtr<EditModel>>&) { m->renderData->ClearElement(Slot::jointidx); }},
        {"fewer weights than vertices",
         [](RefCountPtr<EditModel>& m, Array<RefCountPtr<EditModel>>&) {
             // Leaves five weights for six vertices, so the last vertex has none.
             m->renderData->GetElementAs<vyk::RME_floats>(Slot::vtxweigh)->records.RemoveLast();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefCountPtr<EditModel> changed = new EditModel;
        changed->renderData = new vyk::RenderModelData(*model->renderData);
        // One case removes a weight in place. Giving the changed model its own copy of the weights
        // keeps the fixture's six whole for the final export and for the copies made in other
        // cases.
        changed->renderData->SetElementMarked(
            Slot::vtxweigh, vyk::RME_floats::CopyOf(*model->renderData->GetElementAs<vyk::RME_floats>(Slot::vtxweigh)));
        changed->skeleton = model->skeleton;
        Array<RefCountPtr<EditModel>> list;
        list.Add(changed);
        // The list already refers to the same model object, so a change made through this pointer
        // is what the exporter sees.
        c.change(changed, list);
        LogCapture log;
        EXPECT_FALSE(Export("refused.txt", list));
        // The checks come before the file is opened, so a refusal does not even leave an empty
        // file behind.
        EXPECT_FALSE(folder.Has("refused.txt"));
        EXPECT_EQ(log.Count("WriteVYAniModel: "), 1) << log.All();
    }
    // The model is valid here and only the folder is missing, so the failure has to come from
    // opening the file.
    EXPECT_FALSE(Export("missing/folder/exported.txt", models)) << "a file that cannot be opened";
}

} // namespace
