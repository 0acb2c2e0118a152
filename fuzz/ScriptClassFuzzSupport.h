#pragma once

// What the fuzz targets of the game's script classes share: the input read byte by byte, the shipped
// script files compiled into packages, and argument tables that hold the values natives must survive.

#include "vykScript/core/ScriptManager.h"
#include "vykScript/parser/TextIn.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace scriptfuzz {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The bytes read in order; past the end every read gives 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_next < m_size ? m_data[m_next++] : 0; }
    bool More() const { return m_next < m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0;
};

inline std::string ReadDataFile(const char* relative)
{
    std::string bytes;
    if (FILE* file = std::fopen((std::string(VYK_GAME_DATA) + "/" + relative).c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

// A package of the files of the game's data folder, one after the other, importing imported; kept for
// the run. Aborts when the text does not parse.
inline vyk::Package* LoadPackage(const char* name, std::initializer_list<const char*> relatives, vyk::Package* imported)
{
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    const int32_t id = scripts->Names().Intern(name, uint32_t(std::strlen(name)));
    auto* package = new vyk::Package(id);
    package->AddRef();
    vyk::RefCountPtr<vyk::PackageSource> source(new vyk::PackageSource(id));
    if (imported) {
        package->AddImport(imported);
        source->AddReference(imported->Name());
    }
    std::string text;
    for (const char* relative : relatives)
        text += ReadDataFile(relative) + "\n";
    vyk::TextIn reader(text.c_str(), scripts->RegisterFile(vyk::String::FromText(*relatives.begin())), 1);
    if (!reader.ParseScripts(source.Get()))
        abort();
    package->SetSource(source.Get());
    return package;
}

inline float FloatArgument(Bytes& bytes)
{
    static const float kValues[] = {kNan, kInfinity, -kInfinity, 0.0f, -0.0f, -1.0f, 0.7f, 1.5707964f, 100.0f, 1e30f};
    const uint8_t pick = bytes.Byte();
    return pick < sizeof kValues / sizeof kValues[0] ? kValues[pick] : float(int32_t(pick) - 128) * 0.1f;
}

// Small ints, negative ones and the extremes.
inline int32_t IntArgument(Bytes& bytes)
{
    static const int32_t kValues[] = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), -1};
    const uint8_t pick = bytes.Byte();
    return pick < 3 ? kValues[pick] : int32_t(pick) - 128;
}

// The bound natives of the type and of every type above it.
inline std::vector<const vyk::ScriptMethod*> NativesOf(const vyk::ScriptType* type)
{
    std::vector<const vyk::ScriptMethod*> natives;
    for (; type; type = type->Super())
        for (const vyk::ScriptMethod& method : type->Methods())
            if (method.IsNative() && (method.nativeFunction || method.nativeSequence))
                natives.push_back(&method);
    return natives;
}

// The argument count of a call: now and then one fewer than declared, so that natives read the missing
// one as 0 or Null.
inline int32_t ArgumentCount(Bytes& bytes, size_t declared)
{
    return int32_t(declared) - int32_t(bytes.Byte() < 16 && declared > 0);
}

// A class answer arrives as a counted handle in the slot: the object it names is kept (at most 16 of
// them) for later calls, and the handle's reference is given back.
inline void KeepAnswer(int32_t kind, vyk::ScriptWord slot, std::vector<vyk::RefCountPtr<vyk::ScriptObject>>& answers)
{
    if (kind != vyk::kTypeScriptRef && kind != vyk::kTypeScriptName)
        return;
    if (auto* handle = reinterpret_cast<vyk::ScriptHandle*>(slot)) {
        if (handle->Get() && answers.size() < 16)
            answers.emplace_back(handle->Get());
        handle->ReleaseRef();
    }
}

} // namespace scriptfuzz
