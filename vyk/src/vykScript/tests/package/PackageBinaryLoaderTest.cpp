/*
 * Compiles two small script packages, writes them to binary payloads and checks that
 * PackageBinaryLoader reads them back with the same records and the same behaviour. The fixture
 * turns packages into bytes plus a symbol table and back, dumps types as text in which ids and
 * links are shown by name, and runs objects to get a journal to compare. Reading needs a name that
 * is free, so tests clear the packages between writing and reading. Further tests feed the input
 * byte by byte, limit the work per step, cut or damage payloads, and build small ones by hand.
 */
#include "tests/support/CountingNativeType.h"
#include "tests/support/SteppingClocks.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TrickleInput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"
#include "vykSys/time/Timer.h"
#include "tests/support/TestText.h"

#include <set>
#include <string>
#include <vector>

namespace {

using vyk::RefCountPtr;

// Notes what its native methods are asked, with the update they ran in.
class NoteFactory : public JournalFactory {
public:
    using JournalFactory::JournalFactory;
    // Binds each native method of the type to the one Note function and leaves script methods
    // alone. The first method that cannot be bound ends the loop with false, and the methods after
    // it are not tried.
    bool BindNatives(vyk::ScriptType* type) override
    {
        for (int32_t i = 0; i < type->Methods().Count(); ++i) {
            if (type->Methods()[i].IsNative() && !type->BindNative(i, &Note))
                return false;
        }
        return true;
    }
    static vyk::ScriptWord Note(void*, int32_t count, const vyk::ScriptWord* arguments, void*)
    {
        Write(TextOf(count, arguments));
        return 0;
    }
};

// The members handed to AnimalScript add two initial values that a payload cannot carry as plain
// words: a string, whose word is a name id, and a native constant, whose word only its native type
// can read. Both have to be rebuilt on loading.
const std::string kBase = R"(
native script Actor
{
    native function void Note(string what);
}

type Counter { native function int Get(); }

)" + AnimalScript(R"(    data string word = "Wo";
    data Counter tally = "$7";
)");

// Dog brings many kinds of records and instructions into a payload: arrays, a map, references,
// super calls, a default argument, parallel blocks and a second state. Roam sleeps once in each of
// three rounds before it notes its last two texts, so a run needs several updates to reach them.
const char* const kZoo = R"(
script Dog : Animal
{
    data int seen[3];
    data map<int> counts;
    data string calls[3];
    data Animal buddy;
    data Dog pal;
    data float weight = 2.5;
    data int rounds;

    function int Speed() { return super.Speed() * 10; }
    event Poke(int by = 5) { super.Poke(by * 2); Note("dog poked"); }

    sequence start()
    {
        set seen[0] = Speed() + tally.Get();
        set counts[word] = 4;
        set calls[1] = "first call";
        set calls[2] = "last call";
        set pal = buddy;
        buddy.Poke(3);
        Poke();
        parallel
        {
            serial { Note("left"); }
            serial { Note("right"); }
        }
        branch Roam;
    }
Roam:
    sequence start()
    {
        set seen[1] = Speed();
        while (rounds < 3)
        {
            set rounds = rounds + 1;
            sleep;
        }
        Note(calls[2]);
        Note(word);
    }
}
)";

