/*
 * Checks a caption's whole life in the CaptionManager: layout, wrapping, expiry, removal, drawing
 * and spoken lines. Each test calls Make, which installs a keeper image with the caption layout
 * and then creates the one manager from it. Captions go in through Add or AddSpokenCaption, time
 * passes only through Update, and Draw leaves its rows in the fixture's text device, where Drawn
 * reads them. Handles are taken while a record is alive, since they are the way to see afterwards
 * that it is gone.
 */
#include "game/hud/CaptionManager.h"
#include "game/hud/tests/HUDTextFixture.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/ZR2Msg.h"
#include "vykScene/creature/Creature.h"
#include "vykSound/voice/VoicePhrase.h"
#include "tests/support/TestGameKeeper.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vyk::String;

// The keeper's layout: three shown from y -0.8, the columns from -0.16 to 0.16, a gap of 0.06. A label of
// three characters (0.06) leaves ten characters (0.2) for the text.
class CaptionManagerTest : public HUDTextFixture {
protected:
    static constexpr float kStartY = -0.8f;
    static constexpr float kLeft = -0.16f;
    static constexpr float kGap = 0.06f;

    CaptionManagerTest()
    {
        // The font has to be there before Make, because the manager looks for 'main' when it is
        // created and logs a failure without it.
        AddFont("main");
        DebugFlags::Register(kDebugGame, GameFlagGroup(kDebugGame));
        // Drawing depends on this flag, so it is on for every test and the one about the flag
        // clears it again.
        DebugFlags::Set(kDebugGame, GameDebugFlag::ShowCaptions);
    }
    ~CaptionManagerTest() override
    {
        // Some tests destroy the manager themselves, so there may be none left to destroy.
        if (CaptionManager::Instance())
            CaptionManager::Destroy();
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugGame, &empty);
    }
    static vyktest::KeeperImage Layout(int32_t maxShown)
    {
        vyktest::KeeperImage image({});
        // The two 0.84 values are expected back as a left of -0.16 and a right of 0.16, which fits
        // 0.84 measured inwards from each edge of a range from -1 to 1.
        image.SetCaptions(maxShown, kStartY, 0.84f, 0.84f, kGap);
        return image;
    }
    CaptionManager& Make(int32_t maxShown = 3)
    {
        // The old scope must end before the next one begins; assigning alone would build the new
        // one while the old one still stood.
        keeper.reset();
        keeper = std::make_unique<vyktest::GameKeeperScope>(Layout(maxShown));
        return *CaptionManager::Create();
    }
    static std::string Body(const CaptionRecord* record)
    {
        // A caption without words has no body at all, and the marker tells that apart from a body
        // with empty text.
        return record->Body() ? record->Body()->Source().CText() : "(none)";
    }
    static CaptionRecord* Add(CaptionManager& captions, const char* text, float duration = 1.0f)
    {
        // The label is three characters wide, which the expected wrapping and the expected x
        // positions both rely on.
        return captions.AddCaption(String::FromText("AB:"), String::FromText(text), duration);
    }

    std::unique_ptr<vyktest::GameKeeperScope> keeper;
};

TEST_F(CaptionManagerTest, TheLayoutComesFromTheKeepersCaptionBlock)
{
    CaptionManager& captions = Make();
    EXPECT_EQ(captions.Font(), font.Get());
    EXPECT_EQ(captions.MaxShown(), 3);
    EXPECT_FLOAT_EQ(captions.StartY(), kStartY);
    EXPECT_FLOAT_EQ(captions.Left(), kLeft);
    EXPECT_FLOAT_EQ(captions.Right(), 0.16f);
    EXPECT_FLOAT_EQ(captions.Gap(), kGap);
    EXPECT_EQ(log.Count("CaptionManager failed"), 0) << log.All();
}

