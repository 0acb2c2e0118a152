/*
 * Checks the services the UI offers its components: formatting checked against argument kinds,
 * string lookup with defaults, fetching raw components by name, and building components from
 * entities. Most of them report failure by a log message and a fallback result rather than by
 * stopping, so the fixture captures the log and the tests compare both. The last test registers a
 * component class and builds it through a creature to see which init record reaches it.
 */
#include "game/ui/component/FormatCheck.h"
#include "game/ui/component/Text.h"
#include "game/ui/component/UI.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/tables/StringTable.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykSound/core/Sound.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class UIServicesTest : public ::testing::Test {
protected:
    // A table "ui/test" of the source's keys.
    vyk::RefCountPtr<vyk::StringTable> Table(const std::string& source)
    {
        // Source text is parsed into keywords first, and the table is then built from them. Its
        // name, ui/test, is what the log messages are expected to quote.
        vyk::KeywordTable keywords;
        vyk::ParseStringTableSource(reinterpret_cast<const uint8_t*>(source.data()), uint32_t(source.size()),
                                    S("ui/test.txt"), keywords);
        return vyk::RefCountPtr<vyk::StringTable>(new vyk::StringTable(keywords, Sym("ui/test"), nullptr));
    }

    SymbolScope symbols;
    LogCapture log;
};