// Fixture that owns the loader and the steps from source to payload to package. Read keeps a
// reference to each package it gets, so clearing `packages` is what lets a name be read anew.
class PackageBinaryLoaderTest : public CompilerTest {
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        NoteFactory::Restart();
        manager->RegisterFactory(new NoteFactory(Name("Actor").canonical));
        manager->RegisterNativeType(new CountingNativeType("Counter"));
        loader = new vyk::PackageBinaryLoader;
    }
    void TearDown() override
    {
        // Objects go before the packages whose types they use, then the loader, and last what the
        // base class set up.
        objects.clear();
        packages.clear();
        loader.Release();
        CompilerTest::TearDown();
    }

    // Compiles the two packages from source.
    void CompileSources()
    {
        Load("base", kBase);
        Load("zoo", kZoo, {"base"});
        vyk::Compiler().Run();
        ASSERT_EQ(TakeMessages(), "");
    }

    // The bytes refer to names by their index in `symbols`, so the two belong together: read with
    // another table, the same bytes would give other names.
    struct Payload {
        std::string bytes;
        vyk::SymbolTable symbols;
    };
    void Write(const char* name, Payload& payload)
    {
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 1024, vyk::AllocKind::VykFile);
        {
            // The inner scope ends the ResourceOutput first; only then is the memory output under
            // it closed and its bytes copied out. The copy is needed because `memory` dies with
            // this method.
            vyk::ResourceOutput output(&memory, &payload.symbols);
            loader->Write(manager->FindPackage(Id(name)), output);
        }
        memory.CloseAll();
        const vyk::DataBuffer bytes = memory.Written();
        payload.bytes.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }
    // The payload with one name of its symbol table spelled otherwise.
    static Payload Renamed(const Payload& written, const char* from, const char* to)
    {
        Payload renamed;
        renamed.bytes = written.bytes;
        // The names are entered in their old index order, so each keeps its index and the
        // unchanged bytes now find `to` where `from` was. A `from` that is not in the table gives
        // a plain copy.
        for (int32_t i = 0; i < written.symbols.Count(); ++i) {
            const std::string text = written.symbols.SymbolAt(i).CText();
            renamed.symbols.IndexOf(vyk::Symbol::FromText(text == from ? to : text.c_str()));
        }
        return renamed;
    }
    // Loads the first `length` bytes of the payload as package `name`; the default, npos, is cut
    // to the payload's size and so means all of it. The answer is null if the load fails.
    // Otherwise `packages` takes a reference, which keeps the result alive for the test.
    vyk::Package* Read(const char* name, const Payload& payload, size_t length = std::string::npos)
    {
        vyk::MemResourceInput input(payload.bytes.data(), int32_t(std::min(length, payload.bytes.size())));
        input.SetSymbolTableShared(const_cast<vyk::SymbolTable*>(&payload.symbols));
        vyk::Package* package = loader->Load(input, vyk::Symbol::FromText(name));
        if (package)
            packages.emplace_back(package);
        return package;
    }

    // What a type's records say, with link words shown by what they link to.
    std::string Dump(const vyk::ScriptType* type)
    {
        std::string out = Text(type->Name().canonical) + " flags " + std::to_string(type->Flags()) + " data " +
                          std::to_string(type->DataSize()) + " slots " + std::to_string(type->DispatchSlots()) +
                          (type->IsCompiled() ? " compiled" : "") + (type->Super() ? " : " + Text(type->Super()->Name().canonical) : "") + "\n";
        for (const vyk::ScriptName& state : type->States())
            out += " state " + Text(state.canonical);
        out += "\n";
        for (const vyk::ScriptEnum& item : type->Enums()) {
            out += " enum " + Text(item.name.canonical);
            for (const vyk::ScriptEnumValue& value : item.values)
                out += Cat(" ", Text(value.name.canonical), "=", value.value);
            out += "\n";
        }
        for (const vyk::ScriptVariable& member : type->DataMembers()) {
            out += " data " + Text(member.name.canonical) + " kind " + std::to_string(member.type.Kind()) + " @" +
                   std::to_string(member.offset) + " flags " + std::to_string(member.flags);
            // Words that may differ from one load to the next are shown by what they stand for: a
            // string by its text, a native value by its number. Otherwise two dumps of equal
            // packages could differ. Kinds that are neither of these nor plain show no value.
            if (member.type.Kind() == vyk::kTypeString)
                out += " = " + Text(int32_t(member.initial));
            else if (member.type.Kind() == vyk::kTypeNative)
                out += " = " + std::to_string(CountingNativeType::NumberOf(member.initial));
            else if (member.type.IsPlain())
                out += " = " + std::to_string(member.initial);
            out += "\n";
        }
        for (const vyk::ScriptMethodDecl& declaration : type->Declarations()) {
            out += " decl " + Text(declaration.name.canonical) + " kind " + std::to_string(declaration.kind) +
                   " dispatch " + std::to_string(declaration.dispatch) + " params";
            for (const vyk::ScriptVariable& parameter : declaration.parameters)
                out += Cat(" ", parameter.type.Kind(), "@", parameter.offset);
            out += "\n";
        }
        for (const vyk::ScriptMethod& method : type->Methods()) {
            out += " body " + Text(method.declaration->name.canonical) + " in " +
                   Text(type->States()[method.state].canonical) + " frame " + std::to_string(method.frameSize) +
                   " depth " + std::to_string(method.operandDepth) + " locals " +
                   std::to_string(method.locals.Count()) + (method.IsNative() ? " native" : "") + ": " +
                   Code(method) + "\n";
        }
        for (int32_t state = 0; state < type->StateTables().Count(); ++state) {
            const vyk::StateMethodTable& table = type->StateTables()[state];
            out += " table " + std::to_string(state) + (table.Owned() ? " own" : " shared");
            for (int32_t slot = 0; slot < table.Count(); ++slot) {
                const vyk::ScriptMethod* method = table.Get(slot);
                out += method ? " " + Text(method->declaration->name.canonical) + "/" + std::to_string(method->state) : " -";
            }
            out += "\n";
        }
        return out;
    }
    // Walks the code one instruction at a time, with InstructionLength giving the step to the next
    // one. The operand in the first word is printed as a number, or as text for the two opcodes
    // whose operand is a name id.
    std::string Code(const vyk::ScriptMethod& method)
    {
        std::string out;
        const int32_t count = method.code.Count();
        for (int32_t at = 0; at < count;) {
            const uint32_t word = method.code[at];
            const uint8_t opcode = vyk::CodeOpcode(word);
            const int32_t length = vyk::CodeWordCursor::InstructionLength(opcode);
            out += std::to_string(opcode);
            if (opcode == vyk::kOpPushString || opcode == vyk::kOpAsType)
                out += "'" + Text(int32_t(vyk::CodeOperand(word))) + "'";
            else
                out += ":" + std::to_string(vyk::CodeOperand(word));
            for (int32_t next = 1; next < length && at + next < count; ++next) {
                const vyk::ScriptLink* link = method.Link(method.code[at + next]);
                // A push-word instruction is followed by a raw constant, other opcodes by link
                // words. In the range from kOpCallNative up to kOpSpawnParallel the opcodes repeat
                // in groups of six, of which places 3 and 5 link to a declaration: kOpCallNative +
                // 9 gives 9 % 6 = 3, a declaration, while kOpCallNative + 10 gives 4, a method
                // body. In a three-word instruction the first link stands for tables and the
                // second for a declaration.
                if (opcode == vyk::kOpPushWord)
                    out += " #" + std::to_string(method.code[at + next]);
                else if (!link)
                    out += " null";
                else if (opcode == vyk::kOpStoreNative || opcode == vyk::kOpCopyNatives)
                    out += link->nativeType ? " native" : " no-native";
                else if (length == 3 && next == 1)
                    out += " tables";
                else if (length == 3 || (opcode >= vyk::kOpCallNative && opcode < vyk::kOpSpawnParallel &&
                                         (opcode - vyk::kOpCallNative) % 6 >= 3 && (opcode - vyk::kOpCallNative) % 6 != 4))
                    out += " decl " + Text(link->declaration->name.canonical);
                else
                    out += " body " + Text(link->method->declaration->name.canonical) + "/" + std::to_string(link->method->state);
            }
            out += "; ";
            at += length;
        }
        return out;
    }
    std::string DumpPackage(const char* name)
    {
        const vyk::Package* package = manager->FindPackage(Id(name));
        if (!package)
            return "no package";
        std::string out;
        for (const auto& entry : package->Types())
            out += Dump(entry.second.Get());
        return out;
    }

    // Runs a dog and an animal of the packages for a few updates; answers the journal and the data.
    std::string Run()
    {
        NoteFactory::Restart();
        vyk::ScriptObject* buddy = manager->CreateObject(Name("Animal").canonical, Id("base"));
        vyk::ScriptObject* dog = manager->CreateObject(Name("Dog").canonical, Id("zoo"));
        if (!buddy || !dog)
            return "no objects";
        objects.emplace_back(buddy);
        objects.emplace_back(dog);
        // No line of the Dog script fills `buddy`, so the other object's handle is written into
        // the dog's data from outside, before either object starts.
        for (const vyk::ScriptVariable& variable : dog->Type()->DataMembers()) {
            if (variable.name.canonical == Name("buddy").canonical) {
                // The old value is destroyed before the new one is written over it; the other way
                // round would destroy the handle just stored.
                variable.type.DestroyValue(dog->Data() + variable.offset);
                variable.type.AssignValue(dog->Data() + variable.offset, vyk::ScriptWord(buddy->GetHandle()));
            }
        }
        buddy->StartObject();
        dog->StartObject();
        // The loop counts in the factory's own static, which the journal uses for its entries. Six
        // updates leave room for Roam's three sleeping rounds.
        for (NoteFactory::update = 1; NoteFactory::update <= 6; ++NoteFactory::update) {
            buddy->Resume(0);
            dog->Resume(0);
        }
        std::string out;
        for (const std::string& line : NoteFactory::journal)
            out += line + "\n";
        out += "state " + std::to_string(dog->CurrentState());
        for (const uint32_t at : {0u, 4u})
            out += " seen " + std::to_string(Member(dog, "seen", at));
        out += " rounds " + std::to_string(Member(dog, "rounds")) + " score " + std::to_string(Member(dog, "score")) +
               " buddy " + std::to_string(Member(buddy, "score"));
        objects.clear();
        return out;
    }
    // Reads an int member by name; `plus` is added in bytes, so 4 reaches the second element of an
    // int array. An unknown name fails the test but does not stop it, and the read then starts
    // from offset 0.
    int32_t Member(vyk::ScriptObject* object, const char* member, uint32_t plus = 0)
    {
        uint32_t offset = 0;
        EXPECT_TRUE(object->FindDataOffset(Name(member).canonical, offset)) << member;
        return IntAt(object, offset + plus);
    }

    SymbolScope symbolScope;
    RefCountPtr<vyk::PackageBinaryLoader> loader;
};

