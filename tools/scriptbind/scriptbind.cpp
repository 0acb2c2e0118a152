// Writes the engine side's generated layer of the script classes that the package 'native' declares, for
// the classes that the modules claim, into the folder of the class's hand-written header under the
// output folder: per class _S<name>.h (the layer between the class's hand-written parent and its
// hand-written class: one invoker per method, an accessor per data member the class declares, the
// class's bound type) and S<name>Factory.h
// (the factory, binding each native to the hand-written member of the same name through a cast to the
// signature the declaration gives, so that a missing member or a wrong signature fails to compile).
//
//   scriptbind <output folder> <package folder> <module>:<class>=<header> ... [<module>:<class>=-] ...
//
// A claim whose header is "-" names a class whose engine side lives below the game and binds its natives
// itself. The tool stops, naming the file and the class, when a class that declares natives is claimed by
// no module, when two claims name one class, when a claimed class is not declared, or when a class's
// parents lead back to it.

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/core/ScriptTypeDesc.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/source/MemberSrc.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Claim {
    std::string module;
    std::string header; // "-" when the class binds itself
};

struct Parameter {
    std::string name;
    int32_t kind = 0;
    std::string typeName; // lower case, for named types
};

struct Method {
    std::string name;
    int32_t kind = 0;
    int32_t modifiers = 0;
    Parameter result;
    std::vector<Parameter> parameters;
};

struct ClassDecl {
    std::string name;  // lower case
    std::string super; // lower case, "" for none
    std::string file;
    bool native = false;
    bool valueType = false;
    std::vector<Method> methods; // declaration order, start left out
    std::vector<Parameter> members; // the data members it declares, in declaration order
};

// The C++ value behind a native type's slot and how a native answers one: owned types hold a block the
// answer is copied into, reference types point at data something else owns, and an edited answer works
// on the value the result variable holds (the member takes the result's slot last and answers nothing).
enum class Answer { kOwned, kReference, kEdited };

struct ValueType {
    const char* name;
    const char* value;
    Answer answer;
};

