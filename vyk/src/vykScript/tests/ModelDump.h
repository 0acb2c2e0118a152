/*
 * Walks a parsed script in a fixed order and turns it into text: header, enums, data, prototypes,
 * states, then functions with their locals and bodies. The helpers nest: a data entry writes its
 * modifiers, type, name and any limits and initializers, and an array or map type writes its
 * element type in turn. Names are held as ids and read back through the installed ScriptManager,
 * which must therefore exist while a dump is made.
 */
#pragma once

#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptToken.h"
#include "vykScript/source/MemberSrc.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/source/ScriptSource.h"
#include "vykScript/tests/TreeDump.h"

#include <cstdio>
#include <string>

// Writes a script source as lines of text, every field that the reader fills but the source positions,
// so that tests compare whole models ("parse, write, parse again gives the same model"). Texts are
// appended piece by piece: gcc 12 at -O3 warns wrongly about "text" + std::string.
class ModelDump {
public:
    static std::string Of(const vyk::ScriptSource& script)
    {
        std::string out;
        Add(out, "script ", Name(script.Name()), " flags=", Hex(script.Flags()));
        // Canonical id 0 stands for no super script, and the part is then left out.
        if (script.Super().canonical != 0)
            Add(out, " : ", Name(script.Super()));
        out += "\n";
        for (const auto& item : script.Enums()) {
            Add(out, "enum ", Member(*item), Name(item->GetName()), " ", Type(*item->GetType()), " {");
            for (const vyk::EnumEntry& entry : item->Entries()) {
                Add(out, " ", Name(entry.name));
                // An implicit value is not printed, so an entry written "A" and one written "A=0"
                // give different dumps even if the values agree.
                if (!entry.implicit)
                    Add(out, "=", std::to_string(entry.value));
            }
            out += " }\n";
        }
        for (const auto& data : script.Data())
            Add(out, "data ", Data(*data), "\n");
        // An empty slot still gets its line, so the lines keep matching the numbers printed as
        // prototype# below.
        for (const auto& prototype : script.Prototypes())
            Add(out, "prototype ", prototype ? Prototype(*prototype) : std::string("none"), "\n");
        for (const auto& state : script.States())
            Add(out, "state ", Name(state->Name()), "\n");
        for (const auto& function : script.Functions()) {
            // The prototype is given by its position, since its address would differ between two
            // otherwise equal models.
            Add(out, "function ", function->State() ? Name(function->State()->Name()) : std::string("?"), " ",
                Name(function->GetName()), " ", Member(*function), "prototype#",
                std::to_string(IndexOf(script, function->Prototype())));
            for (const auto& local : function->Locals())
                Add(out, " local(", Data(*local), ")");
            Add(out, " ", function->Body() ? TreeDump::Of(function->Body()) : std::string("no body"), "\n");
        }
        return out;
    }

    // Calls itself for element types: an array of 3 maps of int comes out as "array3<map<int>>".
    static std::string Type(const vyk::ScriptTypeDesc& type)
    {
        std::string out;
        switch (type.Kind()) {
        case vyk::kTypeArray:
            Add(out, "array", std::to_string(type.Count()), "<", Type(*type.Element()), ">");
            break;
        case vyk::kTypeMap: Add(out, "map<", Type(*type.Element()), ">"); break;
        case vyk::kTypeScriptName: Add(out, "script:", Name(type.Name())); break;
        case vyk::kTypeNative: Add(out, "native:", Name(type.Name())); break;
        case vyk::kTypeEnum: Add(out, "enum:", Name(type.Name())); break;
        default: {
            static const char* const names[] = {"void", "bool", "int", "float", "string", "state"};
            // The kind is the index into names, so the table must follow the order of the plain
            // kinds from 0 to kTypeState. Other kinds outside it give "?".
            out = type.Kind() >= 0 && type.Kind() <= vyk::kTypeState ? names[type.Kind()] : "?";
            break;
        }
        }
        return out;
    }

