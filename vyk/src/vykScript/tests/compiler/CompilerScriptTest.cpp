// Whole scripts written as text, compiled and run: a package of its own for the tests, and the creatures
// package of the parser tests.

#include "tests/support/CountingNativeType.h"
#include "tests/support/ScratchFolder.h"
#include "vykScript/tests/ScriptVmTestSupport.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"

#include <string>
#include <vector>

namespace {

// The engine side of the native script Actor: its calls go to a journal, each with the update it came
// in; Pause starts an engine sequence that runs for the updates it is given.
class ActorFactory : public JournalFactory {
public:
    using JournalFactory::JournalFactory;
    bool BindNatives(vyk::ScriptType* type) override
    {
        bool bound = true;
        for (int32_t i = 0; i < type->Methods().Count(); ++i) {
            const vyk::ScriptMethod& method = type->Methods()[i];
            if (!method.IsNative())
                continue;
            const std::string name = vyk::ScriptManager::Instance()->GetName(method.declaration->name.spelled).CText();
            const bool sequence = method.declaration->kind == vyk::ScriptMethodDecl::kSequence;
            if (name == "Note")
                bound = type->BindNative(i, &Note) && bound;
            else if (name == "Pause")
                bound = type->BindNative(i, &Pause) && bound;
            else if (sequence)
                bound = type->BindNative(i, &Pause) && bound;
            else
                bound = type->BindNative(i, &Other) && bound;
        }
        return bound;
    }

    static vyk::ScriptWord Note(void*, int32_t count, const vyk::ScriptWord* arguments, void*)
    {
        Write("Note(" + TextOf(count, arguments) + ")");
        return 0;
    }
    static vyk::ScriptWord Other(void*, int32_t, const vyk::ScriptWord*, void*)
    {
        Write("other");
        return 0;
    }
    static vyk::Sequence* Pause(void*, vyk::ScriptObject*, int32_t count, const vyk::ScriptWord* arguments)
    {
        const int32_t updates = count > 0 ? int32_t(arguments[0]) : 0;
        Write("Pause(" + std::to_string(updates) + ")");
        return new FakeSequence(updates);
    }
};

class CompilerScriptTest : public CompilerTest {
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        ActorFactory::Restart();
    }

    // Makes the reference member of object refer to target.
    void SetReference(vyk::ScriptObject* object, const char* member, vyk::ScriptObject* target)
    {
        for (const vyk::ScriptType* type = object->Type(); type; type = type->Super()) {
            for (const vyk::ScriptVariable& variable : type->DataMembers()) {
                if (variable.name.canonical != Name(member).canonical)
                    continue;
                variable.type.DestroyValue(object->Data() + variable.offset);
                variable.type.AssignValue(object->Data() + variable.offset, vyk::ScriptWord(target->GetHandle()));
                return;
            }
        }
        ADD_FAILURE() << "no member " << member;
    }

    // The int at a data member of the object, plus a byte offset into it.
    int32_t Member(vyk::ScriptObject* object, const char* member, uint32_t plus = 0)
    {
        uint32_t offset = 0;
        EXPECT_TRUE(object->FindDataOffset(Name(member).canonical, offset)) << member;
        return IntAt(object, offset + plus);
    }
};

const std::string kBasePackage = R"(
native script Actor
{
    native function void Note(string what);
    native sequence Pause(int updates);
}

)" + AnimalScript();

const char* const kZooPackage = R"(
script Dog : Animal
{
    data int seen[4];
    data map<int> counts;
    data string word = "wo";
    data Animal buddy;
    data Animal me;
    data Dog pal;
    data int x;
    data int rounds;
    data bool palFound;

    function int Speed() { return super.Speed() * 10; }
    event Poke(int by = 5) { super.Poke(by * 2); Note("dog poked"); }

    sequence start()
    {
        if (bulk == large and word == "wo")
            Note("large");
        set seen[0] = Speed();
        set seen[1] = bulk - 3;
        set counts[word] = 4;
        set counts["x"] = counts[word] + 1;
        set x = counts["x"];
        set pal = buddy;
        set pal = me;
        Poke();
        pal.Poke(1);
        buddy.Poke(3);
        parallel
        {
            serial
            {
                Pause(2);
                Note("paused");
            }
            serial
            {
                Note("side");
            }
        }
        branch Roam;
    }
Roam:
    function int Speed() { return super.Speed() * 10 + 1; }

    sequence start()
    {
        set seen[2] = Speed();
        set seen[3] = default.Speed();
        while (rounds < 3)
        {
            set rounds = rounds + 1;
            sleep;
        }
        Note("done");
    }
}
)";

