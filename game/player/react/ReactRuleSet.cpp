/*
 * Holds the compiled rules, starts their compile and hands reactions to a run. The yyBuildReact
 * functions check that a rule set exists and has no tests, then pair a parse context with a
 * scanner over a file or over text and pass both to Build. Lookups of reactions and actions answer
 * null until a build has ended with a usable set. RunReaction goes through such a lookup, while
 * the static functions take an entry list as given.
 */
#include "game/player/react/ReactRuleSet.h"

#include "game/player/react/ReactFlexLexer.h"
#include "game/player/react/ReactParseContext.h"
#include "game/player/react/ReactParser.h"
#include "game/player/react/ReactRun.h"
#include "game/player/react/ReactTest.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSys/log/DebugLog.h"

namespace {

// Steps 4 to 8 of a build, on a scanner whose input is open.
void Build(ReactParseContext& context, reactFlexLexer& scanner)
{
    context.Prepare();
    context.SetLine(1);
    // A syntax error and a failure noted during an accepted parse both skip Resolve, and the set
    // stays unusable, as Prepare left it.
    if (ReactParser::Parse(context, scanner) == 0 && !context.Failed())
        context.Resolve();
}

ReactRuleSet* RulesToBuild()
{
    ReactRuleSet* rules = ReactRuleSet::Instance();
    if (!rules)
        DebugPrint("yyBuildReact: there is no rule set to build\n");
    return rules && rules->TestCount() == 0 ? rules : nullptr;
}

} // namespace

const ReactEntry* ReactRuleSet::Reaction(int32_t index) const
{
    // A predefined reaction that the file never defined has no first entry to point to.
    if (!m_usable || index < 0 || index >= m_reactions.Count() || m_reactions[index].entries.IsEmpty())
        return nullptr;
    return m_reactions[index].entries.begin();
}

const ReactTerm* ReactRuleSet::Action(int32_t number) const
{
    return m_usable && number >= 0 && number < kActionCount ? m_actions[number] : nullptr;
}

vyk::BehaviorCreator ReactRuleSet::RunReaction(int32_t index, ReactSubject& state, vyk::Behavior* caller) const
{
    const ReactEntry* entries = Reaction(index);
    return entries ? RunReactionList(entries, state, caller) : nullptr;
}

vyk::BehaviorCreator ReactRuleSet::RunReactionList(const ReactEntry* entries, ReactSubject& state,
                                                   vyk::Behavior* caller)
{
    if (!entries)
        return nullptr;
    return RunOnInputNow(state, caller, [&](ReactRun& run) { return run.RunList(entries); });
}

vyk::BehaviorCreator ReactRuleSet::RunNestedReaction(const ReactEntry* entries, const vyk::ChannelSource& channels,
                                                     ReactSubject& state, vyk::Behavior* caller,
                                                     const ReactInputSnapshot& snapshot)
{
    ReactRun run(channels, state, caller, snapshot);
    // The entries must not be null here, since RunList reads the first one unchecked.
    return run.RunList(entries);
}

void yyBuildReact(const char* path)
{
    ReactRuleSet* rules = RulesToBuild();
    if (!rules)
        return;
    ReactParseContext context(*rules);
    reactFlexLexer scanner(context, vyk::String::FromText(path));
    if (!scanner.Opened()) {
        DebugPrint("yyBuildReact unable to open %s\n", path);
        // Prepare has not run yet, so the set is left as it was.
        return;
    }
    Build(context, scanner);
}

void BuildPlayerReactRules()
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    // Tested ahead of RulesToBuild so that no path is resolved, and no message printed, when there
    // is nothing to build.
    if (!resources || !ReactRuleSet::Instance() || ReactRuleSet::Instance()->TestCount() > 0)
        return;
    const vyk::String path = resources->ResolvePath(vyk::kResourceReactRules, vyk::String::FromText("malrek"));
    yyBuildReact(path.CText());
}

void yyBuildReactText(const char* text, size_t size, const char* file)
{
    ReactRuleSet* rules = RulesToBuild();
    if (!rules)
        return;
    ReactParseContext context(*rules);
    reactFlexLexer scanner(context, text, size, vyk::String::FromText(file));
    Build(context, scanner);
}