constexpr ValueType kValueTypes[] = {
    {"position", "vyk::Vec3", Answer::kOwned},
    {"rotation", "vyk::Vec3", Answer::kOwned},
    {"color", "vyk::Vec4", Answer::kOwned},
    {"gridposition", "GridPosition", Answer::kOwned},
    {"stringlist", "NTstringlist::List", Answer::kOwned},
    {"waypoints", "WaypointList", Answer::kReference},
    {"creature", "Creature", Answer::kReference},
    {"terrain", "vyk::Terrain", Answer::kReference},
    {"sound", "SoundObject", Answer::kReference},
    {"timer", "TimerObject", Answer::kReference},
    {"creaturelist", "CreatureListValue", Answer::kEdited},
    {"creaturegroup", "CreatureGroupValue", Answer::kEdited},
    {"creaturecontroller", "vyk::ScriptHandle", Answer::kReference},
    {"checkpointid", "CheckpointID", Answer::kOwned},
    {"activation_info", "ActivationInfo", Answer::kEdited},
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string Text(int32_t id)
{
    return vyk::ScriptManager::NameText(id).CText();
}

Parameter ParameterOf(const vyk::ScriptTypeDesc& type, const std::string& name)
{
    Parameter parameter;
    parameter.name = name;
    parameter.kind = type.Kind();
    if (const vyk::ScriptName name = type.Name(); name.canonical)
        parameter.typeName = Lower(Text(name.spelled));
    return parameter;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

// The script files the manifest lists, in its order.
std::vector<std::string> ManifestFiles(const std::string& folder, const std::string& manifest)
{
    std::vector<std::string> files;
    std::istringstream lines(manifest);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        std::string file;
        if (words >> word >> file && word == "script")
            files.push_back(folder + "/" + file);
    }
    return files;
}

class Generator {
public:
    bool Read(const std::string& folder);
    bool AddClaim(const std::string& text);
    bool Check() const;
    bool Write(const std::string& output) const;

private:
    const ClassDecl* Find(const std::string& name) const
    {
        auto found = m_classes.find(name);
        return found == m_classes.end() ? nullptr : &found->second;
    }
    std::string HandClass(const std::string& name) const { return "S" + name; }
    bool IsValueType(const std::string& name) const
    {
        const ClassDecl* found = Find(name);
        return found && found->valueType;
    }
    const ValueType* ValueOf(const std::string& name) const
    {
        for (const ValueType& type : kValueTypes)
            if (name == type.name)
                return &type;
        return nullptr;
    }
    // A class the generated code may name: claimed with a header of its own.
    bool IsBound(const std::string& name) const
    {
        auto found = m_claims.find(name);
        return found != m_claims.end() && found->second.header != "-";
    }
    std::string ParameterType(const Parameter& parameter, bool forInvoker) const;
    std::string ResultType(const Parameter& result, bool forInvoker) const;
    std::string MemberAccessors(const Parameter& member) const;
    std::string Layer(const ClassDecl& decl) const;
    std::string Factory(const ClassDecl& decl) const;

    std::map<std::string, ClassDecl> m_classes;
    std::vector<std::string> m_order;
    std::map<std::string, Claim> m_claims;
};

bool Generator::Read(const std::string& folder)
{
    std::string manifest;
    if (!ReadFile(folder + "/native.pkg", manifest)) {
        std::fprintf(stderr, "scriptbind: cannot read '%s/native.pkg'\n", folder.c_str());
        return false;
    }
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    for (const std::string& path : ManifestFiles(folder, manifest)) {
        std::string text;
        if (!ReadFile(path, text)) {
            std::fprintf(stderr, "scriptbind: cannot read '%s'\n", path.c_str());
            return false;
        }
        vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(scripts->Names().Intern("native", 6)));
        vyk::TextIn reader(text.c_str(), scripts->RegisterFile(vyk::String::FromText(path.c_str())), 1);
        if (!reader.ParseScripts(source.Get())) {
            std::fprintf(stderr, "scriptbind: %s does not parse\n", path.c_str());
            return false;
        }
        // The map of a package source has no order: the classes of a file are taken in the order of
        // their lines.
        std::vector<vyk::ScriptSource*> read;
        for (const auto& entry : source->Scripts())
            read.push_back(entry.second.Get());
        std::sort(read.begin(), read.end(),
                  [](const vyk::ScriptSource* a, const vyk::ScriptSource* b) { return a->SrcLine() < b->SrcLine(); });
        for (const vyk::ScriptSource* script : read) {
            ClassDecl decl;
            decl.name = Lower(Text(script->Name().spelled));
            decl.super = script->Super().canonical ? Lower(Text(script->Super().spelled)) : "";
            decl.file = path;
            decl.native = (script->Flags() & vyk::kScriptNative) != 0;
            decl.valueType = (script->Flags() & vyk::kScriptType) != 0;
            for (const auto& prototype : script->Prototypes()) {
                if (prototype->GetName().canonical == vyk::kTokenStart)
                    continue;
                Method method;
                method.name = Text(prototype->GetName().spelled);
                method.kind = prototype->Kind();
                method.modifiers = prototype->Modifiers();
                // Native is a mark of the body, not of the declaration.
                for (const auto& function : script->Functions())
                    if (function->Prototype() == prototype.Get())
                        method.modifiers |= function->Modifiers() & vyk::kModNative;
                method.result = ParameterOf(prototype->ReturnType(), "");
                for (const auto& parameter : prototype->Parameters())
                    method.parameters.push_back(ParameterOf(parameter->Type(), Text(parameter->GetName().spelled)));
                decl.methods.push_back(method);
            }
            for (const auto& member : script->Data())
                decl.members.push_back(ParameterOf(*member->GetType(), Text(member->GetName().spelled)));
            m_order.push_back(decl.name);
            m_classes[decl.name] = decl;
        }
    }
    return true;
}