    // The limits or initializer words, values shown by their token.
    static std::string Words(const vyk::Array<int32_t>& words)
    {
        std::string out;
        for (int32_t i = 0; i < words.Count(); ++i) {
            if (!out.empty())
                out += " ";
            const int32_t code = words[i];
            // These tokens are followed by a second word holding their value. Only the value is
            // printed, so kTokenIntConst, 7, kTokenIntConst, 9 gives "7 9".
            const bool hasValue = code == vyk::kTokenBoolConst || code == vyk::kTokenIntConst ||
                                  code == vyk::kTokenFloatConst || code == vyk::kTokenStringConst ||
                                  code == vyk::kTokenIdent;
            // A value token that is the very last word has no value to read and is printed as its
            // bare code.
            if (!hasValue || i + 1 >= words.Count()) {
                out += std::to_string(code);
                continue;
            }
            const int32_t value = words[++i];
            // The text id is in the low 16 bits of the word; an identifier's word packs a whole
            // ScriptName instead.
            if (code == vyk::kTokenStringConst)
                Add(out, "\"", Text(value & 0xFFFF), "\"");
            else if (code == vyk::kTokenIdent)
                out += Name(vyk::ScriptName::FromWord(static_cast<uint32_t>(value)));
            else if (code == vyk::kTokenFloatConst)
                Add(out, "f", Hex(value));
            else
                out += std::to_string(value);
        }
        return out;
    }

    static std::string Data(const vyk::DataSrc& data)
    {
        std::string out;
        Add(out, Member(data), Type(*data.GetType()), " ", Name(data.GetName()));
        // Limits, initializer words and bytes appear only when present, so plain data stays at
        // modifiers, type and name.
        if (!data.LimitWords().IsEmpty())
            Add(out, " limits[", Words(data.LimitWords()), "]");
        if (!data.InitWords().IsEmpty())
            Add(out, " init[", Words(data.InitWords()), "]");
        if (!data.InitBytes().IsEmpty()) {
            out += " bytes[";
            for (uint8_t byte : data.InitBytes()) {
                // Room for two digits and the terminator; a byte of 10 is written "0a", which
                // keeps the run of digits unambiguous.
                char hex[4];
                snprintf(hex, sizeof(hex), "%02x", byte);
                out += hex;
            }
            out += "]";
        }
        return out;
    }

private:
    // The fold appends the pieces from left to right. The arguments are all evaluated before the
    // first append, in no fixed order, which works because the helpers return strings and do not
    // touch out.
    template <typename... Pieces>
    static void Add(std::string& out, const Pieces&... pieces)
    {
        (out.append(pieces), ...);
    }

    static std::string Text(int32_t id) { return vyk::ScriptManager::Instance()->GetName(id).CText(); }
    // Both ids are shown, as in "Speed/speed", so a change of spelling alone is visible.
    static std::string Name(vyk::ScriptName name)
    {
        std::string out;
        Add(out, Text(name.spelled), "/", Text(name.canonical));
        return out;
    }
    static std::string Hex(int32_t value)
    {
        char text[16];
        // The cast shows negative values as their 32-bit pattern: -1 gives "ffffffff".
        snprintf(text, sizeof(text), "%x", static_cast<unsigned>(value));
        return text;
    }

    // Modifiers, with the group and comment when their flags say they are meaningful.
    static std::string Member(const vyk::MemberSrc& member)
    {
        std::string out;
        // Each part ends in a space, so callers append what follows directly.
        Add(out, "mods=", Hex(member.Modifiers()), " ");
        if (member.Modifiers() & vyk::kModGroup)
            Add(out, "group=", Name(member.Group()), " ");
        if (member.Modifiers() & vyk::kModComment)
            Add(out, "doc=\"", member.Comment().CText(), "\" ");
        return out;
    }

    static std::string Prototype(const vyk::PrototypeSrc& prototype)
    {
        // Indexed by Kind(), so the order must match the prototype kinds 0, 1 and 2.
        static const char* const kinds[] = {"function", "event", "sequence"};
        std::string out;
        Add(out, kinds[prototype.Kind()], " ", Member(prototype), Type(*prototype.GetType()), " ",
            Name(prototype.GetName()), "(");
        for (int32_t i = 0; i < prototype.Parameters().Count(); ++i)
            Add(out, i > 0 ? ", " : "", Data(*prototype.Parameters()[i]));
        out += ")";
        return out;
    }

    // Compares addresses, not names, so two prototypes of the same name stay distinct. One that is
    // not in the list gives -1, printed as "prototype#-1".
    static int32_t IndexOf(const vyk::ScriptSource& script, const vyk::PrototypeSrc* prototype)
    {
        for (int32_t i = 0; i < script.Prototypes().Count(); ++i) {
            if (script.Prototypes()[i] == prototype)
                return i;
        }
        return -1;
    }
};