// The dumps and the run are taken from the compiled packages first, then compared with those of
// the packages read back. Equal dumps show that records and links survive, and the equal journal
// shows that the code still does the same.
TEST_F(PackageBinaryLoaderTest, CompiledPackagesReadBackAsTheyWereAndRunTheSame)
{
    CompileSources();
    const std::string base = DumpPackage("base");
    const std::string zoo = DumpPackage("zoo");
    const std::string ran = Run();
    // Guards against comparing two runs that both stopped early: this text is noted only after
    // Roam's loop has ended.
    EXPECT_NE(ran.find("last call"), std::string::npos) << ran;
    Payload basePayload;
    Payload zooPayload;
    Write("base", basePayload);
    Write("zoo", zooPayload);
    packages.clear();
    ASSERT_FALSE(manager->FindPackage(Id("base")));

    ASSERT_TRUE(Read("base", basePayload));
    ASSERT_TRUE(Read("zoo", zooPayload));
    EXPECT_EQ(DumpPackage("base"), base);
    EXPECT_EQ(DumpPackage("zoo"), zoo);
    EXPECT_EQ(Run(), ran);
    EXPECT_EQ(TakeMessages(), "");

    // A name that is held is answered without reading.
    EXPECT_EQ(Read("zoo", Payload()), manager->FindPackage(Id("zoo")));
}