bool Generator::AddClaim(const std::string& text)
{
    const size_t colon = text.find(':');
    const size_t equals = text.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos) {
        std::fprintf(stderr, "scriptbind: the claim '%s' is not <module>:<class>=<header>\n", text.c_str());
        return false;
    }
    const std::string module = text.substr(0, colon);
    const std::string name = Lower(text.substr(colon + 1, equals - colon - 1));
    const ClassDecl* decl = Find(name);
    if (!decl || decl->valueType) {
        std::fprintf(stderr, "scriptbind: the class %s that %s claims is not declared in the package 'native'\n",
                     name.c_str(), module.c_str());
        return false;
    }
    auto [entry, added] = m_claims.emplace(name, Claim{module, text.substr(equals + 1)});
    if (!added) {
        std::fprintf(stderr, "scriptbind: %s: the class %s is claimed by %s and by %s\n", decl->file.c_str(),
                     name.c_str(), entry->second.module.c_str(), module.c_str());
        return false;
    }
    return true;
}

bool Generator::Check() const
{
    bool ok = true;
    // A class whose parents lead back to it would get generated headers that include each other.
    for (const std::string& name : m_order) {
        const ClassDecl& decl = m_classes.at(name);
        std::string chain = name;
        const ClassDecl* parent = &decl;
        for (size_t steps = 0; parent && !parent->super.empty() && steps < m_classes.size(); ++steps) {
            chain += " : " + parent->super;
            if (parent->super == name) {
                std::fprintf(stderr, "scriptbind: %s: the class %s derives from itself (%s)\n", decl.file.c_str(),
                             name.c_str(), chain.c_str());
                ok = false;
                break;
            }
            parent = Find(parent->super);
        }
    }
    for (const std::string& name : m_order) {
        const ClassDecl& decl = m_classes.at(name);
        if (decl.valueType || m_claims.count(name))
            continue;
        const bool natives = std::any_of(decl.methods.begin(), decl.methods.end(),
                                         [](const Method& m) { return (m.modifiers & vyk::kModNative) != 0; });
        if (natives) {
            std::fprintf(stderr, "scriptbind: %s: the class %s declares natives that no module claims\n",
                         decl.file.c_str(), name.c_str());
            ok = false;
        }
    }
    // A class's generated layer derives from its parent's hand-written class.
    for (const auto& [name, claim] : m_claims) {
        const ClassDecl& decl = m_classes.at(name);
        if (claim.header != "-" && !decl.super.empty() && !IsBound(decl.super)) {
            std::fprintf(stderr, "scriptbind: %s: the parent %s of the class %s is not claimed with a header\n",
                         decl.file.c_str(), decl.super.c_str(), name.c_str());
            ok = false;
        }
    }
    return ok;
}

std::string Generator::ParameterType(const Parameter& parameter, bool forInvoker) const
{
    switch (parameter.kind) {
    case vyk::kTypeInt:
    case vyk::kTypeEnum:
        return "int32_t";
    case vyk::kTypeFloat:
        return "float";
    case vyk::kTypeBool:
        return "bool";
    case vyk::kTypeString:
        return "const vyk::String&";
    case vyk::kTypeArray:
        // The address of the array's first element word; the native knows the declared length.
        return "const vyk::ScriptWord*";
    default:
        break;
    }
    if (IsValueType(parameter.typeName)) {
        const ValueType* value = ValueOf(parameter.typeName);
        return std::string("scriptwords::NativeSlot<") + (value ? value->value : "void") + ">";
    }
    if (!forInvoker && IsBound(parameter.typeName))
        return HandClass(parameter.typeName) + "*";
    return "vyk::ScriptObject*";
}

std::string Generator::ResultType(const Parameter& result, bool forInvoker) const
{
    switch (result.kind) {
    case vyk::kTypeVoid:
        return "void";
    case vyk::kTypeString:
        return "vyk::String";
    default:
        break;
    }
    if (IsValueType(result.typeName)) {
        const ValueType* value = ValueOf(result.typeName);
        if (!value)
            return "scriptwords::Reference<void>";
        if (value->answer == Answer::kEdited)
            return "void";
        return std::string(value->answer == Answer::kOwned ? "scriptwords::Owned<" : "scriptwords::Reference<") +
               value->value + ">";
    }
    return ParameterType(result, forInvoker);
}

