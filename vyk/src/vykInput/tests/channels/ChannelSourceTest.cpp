#include "vykInput/channels/ChannelSource.h"

#include "tests/support/FakeInput.h"
#include "vykInput/channels/ChannelMap.h"
#include "vykInput/channels/ChannelSwitch.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using vyk::ChannelSource;

int32_t PositionOf(const ChannelSource* source)
{
    const vyk::Array<ChannelSource*>& registered = ChannelSource::Registered();
    for (int32_t i = 0; i < registered.Count(); ++i)
        if (registered[i] == source)
            return i;
    return -1;
}

// A dependency graph: the sources in construction order, each with the names of the sources it reads,
// and the order one frame must update them in.
struct Graph {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> sources;
    std::vector<std::string> order;
};

void PrintTo(const Graph& graph, std::ostream* out)
{
    *out << graph.name;
}

class SortTest : public testing::TestWithParam<Graph> {};

TEST_P(SortTest, OneFrameUpdatesEverySourceOnceAfterTheSourcesItReads)
{
    const Graph& graph = GetParam();
    std::vector<std::string> log;
    std::vector<std::unique_ptr<FakeChannelSource>> sources;
    auto find = [&](const std::string& name) -> FakeChannelSource* {
        for (size_t i = 0; i < graph.sources.size(); ++i)
            if (graph.sources[i].first == name)
                return sources[i].get();
        return nullptr;
    };
    for (const auto& [name, inputs] : graph.sources)
        sources.push_back(std::make_unique<FakeChannelSource>(name, &log));
    for (size_t i = 0; i < graph.sources.size(); ++i)
        for (const std::string& input : graph.sources[i].second)
            sources[i]->inputs.push_back(find(input));

    ChannelSource::UpdateAll();
    EXPECT_EQ(log, graph.order);
    EXPECT_FALSE(ChannelSource::SortPending());

    log.clear();
    ChannelSource::UpdateAll(); // no new source: the same order again, without a sort
    EXPECT_EQ(log, graph.order);
}

INSTANTIATE_TEST_SUITE_P(
    Graphs, SortTest,
    testing::Values(
        Graph{"Independent", {{"a", {}}, {"b", {}}, {"c", {}}}, {"a", "b", "c"}},
        Graph{"ChainBuiltBackwards", {{"c", {"b"}}, {"b", {"a"}}, {"a", {}}}, {"a", "b", "c"}},
        // Sources of one level keep their construction order: c before b.
        Graph{"Diamond", {{"d", {"b", "c"}}, {"c", {"a"}}, {"b", {"a"}}, {"a", {}}}, {"a", "c", "b", "d"}},
        Graph{"LongAndShortPaths", {{"e", {"a", "d"}}, {"d", {"c"}}, {"c", {"b"}}, {"b", {"a"}}, {"a", {}}},
              {"a", "b", "c", "d", "e"}},
        // The cycle a <-> b, and c reading it, go last in their old order; d has no inputs.
        Graph{"Cycle", {{"a", {"b"}}, {"b", {"a"}}, {"c", {"a"}}, {"d", {}}}, {"d", "a", "b", "c"}},
        Graph{"SourceReadingItself", {{"a", {"a"}}, {"b", {}}}, {"b", "a"}},
        Graph{"CycleAfterAChain", {{"x", {"y"}}, {"y", {"x", "b"}}, {"b", {"a"}}, {"a", {}}},
              {"a", "b", "x", "y"}}),
    [](const testing::TestParamInfo<Graph>& info) { return std::string(info.param.name); });

TEST(ChannelSourceTest, AMapReadingASwitchReadingADeviceUpdatesAfterThemWhateverTheConstructionOrder)
{
    vyk::ChannelMap map(4, 1);
    vyk::ChannelSwitch<2> channelSwitch(false);
    FakeChannelSource device;
    map.SetDigital(0, &channelSwitch, 0);
    channelSwitch.SetSource(1, &device);

    EXPECT_TRUE(ChannelSource::SortPending());
    ChannelSource::UpdateAll();
    EXPECT_LT(PositionOf(&device), PositionOf(&channelSwitch));
    EXPECT_LT(PositionOf(&channelSwitch), PositionOf(&map));
    EXPECT_EQ(channelSwitch.Level(), 1); // it reads the device and the null source, both level 0
    EXPECT_EQ(map.Level(), 2);
}

TEST(ChannelSourceTest, ASourceIsUpdatedFromTheFrameAfterItIsBuiltAndNotAfterItIsGone)
{
    std::vector<std::string> log;
    FakeChannelSource first("first", &log);
    ChannelSource::UpdateAll();
    {
        FakeChannelSource second("second", &log);
        second.inputs.push_back(&first);
        EXPECT_TRUE(ChannelSource::SortPending());
        ChannelSource::UpdateAll();
    }
    EXPECT_FALSE(ChannelSource::SortPending()); // removal keeps the order valid
    ChannelSource::UpdateAll();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "second", "first"}));
}

} // namespace