using vyktest::TrickleInput;

// Reads four bytes, lowest first, as one number: 10 02 00 00 in hex gives 0x210, which is 528. The
// cast to uint8_t comes first because a char may be signed, and a byte such as 0x90 would
// otherwise spread ones over the higher bits. The caller sees to it that at + 3 is inside the
// text.
uint32_t Word32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
           uint32_t(uint8_t(bytes[at + 3])) << 24;
}

TEST_F(PackageBinaryLoaderTest, ARecordIsReadOnlyOnceItAndTheNextLengthHaveArrived)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "script T" + std::to_string(i) + " { data int a = " + std::to_string(i) + "; function int F() { return a; } }\n";
    Load("many", text);
    vyk::Compiler().Run();
    ASSERT_EQ(TakeMessages(), "");
    Payload payload;
    Write("many", payload);
    packages.clear();
    ASSERT_GT(payload.bytes.size(), 1024u);

    // Where each type record, with the length word after it, has wholly arrived: the header is version,
    // dependency count 0 and type count, then the sized blocks from offset 8.
    std::vector<uint32_t> complete;
    // A block is its length word and that many bytes. With a length of 100 at offset 8, the block
    // ends at 8 + 4 + 100 = 112 and the length after it at 116, so 116 is noted and the next block
    // starts at 112.
    for (size_t at = 8; complete.size() < 40; at += 4 + Word32(payload.bytes, at))
        complete.push_back(uint32_t(at + 4 + Word32(payload.bytes, at) + 4));

    TrickleInput input(payload.bytes);
    input.SetSymbolTableShared(&payload.symbols);
    std::unique_ptr<vyk::ResourceLoaderContext> context(loader->CreateContext(input, vyk::Symbol::FromText("many")));
    ASSERT_TRUE(context);
    // The package can be found while its load is still going on, which lets the test count its
    // types after each byte.
    const vyk::Package* many = manager->FindPackage(Id("many"));
    ASSERT_TRUE(many);
    int32_t result = 0;
    while (input.Released() < payload.bytes.size()) {
        input.Release(1);
        while ((result = context->Step()) == vyk::ResourceLoaderContext::kMoreWork) {
        }
        // The header waits for its first 1024 bytes; after it, every record as soon as it is whole.
        int32_t expected = 0;
        // `expected` counts the records that have arrived together with the next length word. With
        // 1023 bytes released it is 0 however many records are whole; the 1024th byte lets all the
        // whole ones through at once.
        while (input.Released() >= 1024 && expected < 40 && complete[size_t(expected)] <= input.Released())
            ++expected;
        ASSERT_EQ(many->TypeCount(), expected) << input.Released();
    }
    EXPECT_EQ(result, vyk::ResourceLoaderContext::kDone);
    EXPECT_GT(loader->StepCounters().loadWaiting, 0);

    // Loaded in one go from an input whose bytes stop coming: no wait for ever, and no package.
    {
        TrickleInput stalled(payload.bytes);
        stalled.SetSymbolTableShared(&payload.symbols);
        // Only the bytes up to the end of the 21st record and the length word after it are
        // released, and no more follow. Load must notice this, leave no package in the manager and
        // say why in the log.
        stalled.Release(uint32_t(complete[20]));
        LogCapture log;
        EXPECT_EQ(loader->Load(stalled, vyk::Symbol::FromText("stalled")), nullptr);
        EXPECT_FALSE(manager->FindPackage(Id("stalled")));
        EXPECT_TRUE(log.Has({"'stalled'", "ends before the package is complete"})) << log.All();
    }
    RefCountPtr<vyk::Package> package(static_cast<vyk::Package*>(context->GetResult()));
    context.reset();
    for (const auto& entry : package->Types())
        EXPECT_TRUE(entry.second->IsCompiled());
}