// Words split on blanks alone, rows no wider than what the label and the gap leave; a word wider than that
// stands alone on its row.
TEST_F(CaptionManagerTest, TheTextIsWrappedWordByWordBesideTheLabel)
{
    CaptionManager& captions = Make();
    // With ten characters to a row, "one two" takes 7 and adding " three" would make 13, so the
    // row breaks there; "aaaa bbbb" takes 9 and breaks before "cccc". A tab is part of its word.
    // The expected row break is a backslash followed by the letter n, not a newline character.
    const struct {
        const char* text;
        const char* body;
        int32_t rows;
    } cases[] = {
        {"one two three", "one two\\nthree", 2},
        {"", "(none)", 0},
        {"    ", "(none)", 0},
        {"  a    b  ", "a b", 1},
        {"abcdefghijklmn xy", "abcdefghijklmn\\nxy", 2},
        {"xy abcdefghijklmn", "xy\\nabcdefghijklmn", 2},
        {"a\tb c", "a\tb c", 1},
        {"aaaa bbbb cccc dddd", "aaaa bbbb\\ncccc dddd", 2},
    };
    for (const auto& c : cases) {
        const CaptionRecord* record = Add(captions, c.text);
        EXPECT_EQ(Body(record), c.body) << c.text;
        EXPECT_EQ(record->RowCount(), c.rows) << c.text;
        EXPECT_EQ(std::string(record->Label()->Source().CText()), "AB:") << c.text;
    }
    EXPECT_EQ(captions.Captions()[0]->RowCount(), 2) << "newest first";
}

TEST_F(CaptionManagerTest, ACaptionExpiresOnlyOnceItsTimeIsBelowZeroAndItsHandleThenReadsNull)
{
    CaptionManager& captions = Make();
    CaptionRecord* zero = Add(captions, "now", 0.0f);
    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> handle = zero->GetHandle();
    // Nothing is left of the time, but 0 is not below 0, so the caption stays; the next update
    // takes it to -0.01 and it goes.
    captions.Update(0.0f);
    ASSERT_EQ(captions.Captions().Count(), 1);
    EXPECT_EQ(handle->Get(), zero);
    EXPECT_EQ(zero->Remaining(), 0.0f);
    captions.Update(0.01f);
    EXPECT_TRUE(captions.Captions().IsEmpty());
    EXPECT_EQ(handle->Get(), nullptr);
    // The handle reads null by now, so this passes null, which must do nothing.
    captions.RemoveCaption(handle->Get());
    EXPECT_TRUE(captions.Captions().IsEmpty());

    // Every caption is counted down in one update, before the expired ones go.
    CaptionRecord* longer = Add(captions, "long", 1.0f);
    Add(captions, "short", 0.25f);
    // The short caption ends at -0.25 and goes, while the long one has 0.5 left. The short one is
    // newer and so stands first in the list; its removal must not cost the long one its countdown.
    captions.Update(0.5f);
    ASSERT_EQ(captions.Captions().Count(), 1);
    EXPECT_EQ(captions.Captions()[0], longer);
    EXPECT_FLOAT_EQ(longer->Elapsed(), 0.5f);
}

TEST_F(CaptionManagerTest, RemovingACaptionFreesItListedOrNot)
{
    CaptionManager& captions = Make();
    CaptionRecord* listed = Add(captions, "listed");
    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> listedHandle = listed->GetHandle();
    // This record never enters the list. It is made on the heap because RemoveCaption frees it, so
    // the test must not delete it as well.
    auto* loose = ::new (vyk::AllocKind::Game) CaptionRecord(String::FromText("X:"), String::FromText("y"), 1.0f,
                                                              nullptr, 1.0f, 0.0f);
    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> looseHandle = loose->GetHandle();
    captions.RemoveCaption(loose);
    EXPECT_EQ(looseHandle->Get(), nullptr);
    EXPECT_EQ(captions.Captions().Count(), 1);
    // Null is accepted and leaves the listed caption alone.
    captions.RemoveCaption(nullptr);
    EXPECT_EQ(captions.Captions().Count(), 1);
    captions.RemoveCaption(listed);
    EXPECT_TRUE(captions.Captions().IsEmpty());
    EXPECT_EQ(listedHandle->Get(), nullptr);

    Add(captions, "kept");
    // The handle is reference counted apart from its record, so it can still be read once the
    // manager and the record are gone.
    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> kept = captions.Captions()[0]->GetHandle();
    CaptionManager::Destroy();
    EXPECT_EQ(CaptionManager::Instance(), nullptr);
    EXPECT_EQ(kept->Get(), nullptr) << "the manager's end clears every handle";
}