// The accessors of one data member, named after it: Data<Member>() reads it and, for plain values and
// references, SetData<Member>(value) writes it. A member of another kind (arrays, script objects, owned
// native values written by scripts alone) gets no accessor.
std::string Generator::MemberAccessors(const Parameter& member) const
{
    std::string read;
    bool writable = true;
    switch (member.kind) {
    case vyk::kTypeBool:
        read = "bool";
        break;
    case vyk::kTypeInt:
    case vyk::kTypeEnum:
        read = "int32_t";
        break;
    case vyk::kTypeFloat:
        read = "float";
        break;
    case vyk::kTypeString:
        read = "vyk::String";
        writable = false;
        break;
    default:
        if (const ValueType* value = IsValueType(member.typeName) ? ValueOf(member.typeName) : nullptr) {
            if (value->answer == Answer::kEdited)
                return "";
            read = std::string(value->value) + "*";
            writable = value->answer == Answer::kReference;
        }
        break;
    }
    if (read.empty())
        return "";
    std::string name = member.name;
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    const std::string key = Lower(member.name);
    std::ostringstream out;
    out << "    " << read << " Data" << name << "() const { return scriptbind::ReadMember<" << read << ">(*this, \""
        << key << "\"); }\n";
    if (writable)
        out << "    void SetData" << name << "(" << read << " value) { scriptbind::WriteMember<" << read
            << ">(*this, \"" << key << "\", value); }\n";
    return out.str();
}

std::string Generator::Layer(const ClassDecl& decl) const
{
    const std::string layer = "_" + HandClass(decl.name);
    std::ostringstream out;
    out << "#pragma once\n\n// Written by tools/scriptbind from the package 'native': do not edit.\n\n";
    if (decl.super.empty())
        out << "#include \"vykScript/runtime/ScriptObject.h\"\n";
    else
        out << "#include \"" << m_claims.at(decl.super).header << "\"\n";
    out << "#include \"game/script/binding/ScriptInvoker.h\"\n";
    out << "#include \"game/script/binding/ScriptMembers.h\"\n";
    out << "#include \"game/script/natives/ValueTypes.h\"\n\n";
    const std::string base = decl.super.empty() ? "vyk::ScriptObject" : HandClass(decl.super);
    out << "// The script class \"" << decl.name << "\": its type once linked, an invoker per method, found\n"
        << "// directly when final, else in the object's current state, and the accessors of the data members it\n"
        << "// declares, which read and write each member where the package's class layout puts it.\n";
    out << "class " << layer << " : public " << base << " {\npublic:\n";
    out << "    explicit " << layer << "(vyk::ScriptType* type) : " << base << "(type) {}\n\n";
    out << "    static inline BoundType boundType;\n";
    for (const Parameter& member : decl.members)
        out << MemberAccessors(member);
    for (size_t i = 0; i < decl.methods.size(); ++i) {
        const Method& method = decl.methods[i];
        const bool latent = method.kind == vyk::kPrototypeSequence;
        std::string parameters = latent ? "vyk::ScriptObject* owner" : "";
        std::string arguments = latent ? ", owner" : "";
        for (const Parameter& parameter : method.parameters) {
            parameters += (parameters.empty() ? "" : ", ") + ParameterType(parameter, true) + " " + parameter.name;
            arguments += ", " + parameter.name;
        }
        const std::string find = (method.modifiers & vyk::kModFinal)
                                     ? "scriptbind::DirectMethod(boundType, " + std::to_string(i) + ")"
                                     : "scriptbind::DispatchedMethod(*this, boundType.Column(" + std::to_string(i) + "))";
        if (latent) {
            out << "    vyk::Sequence* Invoke" << method.name << "(" << parameters << ")\n    {\n"
                << "        return scriptbind::Start(*this, " << find << arguments << ");\n    }\n";
            continue;
        }
        std::string result = ResultType(method.result, true);
        if (result.rfind("scriptwords::", 0) == 0)
            result = "void"; // a native value's answer needs the caller's slot: the invoker drops it
        out << "    " << result << " Invoke" << method.name << "(" << parameters << ")\n    {\n"
            << "        " << (result == "void" ? "" : "return ") << "scriptbind::Invoke<" << result << ">(*this, "
            << find << arguments << ");\n    }\n";
    }
    out << "};\n";
    return out.str();
}