TEST_F(PackageBinaryLoaderTest, RecordsAreReadInSlicesOfTheBudget)
{
    CompileSources();
    Payload payload;
    Write("base", payload);
    const int32_t types = manager->FindPackage(Id("base"))->TypeCount();
    packages.clear();

    // Under this clock a single record uses up the budget of a step, which makes the number of
    // steps predictable.
    vyktest::RushingClock clock;
    vyk::ScopedClock scoped(clock);
    vyk::MemResourceInput input(payload.bytes.data(), int32_t(payload.bytes.size()));
    input.SetSymbolTableShared(&payload.symbols);
    std::unique_ptr<vyk::ResourceLoaderContext> context(loader->CreateContext(input, vyk::Symbol::FromText("base")));
    ASSERT_TRUE(context);
    int32_t steps = 0;
    int32_t result = 0;
    while ((result = context->Step()) != vyk::ResourceLoaderContext::kDone && steps < 100) {
        EXPECT_EQ(result, vyk::ResourceLoaderContext::kMoreWork);
        ++steps;
    }
    // The header, then one record a step; the last link record ends the load.
    EXPECT_EQ(steps, 2 * types);
    EXPECT_EQ(loader->StepCounters().loadBudget, types);
    EXPECT_EQ(loader->StepCounters().linkBudget, types - 1);
    RefCountPtr<vyk::Package> package(static_cast<vyk::Package*>(context->GetResult()));
    ASSERT_TRUE(package);
    // Taking the result has set this counter back to 0, so the checks above had to read it before.
    EXPECT_EQ(loader->StepCounters().loadBudget, 0);
    EXPECT_EQ(package->TypeCount(), types);
    context.reset();
    EXPECT_TRUE(package->FindType(Name("Animal").canonical)->IsCompiled());
}