// The newest caption is drawn first, from the start y: its body's last row at y and its label beside the
// first row; the next caption starts above the whole body. All in opaque white.
TEST_F(CaptionManagerTest, TheNewestCaptionsAreDrawnUpwardsFromTheStartWithTheLabelBesideTheFirstRow)
{
    CaptionManager& captions = Make();
    Add(captions, "older");
    Add(captions, "one two three");
    captions.Draw();
    // The body starts after the label and the gap: -0.16 + 0.06 + 0.06 = -0.04, which leaves 0.2
    // up to the right edge at 0.16.
    const float bodyX = kLeft + 3.0f * kChar + kGap;
    const struct {
        const char* text;
        float x, y;
    } expected[] = {
        {"one two", bodyX, kStartY + kRow}, {"three", bodyX, kStartY},          {"AB:", kLeft, kStartY + kRow},
        {"older", bodyX, kStartY + 2 * kRow}, {"AB:", kLeft, kStartY + 2 * kRow},
    };
    // The order counts too: a caption's body rows come from top to bottom and then its label. The
    // newest body fills two rows, so "older" stands two rows above the start.
    ASSERT_EQ(Drawn().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Drawn()[i].text, expected[i].text) << i;
        EXPECT_NEAR(Drawn()[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(Drawn()[i].y, expected[i].y, 1e-5f) << i;
        // With no channel above 1, the sum reaches 4 only if all four are 1.
        EXPECT_EQ(Drawn()[i].colour.x + Drawn()[i].colour.y + Drawn()[i].colour.z + Drawn()[i].colour.w, 4.0f) << i;
    }
}

// Only the newest maxShown captions are looked at, a caption without words among them, drawn or not.
TEST_F(CaptionManagerTest, MaxShownCountsTheNewestCaptionsEmptyOnesIncluded)
{
    // With room for one, the blank caption is the newest and uses up the place, so "a" is not
    // drawn; with room for two, "a" gets the second place. Zero and negative counts draw nothing,
    // and a count above the number of captions draws them all.
    const struct {
        int32_t maxShown;
        std::vector<const char*> texts; // oldest first
        std::vector<std::string> drawn;
    } cases[] = {
        {0, {"a"}, {}},
        {-1, {"a"}, {}},
        {1, {"a", "b"}, {"b", "AB:"}},
        {1, {"a", "  "}, {}},
        {2, {"a", "  "}, {"a", "AB:"}},
        {5, {"a", "b"}, {"b", "AB:", "a", "AB:"}},
    };
    for (const auto& c : cases) {
        // The maximum is part of the keeper's layout, so each case needs a manager of its own, and
        // the last one is destroyed at the end of the round.
        CaptionManager& captions = Make(c.maxShown);
        for (const char* text : c.texts)
            Add(captions, text);
        // The device outlives the rounds, so the rows of the previous case must go first.
        device.text.drawn.clear();
        captions.Draw();
        std::vector<std::string> drawn;
        for (const auto& row : Drawn())
            drawn.push_back(row.text);
        EXPECT_EQ(drawn, c.drawn) << c.maxShown << " of " << c.texts.size();
        CaptionManager::Destroy();
    }
}

TEST_F(CaptionManagerTest, WithTheFlagOffNothingIsDrawnAndCaptionsStillExpire)
{
    CaptionManager& captions = Make();
    DebugFlags::Clear(kDebugGame, GameDebugFlag::ShowCaptions);
    Add(captions, "quiet", 0.5f);
    EXPECT_FALSE(captions.Draw());
    EXPECT_TRUE(Drawn().empty());
    // Expiry belongs to Update, not Draw: 0.5 less 0.6 is below zero, so the caption goes without
    // ever having been drawn.
    captions.Update(0.6f);
    EXPECT_TRUE(captions.Captions().IsEmpty());
}

TEST_F(CaptionManagerTest, WithoutItsFontACaptionLaysOutAndDrawsNothingAndStillExpires)
{
    // The font has to go before Make, since the failure is logged while the manager is being
    // created.
    fonts->Remove(vyk::Symbol::FromText("main"), font.Get());
    CaptionManager& captions = Make();
    EXPECT_EQ(log.Count("CaptionManager failed to initialize font 'main'"), 1);
    const CaptionRecord* record = Add(captions, "one two three", 0.5f);
    EXPECT_EQ(record->RowCount(), 0);
    EXPECT_FALSE(record->Body());
    captions.Draw();
    EXPECT_TRUE(Drawn().empty());
    captions.Update(0.6f);
    EXPECT_TRUE(captions.Captions().IsEmpty());
}

// A creature that answers the name captions show for it.
class NamedSpeaker final : public Creature {
public:
    explicit NamedSpeaker(const CreatureCreateInfo& info) : Creature(info) {}
    // Fills the name into the message and returns true to mark it answered; every other message
    // goes on to Creature.
    bool HandleMsg(vyk::Msg& msg) override
    {
        if (auto* name = dynamic_cast<GetCaptionedNameMsg*>(&msg)) {
            name->name = String::FromText("ghoul");
            return true;
        }
        return Creature::HandleMsg(msg);
    }
};

vyk::VoicePhrase Phrase(const char* record)
{
    vyk::VoicePhrase phrase;
    vyk::PhraseReader reader(record, std::strlen(record));
    // A failed parse is reported with its record but does not stop the test, as the fatal ASSERT
    // macros cannot be used in a function that returns a value.
    EXPECT_TRUE(phrase.Parse(reader)) << record;
    return phrase;
}

// A spoken line's caption is labelled by its phrase, else by the name its speaker answers; it stands until
// the speaker's line ends, and a speaker's next line takes the place of its last.
TEST_F(CaptionManagerTest, ASpokenCaptionIsLabelledByItsPhraseOrSpeakerAndGoesWhenTheLineEnds)
{
    CaptionManager& captions = Make();
    const CreatureCreateInfo info;
    auto* warden = ::new (vyk::AllocKind::Creature) NamedSpeaker(info);
    auto* ghoul = ::new (vyk::AllocKind::Creature) NamedSpeaker(info);
    // Both speakers would answer "ghoul", so the label "Warden:" shows that the phrase's own name
    // comes first. The colon is added to the name.
    CaptionRecord* told = captions.AddSpokenCaption(warden, Phrase("vo/halt \"Warden\"\nHalt\n\n"));
    EXPECT_EQ(std::string(told->Label()->Source().CText()), "Warden:");
    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> first = told->GetHandle();
    captions.AddSpokenCaption(warden, Phrase("vo/back \"Warden\"\nBack\n\n"));
    EXPECT_EQ(first->Get(), nullptr) << "the warden's next line takes the place of its last";
    // The quoted name is empty, so the label has to come from the speaker's answer.
    CaptionRecord* named = captions.AddSpokenCaption(ghoul, Phrase("vo/hiss \"\"\nHiss\n\n"));
    EXPECT_EQ(std::string(named->Label()->Source().CText()), "ghoul:");
    EXPECT_EQ(captions.Captions().Count(), 2);

    // A timed caption would be long gone after 1000 seconds; these two wait for EndSpokenCaption.
    captions.Update(1000.0f);
    EXPECT_EQ(captions.Captions().Count(), 2) << "spoken captions last as long as their lines";
    const vyk::RefCountPtr<vyk::Handle<CaptionRecord>> ghoulsLine = named->GetHandle();
    captions.EndSpokenCaption(warden);
    ASSERT_EQ(captions.Captions().Count(), 1);
    EXPECT_EQ(captions.Captions()[0], named);
    captions.EndSpokenCaption(warden);
    EXPECT_EQ(captions.Captions().Count(), 1) << "a line without a caption shown ends nothing";
    // The caption goes before its line ends, so the end of the line that follows must cope with a
    // record already freed.
    captions.RemoveCaption(named);
    captions.EndSpokenCaption(ghoul);
    EXPECT_EQ(ghoulsLine->Get(), nullptr);
    // The test owns both speakers and deletes them only after the last call that names them.
    delete warden;
    delete ghoul;
}

} // namespace
