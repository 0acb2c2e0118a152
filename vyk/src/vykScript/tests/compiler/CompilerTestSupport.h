#pragma once

#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptSlot.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/vm/CodeWordCursor.h"
#include "vykScript/vm/ScriptOpcode.h"
#include "tests/support/TestText.h"

#include <string>
#include <vector>

// The engine side of a native script class in the whole-package tests: the class of its key, whose
// natives write what they are asked into one journal, each entry after the update it came in.
class JournalFactory : public vyk::ScriptFactory {
public:
    explicit JournalFactory(int32_t key) : m_key(key) {}
    int32_t ClassIndex() override { return m_key; }

    // An empty journal at update 0.
    static void Restart()
    {
        journal.clear();
        update = 0;
    }
    static void Write(const std::string& entry) { journal.push_back(std::to_string(update) + " " + entry); }
    // The text of a native's first argument, "" without one.
    static std::string TextOf(int32_t count, const vyk::ScriptWord* arguments)
    {
        const auto* text = count > 0 ? reinterpret_cast<const vyk::String*>(arguments[0]) : nullptr;
        return text ? text->CText() : "";
    }

    static inline std::vector<std::string> journal;
    static inline int32_t update = 0;

private:
    int32_t m_key;
};

// The animal script that the whole-package tests build their zoo on: a size, a score that its Poke event
// raises, a speed that its Roam state changes and a start sequence that notes itself. The members given are
// declared after its own.
inline std::string AnimalScript(const std::string& members = "")
{
    return R"(script Animal : Actor
{
    enum Size { small, large = 10 }
    data int score;
    data Size bulk = large;
)" + members + R"(
    function int Speed() { return 1; }
    event Poke(int by = 5) { set score = score + by; }
    sequence start() { Note("animal"); }
Roam:
    function int Speed() { return 2; }
}
)";
}

// Compiler tests read their fixture scripts with the real parser into packages of their own, each read
// from a registered file of the package's name, so that messages carry lines.
class CompilerTest : public ScriptTest {
protected:
    void TearDown() override
    {
        objects.clear();
        packages.clear();
        ScriptTest::TearDown();
    }

    // A package of that name holding the scripts of the text, importing the packages named.
    vyk::Package* Load(const std::string& name, const std::string& text, const std::vector<std::string>& imports = {})
    {
        const int32_t file = manager->RegisterFile(vyk::String::FromText(Cat("/fixtures/", name, ".vys").c_str()));
        vyk::RefCountPtr<vyk::Package> package(new vyk::Package(Id(name.c_str())));
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(Id(name.c_str())));
        for (const std::string& imported : imports) {
            package->AddImport(manager->FindPackage(Id(imported.c_str())));
            source->AddReference(Id(imported.c_str()));
        }
        vyk::TextIn reader(text.c_str(), file, 1);
        EXPECT_TRUE(reader.ParseScripts(source.Get())) << TakeMessages();
        package->SetSource(source.Get());
        packages.push_back(package);
        return package.Get();
    }

    // Loads the text as package "test" and compiles everything; answers the messages.
    std::string Compile(const std::string& text)
    {
        Load("test", text);
        vyk::Compiler().Run();
        return TakeMessages();
    }

    vyk::ScriptType* Type(const std::string& name, const std::string& package = "test")
    {
        vyk::Package* found = manager->FindPackage(Id(package.c_str()));
        return found ? found->FindType(Name(name.c_str()).canonical) : nullptr;
    }

    // The body of a method in a state ("" the default state), found by the declaration's name.
    vyk::ScriptMethod* Body(vyk::ScriptType* type, const std::string& method, const std::string& state = "")
    {
        const uint16_t stateKey = state.empty() ? uint16_t(vyk::kTokenDefault) : Name(state.c_str()).canonical;
        for (vyk::ScriptMethod& body : type->Methods()) {
            if (body.declaration->name.canonical == Name(method.c_str()).canonical &&
                type->States()[body.state].canonical == stateKey)
                return &body;
        }
        return nullptr;
    }

    // The code of a body as mnemonics and operands, one instruction after the other ("STMT 0; YIELD");
    // next words as "#" and their value.
    static std::string Words(const vyk::ScriptMethod* method)
    {
        if (!method)
            return "no body";
        std::string out;
        const int32_t count = method->code.Count();
        for (int32_t i = 0; i < count;) {
            const uint32_t word = method->code[i];
            const uint8_t opcode = vyk::CodeOpcode(word);
            const vyk::ScriptOpcodeInfo& info = vyk::OpcodeInfo(opcode);
            if (!out.empty())
                out += "; ";
            out += info.mnemonic ? info.mnemonic : "?";
            if (info.operand == vyk::ScriptOperand::kSigned)
                out += Cat(" ", vyk::CodeSignedOperand(word));
            else if (info.operand == vyk::ScriptOperand::kUnsigned)
                out += Cat(" ", vyk::CodeOperand(word));
            const int32_t length = vyk::CodeWordCursor::InstructionLength(opcode);
            for (int32_t j = 1; j < length && i + j < count; ++j)
                out += Cat(" #", method->code[i + j]);
            i += length;
        }
        return out;
    }

    // The words of one body of a type, compiled from the text given; the messages go to messages or are
    // expected to be none.
    std::string ShapeOf(const std::string& text, const std::string& typeName, const std::string& method,
                        std::string* messages = nullptr)
    {
        const std::string found = Compile(text);
        if (messages)
            *messages = found;
        else
            EXPECT_EQ(found, "") << text;
        vyk::ScriptType* type = Type(typeName);
        const std::string words = type ? Words(Body(type, method)) : "no type";
        packages.clear();
        return words;
    }

    // The same for script A made of the members given.
    std::string Shape(const std::string& members, const std::string& method = "start", std::string* messages = nullptr)
    {
        return ShapeOf("script A\n{\n" + members + "\n}", "A", method, messages);
    }

    // A started object of a compiled type of package "test", kept until the test ends.
    vyk::ScriptObject* Start(const char* typeName)
    {
        vyk::ScriptObject* object = manager->CreateObject(Name(typeName).canonical, Id("test"));
        EXPECT_NE(object, nullptr);
        if (!object)
            return nullptr;
        objects.emplace_back(object);
        object->StartObject();
        return object;
    }

    static int32_t IntAt(const vyk::ScriptObject* object, uint32_t offset)
    {
        return int32_t(vyk::LoadScriptInt(object->Data() + offset));
    }

    std::vector<vyk::RefCountPtr<vyk::Package>> packages;
    std::vector<vyk::RefCountPtr<vyk::ScriptObject>> objects;
};