std::string Generator::Factory(const ClassDecl& decl) const
{
    const std::string hand = HandClass(decl.name);
    std::ostringstream out;
    out << "#pragma once\n\n// Written by tools/scriptbind from the package 'native': do not edit.\n\n";
    out << "#include \"" << m_claims.at(decl.name).header << "\"\n";
    std::vector<std::string> included;
    for (const Method& method : decl.methods) {
        std::vector<Parameter> named = method.parameters;
        named.push_back(method.result);
        for (const Parameter& parameter : named) {
            if (IsBound(parameter.typeName) && parameter.typeName != decl.name &&
                std::find(included.begin(), included.end(), parameter.typeName) == included.end()) {
                included.push_back(parameter.typeName);
                out << "#include \"" << m_claims.at(parameter.typeName).header << "\"\n";
            }
        }
    }
    out << "#include \"game/script/binding/NativeAdapter.h\"\n\n";
    out << "// Makes the objects of \"" << decl.name << "\" and binds its natives by declaration index.\n";
    out << "class " << hand << "Factory final : public BoundFactory<" << hand << "> {\npublic:\n";
    out << "    " << hand << "Factory() : BoundFactory(\"" << decl.name << "\", " << hand << "::boundType, kNatives) {}\n\n";
    out << "private:\n";
    std::ostringstream rows;
    for (size_t i = 0; i < decl.methods.size(); ++i) {
        const Method& method = decl.methods[i];
        if (!(method.modifiers & vyk::kModNative))
            continue;
        const bool latent = method.kind == vyk::kPrototypeSequence;
        std::string signature = latent ? "vyk::Sequence* (" + hand + "::*)(vyk::ScriptObject*"
                                              : ResultType(method.result, false) + " (" + hand + "::*)(";
        bool first = !latent;
        for (const Parameter& parameter : method.parameters) {
            signature += (first ? "" : ", ") + ParameterType(parameter, false);
            first = false;
        }
        const ValueType* answer = IsValueType(method.result.typeName) ? ValueOf(method.result.typeName) : nullptr;
        if (answer && answer->answer == Answer::kEdited)
            signature += std::string(first ? "" : ", ") + "scriptwords::ResultSlot<" + answer->value + ">";
        signature += ")";
        rows << "        scriptbind::Native<static_cast<" << signature << ">(&" << hand << "::" << method.name << ")>("
             << i << "),\n";
    }
    const std::string table = rows.str();
    if (table.empty()) {
        out << "    static constexpr std::span<const ClassNative> kNatives{};\n";
    } else {
        out << "    static constexpr ClassNative kNatives[] = {\n" << table << "    };\n";
    }
    out << "};\n";
    return out.str();
}

bool Generator::Write(const std::string& output) const
{
    for (const auto& [name, claim] : m_claims) {
        if (claim.header == "-")
            continue;
        const ClassDecl& decl = m_classes.at(name);
        // Beside the hand-written header, in the build tree: its includes name the same folder.
        const std::string folder = output + "/" + std::filesystem::path(claim.header).parent_path().string();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::pair<std::string, std::string> files[] = {
            {folder + "/_" + HandClass(name) + ".h", Layer(decl)},
            {folder + "/" + HandClass(name) + "Factory.h", Factory(decl)},
        };
        for (const auto& [path, text] : files) {
            // A file that would not change keeps its time, so that what includes it is not built again.
            std::string old;
            if (ReadFile(path, old) && old == text)
                continue;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            if (!(out << text)) {
                std::fprintf(stderr, "scriptbind: cannot write '%s'\n", path.c_str());
                return false;
            }
        }
    }
    return true;
}

int Run(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: scriptbind <output folder> <package folder> <module>:<class>=<header>...\n");
        return 2;
    }
    Generator generator;
    if (!generator.Read(argv[2]))
        return 1;
    bool ok = true;
    for (int i = 3; i < argc; ++i)
        ok = generator.AddClaim(argv[i]) && ok;
    if (!ok || !generator.Check())
        return 1;
    return generator.Write(argv[1]) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vyk::SymbolManager::Create();
    vyk::ScriptManager::Create();
    const int result = Run(argc, argv);
    vyk::ScriptManager::Destroy();
    vyk::SymbolManager::Shutdown();
    return result;
}
