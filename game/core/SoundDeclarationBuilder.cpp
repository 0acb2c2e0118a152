#include "game/core/SoundDeclarationBuilder.h"

#include "game/core/GameSpecific.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/Expression.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/source/StatementIterator.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cstdio>
#include <cstring>

namespace {

// The generated script's flags: final, not editable, not deletable.
constexpr int32_t kResourceDBFlags = vyk::kScriptFinal | vyk::kScriptNoEdit | vyk::kScriptNoDelete;
static_assert(kResourceDBFlags == 0x30004);
constexpr const char* kSoundFolder = "vo/SND/";
// The longest declaration text, its end included.
constexpr size_t kDeclarationSize = 1001;

// The id of a name in the script manager's table; -1 when it was never interned (no class has it).
int32_t FindName(const char* text)
{
    const vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    return scripts ? scripts->Names().Find(text, uint32_t(std::strlen(text))) : -1;
}

// A name as the lexer makes it: the lower-case canonical id and the spelled one.
vyk::ScriptName InternName(const char* canonical, const char* spelled)
{
    vyk::ScriptNameTable& names = vyk::ScriptManager::Instance()->Names();
    return {uint16_t(names.Intern(canonical, uint32_t(std::strlen(canonical)))),
            uint16_t(names.Intern(spelled, uint32_t(std::strlen(spelled))))};
}

// The argument of the call at that index; null when the call has fewer.
const vyk::Expression* Argument(const vyk::ExBinary& call, int32_t index)
{
    const vyk::Expression* arguments = call.Right();
    if (arguments && arguments->Kind() == vyk::kExCommaList) {
        const auto* list = static_cast<const vyk::ExCommaList*>(arguments);
        return index < list->Count() ? list->Item(index) : nullptr;
    }
    return index == 0 ? arguments : nullptr;
}

// Whether the text can stand between the double quotes of a script string as it is.
bool PastesIntoString(const char* text)
{
    return std::strpbrk(text, "\"\\\r\n") == nullptr;
}

vyk::String ScriptNameText(const vyk::ScriptSource& script)
{
    return vyk::ScriptManager::NameText(script.Name().spelled);
}

// Every method body of the script, node by node in tree order: each call of a plain name goes to
// AddSayDeclaration.
void ScanScript(vyk::ScriptSource& db, const vyk::ScriptSource& script, SayScriptKind kind)
{
    for (const vyk::RefCountPtr<vyk::FunctionSrc>& function : script.Functions()) {
        for (vyk::StatementIterator node(function->Body()); node.Current(); node.NextNode()) {
            if (node.Current()->Kind() != vyk::kExBinary)
                continue;
            const auto* binary = static_cast<const vyk::ExBinary*>(node.Current());
            if (binary->Op() == vyk::kBinaryCall && binary->Left() && binary->Left()->Kind() == vyk::kExIdent)
                AddSayDeclaration(db, script, *binary, kind);
        }
    }
}

} // namespace

SayScriptKind SayKindOf(const vyk::PackageSource& source, const vyk::ScriptSource& script)
{
    const int32_t conversation = FindName("conversationscript");
    const int32_t cinematic = FindName("cinematicscript");
    bool reachesCinematic = false;
    const vyk::ScriptSource* link = &script;
    int32_t name = script.Name().canonical;
    // A chain longer than the name table can hold names loops back on itself.
    for (int32_t steps = vyk::ScriptNameTable::kMaxNames; steps > 0; --steps) {
        if (name == conversation)
            return SayScriptKind::Conversation;
        reachesCinematic = reachesCinematic || name == cinematic;
        if (!link || !link->Super().canonical)
            break;
        name = link->Super().canonical;
        link = source.FindScript(uint16_t(name));
    }
    return reachesCinematic ? SayScriptKind::Cinematic : SayScriptKind::None;
}

void BuildSoundDeclarations(vyk::PackageSource& source)
{
    if (!vyk::ScriptManager::Instance())
        return;
    const vyk::ScriptName name = InternName("resourcedb", "ResourceDB");
    vyk::ScriptSource* db = source.FindScript(name.canonical);
    if (db && db->Owner() != &source) {
        const vyk::PackageSource* owner = db->Owner();
        DebugPrint("Error creating ResourceDB script.  It is already defined in package '%s'.",
                   owner ? vyk::ScriptManager::NameText(owner->Name()).CText() : "");
        return;
    }
    if (!db)
        db = source.CreateScript(name);
    db->SetFlags(kResourceDBFlags);
    db->Data().Clear();
    db->SetParsed(true);
    for (const auto& [id, script] : source.Scripts()) {
        const SayScriptKind kind = SayKindOf(source, *script);
        if (kind != SayScriptKind::None)
            ScanScript(*db, *script, kind);
    }
}

void AddSayDeclaration(vyk::ScriptSource& db, const vyk::ScriptSource& script, const vyk::ExBinary& call,
                       SayScriptKind kind)
{
    const auto* callee = static_cast<const vyk::ExIdent*>(call.Left());
    if (!call.Right() || !callee || callee->Kind() != vyk::kExIdent || kind == SayScriptKind::None ||
        callee->Name().canonical != FindName("say"))
        return;
    const vyk::Expression* spoken = Argument(call, kind == SayScriptKind::Conversation ? 1 : 2);
    if (!spoken || spoken->Kind() != vyk::kExConstant) {
        DebugPrint("'Say' function found with a non-constant sound name in script '%s'.",
                   ScriptNameText(script).CText());
        return;
    }
    const auto* constant = static_cast<const vyk::ExConstant*>(spoken);
    const vyk::String text = constant->GetType().Kind() == vyk::kTypeString
        ? vyk::ScriptManager::NameText(int32_t(constant->Value()))
        : vyk::String();
    // A quote, backslash or line end would end the generated string early and let the rest of the name be
    // read as declarations of its own.
    if (constant->GetType().Kind() != vyk::kTypeString || !PastesIntoString(text.CText())) {
        DebugPrint("'Say' function found with a non-string sound name in script '%s'.", ScriptNameText(script).CText());
        return;
    }
    vyk::String path = vyk::String::FromText(kSoundFolder);
    path.AppendText(text.CText(), text.Length());
    const vyk::Symbol sound = vyk::Symbol::FromString(path);
    char declaration[kDeclarationSize];
    std::snprintf(declaration, sizeof declaration, "data Sound res%03d = \"$%s\";", int32_t(db.Data().Count()),
                  sound.CText());
    vyk::TextIn reader(declaration, -1, 1);
    reader.ParseDataMember(&db);
    // Loading the sound is what puts it into the bigfile being recorded; nothing here keeps it.
    if (vyk::SoundManager* sounds = vyk::SoundManager::Instance())
        sounds->GetSound(sound);
}

void GameSpecific::BuildSoundResourceDB(const vyk::Array<vyk::RefCountPtr<vyk::Package>>& packages)
{
    for (const vyk::RefCountPtr<vyk::Package>& package : packages)
        if (vyk::PackageSource* source = package ? package->GetSource() : nullptr)
            BuildSoundDeclarations(*source);
    vyk::Compiler(vyk::Compiler::kGenerateCode).Run();
}
