// Linking: turning what a script defined into the compiled animation's data.

#include "vykAnim/compiler/AnimScriptCompiler.h"
#include "vykAnim/reel/AnimReel.h"

#include <utility>

namespace vyk {

namespace {

// Derived states carry their machine's number after '#': one digit character from '1'.
constexpr int32_t kMaxDerivedState = 15;

// The text of a label after its three-character kind prefix ("st_", "sq_").
const char* AfterPrefix(const char* label)
{
    for (int32_t i = 0; i < 3; ++i) {
        if (!label[i])
            return label + i;
    }
    return label + 3;
}

} // namespace

AnimTables* AnimScriptCompiler::Link()
{
    AnimTables* data = m_output;
    if (!data)
        return nullptr;

    data->startState = m_startState;
    for (int32_t i = 0; i < kMaxLods; ++i)
        data->LODTests[i] = m_lodTests[i];
    data->CheapLinkDistSqr = m_cheapLinkDistSqr;

    // The labels of the states by index.
    Array<Symbol> labels{AllocKind::Animation};
    for (int32_t i = 0; i < m_stateDefs.Count(); ++i)
        labels.Add(Symbol());
    for (const auto& [label, index] : m_stateMap) {
        if (index >= 0 && index < labels.Count() && labels[index].IsEmpty())
            labels[index] = label;
    }

    Array<AnimStateDef> defs{AllocKind::Animation};
    for (int32_t i = 0; i < m_stateDefs.Count(); ++i) {
        AnimStateDef def = m_stateDefs[i];
        const char* label = labels[i].CText();

        // A state the script gave no transitions plays its own sequence, made from its clip if need be.
        if (def.transitions.IsEmpty()) {
            const String seqName = String::FromText("sq_") + String::FromText(AfterPrefix(label));
            int32_t seq = SeqIndex(seqName.CText());
            if (seq == kUndefined && AutoDefineSeq(seqName.CText()) == 0)
                seq = SeqIndex(seqName.CText());
            if (seq == kUndefined || seq < 0) {
                // Only this state goes without: the states after it still get theirs.
                Report(":Sequence %s not defined in file %s at line %d\n", seqName.CText(), FileText(), m_line);
            } else {
                AnimTransTest automatic{nullptr, m_lookup ? m_lookup->GetTest(0) : nullptr, {}};
                automatic.targets.Add(AnimStateEntry{AnimStateEntry::kPlaySequence, seq, nullptr, nullptr, 0});
                def.transitions.Add(automatic);
            }
        }

        // Each derived state runs on the machine its number names, alongside every transition of its base.
        for (int32_t n = 1; n <= kMaxDerivedState; ++n) {
            char suffix[3] = {'#', char('0' + n), 0};
            const int32_t derived = StateIndex((String::FromText(label) + String::FromText(suffix)).CText());
            if (derived < 0)
                continue;
            for (AnimTransTest& transition : def.transitions) {
                transition.targets.Add(
                    AnimStateEntry{AnimStateEntry::kSpawnState, derived, nullptr, nullptr, uintptr_t(n)});
            }
        }
        defs.Add(std::move(def));
    }

    // Sequences, flattened into one run of entries.
    Array<AnimSeq> sequences{AllocKind::Animation};
    Array<AnimSeqEntry> entries{AllocKind::Animation};
    // The label of each sequence, the first in label order where two name one sequence.
    Array<const char*> seqNames{AllocKind::Animation};
    seqNames.AddEach(m_sequences.Count(), [](int32_t) { return static_cast<const char*>(nullptr); });
    for (const auto& [label, index] : m_seqMap) {
        if (index >= 0 && index < seqNames.Count() && !seqNames[index])
            seqNames[index] = label.CText();
    }
    for (int32_t i = 0; i < m_sequences.Count(); ++i) {
        const SeqRecord& record = m_sequences[i];
        const char* name = seqNames[i];
        const int32_t first = record.entries.IsEmpty() ? 0 : entries.Count() * 2 + 1;
        for (AnimSeqEntry entry : record.entries) {
            // An entry of a clip that was never made (a name that no clip or animation had) has nothing to play.
            if (entry.clip >= m_clips.Count()) {
                Fail("Sequence %s plays clip %d, which does not exist, in file %s\n", name ? name : "?", entry.clip,
                     FileText());
                entry.clip = -1;
            }
            entries.Add(entry);
        }
        sequences.Add(AnimSeq{RefOfNumber<const AnimSeqEntry>(first), RefOfNumber<const AnimEvents>(record.events),
                              RefOfNumber<const char>(name ? AddPoolString(name) : 0)});
    }

    // Clips: times left unset run over the whole reel.
    for (AnimClip& clip : m_clips) {
        if (clip.in == -1.0f)
            clip.in = 0.0f;
        if (clip.out == -1.0f) {
            const AnimReel* reel = ClipReel(clip);
            clip.out = reel ? reel->GetDuration() : 0.0f;
        }
    }
    CheckClipRange();

    data->stateDefs = std::move(defs);
    data->seqs = std::move(sequences);
    data->seqEntries = std::move(entries);
    data->clips = std::move(m_clips);
    for (const RefCountPtr<AnimReel>& reel : *m_reels)
        data->reels.Add(reel);
    data->transitions = std::move(m_transitions);
    data->motions = std::move(m_motions);
    data->events = std::move(m_eventLists);

    for (const auto& [label, index] : m_stateMap)
        data->StateIDMap.Insert(Symbol::FromText(AfterPrefix(label.CText())), index);

    data->numBones = m_jointCounter;
    data->intValues = std::move(m_structData);
    data->priorities = std::move(m_priorities);
    data->priorityValues = std::move(m_priorityBytes);
    data->tTests = std::move(m_tests);
    data->args = std::move(m_args);
    data->sounds = std::move(m_sounds);
    data->effectNames = std::move(m_effectNames);
    data->funcStates = std::move(m_funcStates);
    data->names = std::move(m_stringPool);
    data->UniqueAnimReels = std::move(m_uniqueReels);

    // User data, made once the rest of the data is in place, since the functions read it.
    Array<AnimData*> userData{AllocKind::Animation};
    for (int32_t i = 0; i < m_userData.Count() && i < data->stateDefs.Count(); ++i) {
        const StateUserData& record = m_userData[i];
        if (!record.function)
            continue;
        const int32_t argIndex = RefIndex(RefOfNumber<const ArgData>(record.args));
        const ArgData* args = argIndex >= 0 && argIndex < data->args.Count() ? &data->args[argIndex] : nullptr;
        userData.Add(record.function(data, i, args));
        data->stateDefs[i].userData = EncodeRef<const AnimData>(userData.Count() - 1);
    }
    data->userData.Reserve(userData.Count());
    for (AnimData* made : userData)
        data->userData.Add(made);
    return data;
}

} // namespace vyk