TEST_F(CompilerScriptTest, APackageOverTwoPackagesCompilesCleanAndRunsAsTraced)
{
    manager->RegisterFactory(new ActorFactory(Name("Actor").canonical));
    Load("base", kBasePackage);
    Load("zoo", kZooPackage, {"base"});
    vyk::Compiler().Run();
    ASSERT_EQ(TakeMessages(), "");

    vyk::ScriptObject* buddy = manager->CreateObject(Name("Animal").canonical, Id("base"));
    vyk::ScriptObject* dog = manager->CreateObject(Name("Dog").canonical, Id("zoo"));
    ASSERT_TRUE(buddy && dog);
    objects.emplace_back(buddy);
    objects.emplace_back(dog);
    SetReference(dog, "buddy", buddy);
    SetReference(dog, "me", dog);
    buddy->StartObject();
    dog->StartObject();
    for (ActorFactory::update = 1; ActorFactory::update <= 8; ++ActorFactory::update) {
        buddy->Resume(0);
        dog->Resume(0);
    }

    // The pause runs its first update as it starts and its second at update 1, when its serial block
    // goes on and the branch is taken; Roam's start runs from update 2 and its loop sleeps three times.
    const std::vector<std::string> expected = {
        "0 Note(animal)", "0 Note(large)",  "0 Note(dog poked)", "0 Note(dog poked)", "0 Pause(2)",
        "0 Note(side)",   "1 Note(paused)", "5 Note(done)",
    };
    EXPECT_EQ(ActorFactory::journal, expected);
    EXPECT_EQ(dog->CurrentState(), 1);
    // Speed in the default state is the super's 1 times 10; in Roam the super's 2 times 10 plus 1; the
    // default state's body called from Roam reaches the super's Roam body.
    EXPECT_EQ(Member(dog, "seen"), 10);
    EXPECT_EQ(Member(dog, "seen", 4), 7);
    EXPECT_EQ(Member(dog, "seen", 8), 21);
    EXPECT_EQ(Member(dog, "seen", 12), 20);
    EXPECT_EQ(Member(dog, "x"), 5);
    EXPECT_EQ(Member(dog, "rounds"), 3);
    // Poke() took its default 5, doubled for the super's body; pal.Poke(1) reached the dog itself.
    EXPECT_EQ(Member(dog, "score"), 12);
    EXPECT_EQ(Member(buddy, "score"), 3);
    uint32_t pal = 0;
    ASSERT_TRUE(dog->FindDataOffset(Name("pal").canonical, pal));
    EXPECT_EQ(vyk::LoadScriptWord(dog->Data() + pal), vyk::ScriptWord(dog->GetHandle()));
}

TEST_F(CompilerScriptTest, ADowncastOfAnObjectOfAnotherTypeGivesNull)
{
    ASSERT_EQ(Compile("script Animal {}\nscript Dog : Animal {}\n"
                      "script Keeper { data Animal animal; data Dog dog; data bool none;\n"
                      "sequence start() { set dog = animal; } }"),
              "");
    vyk::ScriptObject* animal = manager->CreateObject(Name("Animal").canonical, Id("test"));
    vyk::ScriptObject* keeper = manager->CreateObject(Name("Keeper").canonical, Id("test"));
    ASSERT_TRUE(animal && keeper);
    objects.emplace_back(animal);
    objects.emplace_back(keeper);
    SetReference(keeper, "animal", animal);
    SetReference(keeper, "dog", keeper);
    keeper->StartObject();
    uint32_t dog = 0;
    ASSERT_TRUE(keeper->FindDataOffset(Name("dog").canonical, dog));
    EXPECT_EQ(vyk::LoadScriptWord(keeper->Data() + dog), 0u);
}

TEST_F(CompilerScriptTest, AMethodOfANativeValueAnswersForThatValue)
{
    manager->RegisterNativeType(new CountingNativeType("Counter"));
    ASSERT_EQ(Compile("type Counter { native function int Get(); }\n"
                      "script A { data Counter c = \"$42\"; data int i; sequence start() { set i = c.Get() + 1; } }"),
              "");
    vyk::ScriptObject* object = Start("A");
    ASSERT_TRUE(object);
    EXPECT_EQ(Member(object, "i"), 43);
}