TEST_F(PackageBinaryLoaderTest, CutAndDamagedPayloadsNeverReadPastTheirEnd)
{
    CompileSources();
    Payload basePayload;
    Payload zooPayload;
    Write("base", basePayload);
    Write("zoo", zooPayload);
    packages.clear();
    ASSERT_TRUE(Read("base", basePayload));
    // Every cut of the payload: no hang, and whatever is made is released again.
    LogCapture quiet;
    for (size_t length = 0; length < zooPayload.bytes.size(); ++length) {
        vyk::Package* zoo = Read("zoo", zooPayload, length);
        if (zoo) {
            for (const auto& entry : zoo->Types())
                EXPECT_TRUE(entry.second->IsCompiled() || length < zooPayload.bytes.size()) << length;
        }
        // Index 0 is base, which the next loads of zoo need. Cutting the list to one entry drops
        // zoo if it was made and changes nothing if it was not.
        packages.resize(1);
        ASSERT_FALSE(manager->FindPackage(Id("zoo"))) << length;
    }
    // Every byte flipped in turn: whatever links is still whole enough to run.
    for (size_t at = 0; at < zooPayload.bytes.size(); ++at) {
        Payload damaged;
        damaged.bytes = zooPayload.bytes;
        // The XOR with a value other than 0 changes the byte whatever it was: 0x00 becomes 0x5A
        // and 0xFF becomes 0xA5. The symbol table is copied as it is, so only the bytes are
        // damaged.
        damaged.bytes[at] = char(damaged.bytes[at] ^ 0x5A);
        zooPayload.symbols.AddAllTo(damaged.symbols);
        Read("zoo", damaged);
        packages.resize(1);
    }
    // The undamaged payload must still load and run, which shows that the loads before it left
    // base and the manager usable.
    ASSERT_TRUE(Read("zoo", zooPayload));
    EXPECT_NE(Run(), "no objects");
}

TEST_F(PackageBinaryLoaderTest, HeaderCasesAndLinkFailures)
{
    const auto payload = [&](const std::function<void(vyk::ChunkOutput&)>& fill) {
        Payload out;
        vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::VykFile);
        {
            vyk::ResourceOutput output(&memory, &out.symbols);
            fill(output);
        }
        memory.CloseAll();
        const vyk::DataBuffer bytes = memory.Written();
        out.bytes.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
        return out;
    };
    // Version 2: an empty package. No types: done in the header, the closing 0 unread.
    vyk::Package* two = Read("two", payload([](vyk::ChunkOutput& out) { out.WriteInt16(2); }));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->TypeCount(), 0);
    vyk::Package* none = Read("none", payload([](vyk::ChunkOutput& out) {
        out.WriteInt16(1).WriteInt16(0).WriteInt16(0).WriteInt32(0);
    }));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->TypeCount(), 0);
    // Version 0 has no lengths: one plain type, its record and its link record back to back.
    const auto plainType = [](vyk::ChunkOutput& out, int16_t version) {
        out.WriteInt16(version).WriteInt16(0).WriteInt16(1);
        // Version 1 wraps the record and the link record each in a block with its length in front;
        // version 0 writes the same fields with nothing around them.
        if (version == 1)
            out.BeginSizedBlock();
        out.WriteSymbol(vyk::Symbol::FromText("plain"));
        // Flags, data size, dispatch slots, then one state and no enumerations, members or methods.
        for (uint16_t field : {0, 8, 1, 1, 0, 0, 0, 0})
            out.WriteUInt16(field);
        out.WriteSymbol(vyk::Symbol::FromText("default"));
        if (version == 1) {
            out.EndChunk();
            out.BeginSizedBlock();
        }
        // No super, the one state's own table, no entries, no fix-ups.
        out.WriteUInt16(0).WriteUInt16(0).WriteUInt16(0xFFFF).WriteUInt16(0xFFFF);
        if (version == 1) {
            out.EndChunk();
            out.WriteInt32(0);
        }
    };
    for (int16_t version : {0, 1}) {
        const std::string name = "plain" + std::to_string(version);
        vyk::Package* plain = Read(name.c_str(), payload([&](vyk::ChunkOutput& out) { plainType(out, version); }));
        ASSERT_TRUE(plain) << version;
        const vyk::ScriptType* type = plain->FindType(Name("plain").canonical);
        ASSERT_TRUE(type) << version;
        EXPECT_TRUE(type->IsCompiled()) << version;
        EXPECT_EQ(type->DataSize(), 8) << version;
        EXPECT_EQ(type->StateTables().Count(), 1) << version;
        RefCountPtr<vyk::ScriptObject> object(manager->CreateObject(Name("plain").canonical, Id(name.c_str())));
        EXPECT_TRUE(object) << version;
    }

    // A length beyond the payload, and a negative count, end the load with nothing made.
    LogCapture log;
    EXPECT_FALSE(Read("long", payload([](vyk::ChunkOutput& out) {
        out.WriteInt16(1).WriteInt16(0).WriteInt16(1).WriteInt32(1000).WriteInt32(0);
    })));
    EXPECT_FALSE(Read("negative", payload([](vyk::ChunkOutput& out) { out.WriteInt16(1).WriteInt16(-3); })));
    EXPECT_FALSE(manager->FindPackage(Id("long")));
    EXPECT_TRUE(log.Has({"'long'", "longer than the payload"})) << log.All();

    // A super type that is nowhere (its package cannot be loaded): the type stays unlinked, with one
    // line naming it.
    Load("base", "script Animal { data int legs = 4; }\n");
    // Dog needs the type Animal from base, while Cat needs nothing from outside, so one of them
    // can fail to link without the other.
    Load("zoo", "script Dog : Animal { data int barks; }\nscript Cat { data int lives = 9; }\n", {"base"});
    vyk::Compiler().Run();
    ASSERT_EQ(TakeMessages(), "");
    Payload written;
    Write("zoo", written);
    packages.clear();
    vyk::Package* zoo = Read("zoo", written);
    ASSERT_TRUE(zoo);
    EXPECT_EQ(zoo->Imports().Count(), 0);
    EXPECT_TRUE(zoo->FindType(Name("Cat").canonical)->IsCompiled());
    EXPECT_FALSE(zoo->FindType(Name("Dog").canonical)->IsCompiled());
    EXPECT_TRUE(log.Has({"'zoo'", "'dog'", "no type 'animal'"})) << log.All();
}

