// Feeds arbitrary bytes to the planning data as a planning file. The readers must stay inside the bytes
// and either drop the file or give a graph whose lists hold together: every in-use node's links lead to
// in-use nodes and name existing link infos, every node of the graph sits in its block. A graph taken is
// written, read and written again, and the two writes must be the same bytes.
//
// Seeds (corpus/PlanFileFuzz): the empty graph, a small graph with a bent link and a block spacing, and
// the demo level's planning file.

#include "fuzz/FuzzSupport.h"
#include "game/planning/graph/PlanningData.h"
#include "vykFile/chunk/MemResourceInput.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace PlanFileFuzz {

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckGraph(const PlanningData& data)
{
    const PlanningGraph& graph = *data.graph;
    int32_t inUse = 0;
    for (int32_t node = graph.FirstNode(); node != -1; node = graph.NextNode(node)) {
        Require(++inUse <= graph.NodeRecordCount());
        const PlanBlock* block = data.blockIndex->FindBlock(
            PlanBlockIndex::BlockCoordinateXY(graph.NodePosition(node).x),
            PlanBlockIndex::BlockCoordinateXY(graph.NodePosition(node).y),
            PlanBlockIndex::BlockCoordinateZ(graph.NodePosition(node).z));
        Require(block && block->nodes.Contains(node));
        int32_t links = 0;
        for (int32_t link = graph.FirstLink(node); link != -1; link = graph.NextLink(link)) {
            Require(++links <= graph.LinkRecordCount());
            const PlanNode* target = graph.GetNode(graph.LinkTarget(link));
            Require(target != nullptr);
            const uint16_t info = graph.LinkInfoIndex(link);
            Require(info == PlanningGraph::kNoInfo || graph.GetLinkInfo(info) != nullptr);
            (void)graph.GetLinkPoints(node, graph.LinkTarget(link));
        }
    }
}

std::vector<uint8_t> Written(const PlanningData& data)
{
    vyk::Array<uint8_t> bytes(vyk::AllocKind::Planner);
    Require(data.WriteFile(bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    const vyk::String name = vyk::String::FromText("fuzz.pln");
    {
        // Exactly the input's bytes, so that reading past them is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
        if (size)
            std::memcpy(exact.get(), data, size);
        PlanningData planning;
        vyk::MemResourceInput input(exact.get(), static_cast<int32_t>(size));
        const bool taken = planning.Read(input, name);
        Require(planning.graph && planning.blockIndex);
        if (taken) {
            CheckGraph(planning);
            const std::vector<uint8_t> first = Written(planning);
            PlanningData again;
            vyk::MemResourceInput reread(first.data(), static_cast<int32_t>(first.size()));
            Require(again.Read(reread, name));
            CheckGraph(again);
            Require(Written(again) == first);
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace PlanFileFuzz