// A default that names nothing is reported, and the call still pushes a word for it: the callee finds
// its arguments where they belong.
TEST_F(CompilerScriptTest, ADefaultNamingNothingStillTakesItsPlace)
{
    EXPECT_EQ(Compile("script A\n{\n    enum Mood { calm }\n    data int i;\n"
                      "    function int D(int x, Mood y = furious) { return x + y; }\n"
                      "    sequence start()\n    {\n        set i = D(7);\n    }\n}"),
              "8: Undeclared identifier 'furious'.\n");
    EXPECT_EQ(Words(Body(Type("A"), "start")),
              "STMT 0; ADDR_SELF 4; PUSH_INT 7; PUSH_INT 0; ADDR_LOCAL 0; CALL_SELF_VIRTUAL 0 #0; LOAD_LOCAL_WORD 0; "
              "STORE_WORD; END");
    vyk::ScriptObject* object = Start("A");
    ASSERT_TRUE(object);
    EXPECT_EQ(Member(object, "i"), 7);
}

// A result slot of a string is made and ended with its frame, so the callee's result arrives whole.
TEST_F(CompilerScriptTest, AStringResultPassesThroughItsHiddenSlot)
{
    ASSERT_EQ(Compile("script A { data string s; data bool same;\n"
                      "function string Name(string first) { return first; }\n"
                      "sequence start() { set s = Name(\"rex\"); set same = Name(\"a\") == \"a\"; } }"),
              "");
    vyk::ScriptObject* object = Start("A");
    ASSERT_TRUE(object);
    uint32_t offset = 0;
    ASSERT_TRUE(object->FindDataOffset(Name("s").canonical, offset));
    const auto* text = reinterpret_cast<const vyk::String*>(vyk::LoadScriptWord(object->Data() + offset));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->CText(), "rex");
    ASSERT_TRUE(object->FindDataOffset(Name("same").canonical, offset));
    EXPECT_EQ(object->Data()[offset], 1);
    EXPECT_FALSE(Body(Type("A"), "start")->plainFrame);
}

// An array of each element kind, filled by a script and read back at its first, second and last index,
// by constant and by computed index, from a data member and from a local copy. Strings hold numbers and
// maps one entry, so that every read gives an int; the references point to items whose ids the test sets.
struct ArrayKindCase {
    const char* element;
    const char* fill; // a statement setting element a[%i] to the value 10 + i
    const char* read; // an int expression reading element %i of array %a
};

const ArrayKindCase kArrayKindCases[] = {
    {"int", "set a[%i] = 10 + %i;", "%a[%i]"},
    {"string", "set a[%i] = \"1%i\";", "%a[%i]"},
    {"map<int>", "set a[%i][\"k\"] = 10 + %i;", "%a[%i][\"k\"]"},
    {"Item", "set a[%i] = item%i;", "%a[%i].id"},
};

// The text with every %i replaced by the index and every %a by the array's name.
std::string Fill(std::string text, const std::string& index, const std::string& array = "a")
{
    for (const auto& [mark, by] : {std::pair{std::string("%i"), index}, std::pair{std::string("%a"), array}}) {
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), by);
    }
    return text;
}