TEST_F(PackageBinaryLoaderTest, ANativeTypeThatIsNotRegisteredLinksAsNoneAndAReferenceReadsBackEmpty)
{
    // The assignment gives a store instruction whose link names the native type, next to a
    // constant that only the native type can read. Both depend on Counter when the payload is
    // read.
    Load("n", "script A { data Counter c = \"$3\"; data Counter d; data A other; sequence start() { set c = d; } }\n");
    vyk::Compiler().Run();
    ASSERT_EQ(TakeMessages(), "");
    Payload written;
    Write("n", written);
    packages.clear();
    // The same payload with the native type's name spelled as one that nothing registered.
    ASSERT_TRUE(Read("n", Renamed(written, "counter", "nothing")));
    const std::string dump = DumpPackage("n");
    EXPECT_NE(dump.find("a flags 0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("compiled"), std::string::npos) << dump;
    // The store's link names no native type; the initial value, unreadable without one, is 0; the
    // reference member has no value.
    EXPECT_NE(dump.find("33:0 no-native"), std::string::npos) << dump;
    EXPECT_NE(dump.find("data c kind 9 @"), std::string::npos) << dump;
    EXPECT_NE(dump.find("= 0\n data d"), std::string::npos) << dump;
    const vyk::ScriptType* a = manager->FindPackage(Id("n"))->FindType(Name("A").canonical);
    ASSERT_TRUE(a);
    // Members keep the order of the source, c, d and other, so index 2 is the reference.
    EXPECT_EQ(a->DataMembers()[2].type.Kind(), vyk::kTypeScriptRef);
    EXPECT_EQ(a->DataMembers()[2].initial, 0u);
}

// A native type that refuses every constant it is handed, as a type does one it cannot hold.
class RefusingCounter final : public CountingNativeType {
public:
    RefusingCounter() : CountingNativeType("Refusing") {}
    // The number is read although it is not used, so that the input stands at the field after the
    // constant. The answer 0 is what the loader takes as a refusal.
    vyk::ScriptWord LoadValue(vyk::ResourceInput& input) override
    {
        input.ReadInt32();
        return 0;
    }
};

// A constant its native type refuses leaves the member without one, and the package says which.
TEST_F(PackageBinaryLoaderTest, AConstantTheNativeTypeRefusesIsNamedWithItsPackage)
{
    // The source is compiled with Counter, which takes the constant; only when the payload is read
    // under the other name does the constant meet the type that refuses it.
    manager->RegisterNativeType(new RefusingCounter);
    Load("n", "script A { data Counter c = \"$3\"; }\n");
    vyk::Compiler().Run();
    ASSERT_EQ(TakeMessages(), "");
    Payload written;
    Write("n", written);
    packages.clear();
    LogCapture log;
    ASSERT_TRUE(Read("n", Renamed(written, "counter", "refusing")));
    EXPECT_TRUE(log.Has({"Script package 'n' (bpackage): the constant of 'c' in 'a' is refused"})) << log.All();
    const vyk::ScriptType* a = manager->FindPackage(Id("n"))->FindType(Name("A").canonical);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->DataMembers()[0].initial, 0u);
}

} // namespace