// The kinds string has one letter per argument: d for integers, which %x, %c and %u take too, f
// for floating point and s for text. Arguments left over are accepted, but a conversion without an
// argument is not.
TEST(FormatCheckTest, ConversionsMustTakeArgumentsOfTheirKinds)
{
    struct Case {
        const char* format;
        const char* kinds;
        bool matches;
    };
    // A star for width or precision takes an integer of its own, so "%*d" needs "dd". Length
    // modifiers, positions, %n, %p and unfinished conversions are refused whatever the arguments.
    const Case cases[] = {
        {"no conversions", "", true},
        {"100%% sure", "", true},
        {"%d of %s", "ds", true},
        {"%-04d|%+.2f|%10.3s|%x|%c|%u", "dfsddd", true},
        {"%lf and %Le", "ff", false},
        {"%*d", "dd", true},
        {"%.*s", "ds", true},
        {"unused trailing arguments", "ds", true},
        // The translated text that crashed: a text conversion met by an int.
        {"%s", "d", false},
        {"%d", "s", false},
        {"%f", "d", false},
        {"%d %d", "d", false},
        {"%*d", "d", false},
        {"%ld", "d", false},
        {"%hhd", "d", false},
        {"%zu", "d", false},
        {"%n", "d", false},
        {"%p", "d", false},
        {"%1$s", "s", false},
        {"ends in %", "", false},
        {"ends in %-5", "d", false},
        {"%y", "d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMatchesArguments(c.format, c.kinds), c.matches) << c.format << " with '" << c.kinds << "'";
    // A null on either side counts as a mismatch, even when the format would need no arguments.
    EXPECT_FALSE(FormatMatchesArguments("%d", nullptr));
    EXPECT_FALSE(FormatMatchesArguments(nullptr, ""));
}

TEST_F(UIServicesTest, FormattedTextFormatsMatchingArgumentsAndCutsToTheBuffer)
{
    const auto table = Table("KeywordTable{string score=\"%s scored %d\";}");
    EXPECT_EQ(Std(UI::GetFormattedText(table.Get(), "score", 64, "sd", "Malrek", 42)->Source()), "Malrek scored 42");
    // The size includes the terminator: 7 leaves room for the six characters of "Malrek", and 1
    // leaves room for none.
    EXPECT_EQ(Std(UI::GetFormattedText(table.Get(), "score", 7, "sd", "Malrek", 42)->Source()), "Malrek");
    EXPECT_EQ(Std(UI::GetFormattedText(table.Get(), "score", 1, "sd", "Malrek", 42)->Source()), "");
    // Cutting a text short is not reported as an error.
    EXPECT_TRUE(log.lines.empty()) << log.All();
}

TEST_F(UIServicesTest, MismatchedFormatIsNamedAndShownUnformatted)
{
    const auto table = Table("KeywordTable{string score=\"%s scored %d\";}");
    // The first argument is declared an integer where the format wants text, so nothing is
    // formatted and the raw format becomes the text.
    const auto text = UI::GetFormattedText(table.Get(), "score", 64, "dd", 7, 42);
    EXPECT_EQ(Std(text->Source()), "%s scored %d");
    EXPECT_TRUE(log.Has({"'score'", "'ui/test'"})) << log.All();
}

TEST_F(UIServicesTest, MissingKeyGivesTheDefaultWithTheMessage)
{
    const auto table = Table("KeywordTable{string yes=\"Yes\";}");
    EXPECT_EQ(Std(UI::GetString(table.Get(), "yes")), "Yes");
    EXPECT_EQ(Std(UI::GetString(table.Get(), "no", S("No?"))), "No?");
    // A single message is expected in total, so finding "yes" must have logged nothing.
    EXPECT_TRUE(log.HoldsOnly("ui: cannot get string by keyword 'no' from the existing string table resource "
                              "'ui/test'; defaulting its value"))
        << log.All();
    // Without a table the result is still a text object, with an empty source, so the caller can
    // use it directly.
    EXPECT_EQ(Std(UI::GetText(nullptr, "yes")->Source()), "");
}

TEST_F(UIServicesTest, FetchRawComponentTakesTheFirstOfTheNameOut)
{
    RawComponentList list(vyk::AllocKind::Ui);
    // Addresses made from plain integers: the test just compares them and never looks behind them.
    auto* first = reinterpret_cast<Creature*>(uintptr_t(0x10));
    auto* second = reinterpret_cast<Creature*>(uintptr_t(0x20));
    list.Add(RawComponent{S("cut"), first});
    list.Add(RawComponent{S("fade"), second});
    list.Add(RawComponent{S("cut"), second});
    // Fetching removes the entry, so asking again for the same name gives the next one with it.
    // After two fetches the fade entry alone remains.
    EXPECT_EQ(FetchRawComponent(list, "cut"), first);
    EXPECT_EQ(FetchRawComponent(list, "cut"), second);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(FetchRawComponent(list, "cut"), nullptr);
    EXPECT_TRUE(log.HoldsOnly("FetchRawComponent: cannot fetch component 'cut'; the code will probably crash\n"))
        << log.All();
    // A failed fetch takes nothing out of the list.
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(UIServicesTest, MakeComponentReportsOnlyAFailedCast)
{
    int built = 0;
    // The second argument is null in both calls; the last pointer decides whether a message
    // appears.
    MakeComponent("ScreenCut", nullptr, &built);
    EXPECT_TRUE(log.lines.empty());
    MakeComponent("ScreenCut", nullptr, nullptr);
    EXPECT_TRUE(log.Has({"MakeComponent:", "'ScreenCut'"})) << log.All();
}

TEST_F(UIServicesTest, ServicesWithoutTheirManagersFailWithTheirMessages)
{
    // The fixture sets up no managers, so each call must return null or an empty list instead of
    // failing hard.
    EXPECT_EQ(UI::CreateEntity("ui/GameUI"), nullptr);
    EXPECT_TRUE(UI::LoadRegion("ui/hud").IsEmpty());
    EXPECT_EQ(UI::GetSound("sfx/ScriptedSND/General/MNU_select").Get(), nullptr);
    EXPECT_EQ(UI::BuildComponent(nullptr, nullptr), nullptr);
    EXPECT_TRUE(log.Has({"ui: cannot create entity of type 'ui/GameUI'; the code will probably crash"}));
    EXPECT_TRUE(log.Has({"ui: cannot load ui region 'ui/hud'"}));
    EXPECT_TRUE(log.Has({"ui: cannot get sound resource 'sfx/ScriptedSND/General/MNU_select'"}));
}

// A component that keeps the label of the init record it was given, when the record is its own kind.
class LabelledComponent : public Component {
public:
    // Hides the base record's name inside this class, which is why Init has to spell out
    // Component::InitArgs.
    struct InitArgs : Component::InitArgs {
        std::string label;
    };
    void Init(const Component::InitArgs& args) override
    {
        Component::Init(args);
        // The cast works only if the reference still points to the caller's whole record. A copy
        // made as the base type would lose the label and give "sliced".
        const auto* own = dynamic_cast<const InitArgs*>(&args);
        label = own ? own->label : "sliced";
    }
    using Component::Init;
    std::string label;
};

TEST_F(UIServicesTest, BuildingAComponentHandsItTheCallersOwnInitRecord)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    // The name must match the one given to the creature factory below, since the component is made
    // by looking it up.
    behaviors->Register("LabelledComponent", [] { return static_cast<vyk::Behavior*>(new LabelledComponent); });
    vyk::RefCountPtr<CreatureFactory> factory(new CreatureFactory(S("labelled"), nullptr, nullptr, S("LabelledComponent"),
                                                                  nullptr, vyk::String(), vyk::String(),
                                                                  CreatureFactory::ReelList(), nullptr,
                                                                  CreatureFactory::ResourceList()));
    CreatureCreateInfo info;
    // The creature takes its class from this factory, which names the component to build.
    info.creatureClass = factory.Get();
    std::unique_ptr<Creature> entity(::new (vyk::AllocKind::Creature) Creature(info));
    LabelledComponent::InitArgs args;
    args.label = "own";
    // The record is passed by its address, so its derived type can reach Init intact.
    auto* built = dynamic_cast<LabelledComponent*>(UI::BuildComponent(entity.get(), &args));
    ASSERT_NE(built, nullptr) << log.All();
    EXPECT_EQ(built->label, "own");
    // Released in reverse order of dependence: the entity goes before the factory it was made
    // from, and the remaining factories are cleared last.
    entity.reset();
    factory = vyk::RefCountPtr<CreatureFactory>();
    RemoveAllCreatureFactories();
}

} // namespace