TEST_F(CompilerScriptTest, ArraysOfEveryElementKindReadEachElement)
{
    for (const ArrayKindCase& testCase : kArrayKindCases) {
        SCOPED_TRACE(testCase.element);
        const std::string element = testCase.element;
        std::string text = "script Item { data int id; }\nscript Holder\n{\n    data " + element + " a[3];\n" +
                           "    data Item item0;\n    data Item item1;\n    data Item item2;\n    data int i;\n";
        for (const char* name : {"c0", "c1", "c2", "v0", "v1", "v2", "l1", "l2"})
            text += std::string("    data int ") + name + ";\n";
        text += "    sequence start()\n        data " + element + " l[3];\n    {\n";
        for (int index = 0; index < 3; ++index)
            text += "        " + Fill(testCase.fill, std::to_string(index)) + "\n";
        // By constant index, by an index in a variable, and from a local copy of the whole array.
        for (int index = 0; index < 3; ++index) {
            const std::string at = std::to_string(index);
            text += "        set c" + at + " = " + Fill(testCase.read, at) + ";\n";
            text += "        set i = " + at + ";\n        set v" + at + " = " + Fill(testCase.read, "i") + ";\n";
        }
        text += "        set l = a;\n";
        for (const char* at : {"1", "2"})
            text += std::string("        set l") + at + " = " + Fill(testCase.read, at, "l") + ";\n";
        text += "    }\n}\n";
        ASSERT_EQ(Compile(text), "") << text;

        vyk::ScriptObject* holder = manager->CreateObject(Name("Holder").canonical, Id("test"));
        ASSERT_TRUE(holder);
        objects.emplace_back(holder);
        for (int index = 0; index < 3; ++index) {
            vyk::ScriptObject* item = manager->CreateObject(Name("Item").canonical, Id("test"));
            ASSERT_TRUE(item);
            objects.emplace_back(item);
            uint32_t offset = 0;
            ASSERT_TRUE(item->FindDataOffset(Name("id").canonical, offset));
            vyk::StoreScriptInt(item->Data() + offset, uint32_t(10 + index));
            SetReference(holder, ("item" + std::to_string(index)).c_str(), item);
        }
        holder->StartObject();
        for (const char* name : {"c0", "v0"})
            EXPECT_EQ(Member(holder, name), 10) << name;
        for (const char* name : {"c1", "v1", "l1"})
            EXPECT_EQ(Member(holder, name), 11) << name;
        for (const char* name : {"c2", "v2", "l2"})
            EXPECT_EQ(Member(holder, name), 12) << name;
        objects.clear();
        packages.clear();
    }
}

// A patrol walks its waypoints, one a frame, naming each and counting its visits in a map per waypoint:
// the array is indexed anew in every update, by an index that moves on.
TEST_F(CompilerScriptTest, APatrolIndexesItsWaypointsFrameAfterFrame)
{
    manager->RegisterFactory(new ActorFactory(Name("Actor").canonical));
    ASSERT_EQ(Compile("native script Actor { native function void Note(string what); }\n"
                      "script Patrol : Actor\n{\n    data string waypoints[3];\n    data map<int> visits[3];\n"
                      "    data int next;\n    data int gateVisits;\n    data int wellVisits;\n"
                      "    sequence start()\n    {\n"
                      "        set waypoints[0] = \"gate\";\n        set waypoints[1] = \"tower\";\n"
                      "        set waypoints[2] = \"well\";\n"
                      "        while (true)\n        {\n            Note(waypoints[next]);\n"
                      "            set visits[next][waypoints[next]] = visits[next][waypoints[next]] + 1;\n"
                      "            set gateVisits = visits[0][\"gate\"];\n            set wellVisits = visits[2][\"well\"];\n"
                      "            set next = (next + 1) % 3;\n            sleep;\n        }\n    }\n}\n"),
              "");
    vyk::ScriptObject* patrol = Start("Patrol");
    ASSERT_TRUE(patrol);
    for (ActorFactory::update = 1; ActorFactory::update < 7; ++ActorFactory::update)
        patrol->Resume(0);
    const std::vector<std::string> expected = {"0 Note(gate)", "1 Note(tower)", "2 Note(well)",
                                               "3 Note(gate)", "4 Note(tower)", "5 Note(well)", "6 Note(gate)"};
    EXPECT_EQ(ActorFactory::journal, expected);
    EXPECT_EQ(Member(patrol, "gateVisits"), 3);
    EXPECT_EQ(Member(patrol, "wellVisits"), 2);
}

// A native type that takes any initialiser text, as the creatures' timers and sounds have.
class AnyTextNativeType : public CountingNativeType {
public:
    using CountingNativeType::CountingNativeType;
    bool ParseInitializer(const uint8_t*, uint32_t size, vyk::ScriptWord& value) override
    {
        value = MakeValue(int32_t(size));
        return true;
    }
};

// The creatures package of the parser tests compiles clean once its natives have engine sides.
TEST_F(CompilerScriptTest, TheCreaturesPackageCompilesClean)
{
    manager->RegisterNativeType(new CountingNativeType("Vector"));
    manager->RegisterNativeType(new AnyTextNativeType("Timer"));
    manager->RegisterNativeType(new AnyTextNativeType("Sound"));
    manager->RegisterFactory(new ActorFactory(Name("Creature").canonical));
    std::string text;
    for (const char* file : {"natives.vys", "guard.vys", "door.vys", "cutscene.vys"})
        text += ScratchFolder::Read(std::string(VYK_TEST_DATA) + "/creatures/" + file) + "\n";
    Load("creatures", text);
    vyk::Compiler().Run();
    EXPECT_EQ(TakeMessages(), "");
}

} // namespace
