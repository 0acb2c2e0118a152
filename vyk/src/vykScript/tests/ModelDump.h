#pragma once

#include "TreeDump.h"
#include "vykScript/MemberSrc.h"
#include "vykScript/PackageSource.h"
#include "vykScript/ScriptManager.h"
#include "vykScript/ScriptSource.h"
#include "vykScript/ScriptToken.h"

#include <cstdio>
#include <string>

// Writes a script source as lines of text, every field that the reader fills but the source positions,
// so that tests compare whole models ("parse, write, parse again gives the same model").
class ModelDump {
public:
    static std::string Of(const vyk::ScriptSource& script)
    {
        std::string out = "script " + Name(script.Name()) + " flags=" + Hex(script.Flags());
        if (script.Super().canonical != 0)
            out += " : " + Name(script.Super());
        out += "\n";
        for (const auto& item : script.Enums()) {
            out += "enum " + Member(*item) + Name(item->GetName()) + " " + Type(*item->GetType()) + " {";
            for (const vyk::EnumEntry& entry : item->Entries())
                out += " " + Name(entry.name) + (entry.implicit ? "" : "=" + std::to_string(entry.value));
            out += " }\n";
        }
        for (const auto& data : script.Data())
            out += "data " + Data(*data) + "\n";
        for (const auto& prototype : script.Prototypes())
            out += "prototype " + (prototype ? Prototype(*prototype) : std::string("none")) + "\n";
        for (const auto& state : script.States())
            out += "state " + Name(state->Name()) + "\n";
        for (const auto& function : script.Functions()) {
            out += "function " + (function->State() ? Name(function->State()->Name()) : std::string("?")) + " " +
                   Name(function->GetName()) + " " + Member(*function) + "prototype#" +
                   std::to_string(IndexOf(script, function->Prototype()));
            for (const auto& local : function->Locals())
                out += " local(" + Data(*local) + ")";
            out += " " + (function->Body() ? TreeDump::Of(function->Body()) : std::string("no body")) + "\n";
        }
        return out;
    }

    static std::string Of(const vyk::PackageSource& package)
    {
        std::string out = "package " + Text(package.Name()) + " flags=" + Hex(package.Flags()) + "\n";
        for (int32_t reference : package.References())
            out += "uses " + Text(reference) + "\n";
        for (const auto& entry : package.Scripts())
            out += Of(*entry.second);
        return out;
    }

    static std::string Type(const vyk::ScriptTypeDesc& type)
    {
        switch (type.Kind()) {
        case vyk::kTypeArray: return "array" + std::to_string(type.Count()) + "<" + Type(*type.Element()) + ">";
        case vyk::kTypeMap: return "map<" + Type(*type.Element()) + ">";
        case vyk::kTypeScriptName: return "script:" + Name(type.Name());
        case vyk::kTypeNative: return "native:" + Name(type.Name());
        case vyk::kTypeEnum: return "enum:" + Name(type.Name());
        default: {
            static const char* const names[] = {"void", "bool", "int", "float", "string", "state"};
            return type.Kind() >= 0 && type.Kind() <= vyk::kTypeState ? names[type.Kind()] : "?";
        }
        }
    }

    // The limits or initializer words, values shown by their token.
    static std::string Words(const vyk::Array<int32_t>& words)
    {
        std::string out;
        for (int32_t i = 0; i < words.Count(); ++i) {
            if (!out.empty())
                out += " ";
            const int32_t code = words[i];
            const bool hasValue = code == vyk::kTokenBoolConst || code == vyk::kTokenIntConst ||
                                  code == vyk::kTokenFloatConst || code == vyk::kTokenStringConst ||
                                  code == vyk::kTokenIdent;
            if (!hasValue || i + 1 >= words.Count()) {
                out += std::to_string(code);
                continue;
            }
            const int32_t value = words[++i];
            if (code == vyk::kTokenStringConst)
                out += "\"" + Text(value & 0xFFFF) + "\"";
            else if (code == vyk::kTokenIdent)
                out += Name(vyk::ScriptName::FromWord(static_cast<uint32_t>(value)));
            else if (code == vyk::kTokenFloatConst)
                out += "f" + Hex(value);
            else
                out += std::to_string(value);
        }
        return out;
    }

    static std::string Data(const vyk::DataSrc& data)
    {
        std::string out = Member(data) + Type(*data.GetType()) + " " + Name(data.GetName());
        if (!data.LimitWords().IsEmpty())
            out += " limits[" + Words(data.LimitWords()) + "]";
        if (!data.InitWords().IsEmpty())
            out += " init[" + Words(data.InitWords()) + "]";
        if (!data.InitBytes().IsEmpty()) {
            out += " bytes[";
            for (uint8_t byte : data.InitBytes()) {
                char hex[4];
                snprintf(hex, sizeof(hex), "%02x", byte);
                out += hex;
            }
            out += "]";
        }
        return out;
    }

private:
    static std::string Text(int32_t id) { return vyk::ScriptManager::Instance()->GetName(id).CText(); }
    static std::string Name(vyk::ScriptName name) { return Text(name.spelled) + "/" + Text(name.canonical); }
    static std::string Hex(int32_t value)
    {
        char text[16];
        snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
        return text;
    }

    // Modifiers, with the group and comment when their flags say they are meaningful.
    static std::string Member(const vyk::MemberSrc& member)
    {
        std::string out = "mods=" + Hex(member.Modifiers()) + " ";
        if (member.Modifiers() & vyk::kModGroup)
            out += "group=" + Name(member.Group()) + " ";
        if (member.Modifiers() & vyk::kModComment)
            out += "doc=\"" + std::string(member.Comment().CText()) + "\" ";
        return out;
    }

    static std::string Prototype(const vyk::PrototypeSrc& prototype)
    {
        static const char* const kinds[] = {"function", "event", "sequence"};
        std::string out = std::string(kinds[prototype.Kind()]) + " " + Member(prototype) + Type(*prototype.GetType()) +
                          " " + Name(prototype.GetName()) + "(";
        for (int32_t i = 0; i < prototype.Parameters().Count(); ++i)
            out += (i > 0 ? ", " : "") + Data(*prototype.Parameters()[i]);
        return out + ")";
    }

    static int32_t IndexOf(const vyk::ScriptSource& script, const vyk::PrototypeSrc* prototype)
    {
        for (int32_t i = 0; i < script.Prototypes().Count(); ++i) {
            if (script.Prototypes()[i] == prototype)
                return i;
        }
        return -1;
    }
};
