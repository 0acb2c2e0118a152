#pragma once

#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykSys/containers/Array.h"

#include <cstdint>
#include <span>

namespace vyk {
class ScriptObject;
class ScriptType;
}

// The engine function of one native, by the declaration index of its method in the class's own
// declarations (the start sequence every class has is not counted): a function or a latent native.
struct ClassNative {
    int32_t index = 0;
    vyk::ScriptNativeFunction function = nullptr;
    vyk::ScriptNativeSequence sequence = nullptr;
};

// A bound class's static side: its type as last linked and, per declaration index, the index of the
// method record that carries the declaration's body in the default state. Direct invokers and the
// and state-dispatched invokers and the binding read it; everything answers "none" before the class's
// package is linked.
class BoundType {
public:
    // Keeps the type and maps its declarations to their method records.
    void Store(vyk::ScriptType* type);
    vyk::ScriptType* Type() const { return m_type; }
    // The index into the type's method records, or -1.
    int32_t MethodIndex(int32_t declaration) const;
    // The method record of a declaration index, or null.
    const vyk::ScriptMethod* Method(int32_t declaration) const;
    // The column of a declaration index in the per-state tables: the index state-dispatched calls use;
    // -1 for none (a final method with its one body in the default state has none).
    int32_t Column(int32_t declaration) const;

private:
    vyk::ScriptType* m_type = nullptr;
    vyk::Array<int32_t> m_methodOf{vyk::AllocKind::VykScript};
    vyk::Array<int32_t> m_columnOf{vyk::AllocKind::VykScript};
};

// Interns a class name, lower-cased, in the script manager's table of type names: its class index (0
// without a script manager).
int32_t InternClassName(const char* name);

// Stores the type in the bound side, then binds the natives in ascending declaration index and stops at
// the first one the type refuses (out of range, or a method not declared native): false then.
bool BindClassNatives(vyk::ScriptType* type, BoundType& bound, std::span<const ClassNative> natives);
// The same for a native type, whose methods are bound by their index whatever their native flag.
bool BindTypeNatives(vyk::ScriptType* type, std::span<const ClassNative> natives);

// The factory of a script class whose engine side is Object: it interns the class name, binds the
// class's natives by declaration index and makes Object instances (allocation kind of script objects).
template <class Object>
class BoundFactory : public vyk::ScriptFactory {
public:
    BoundFactory(const char* className, BoundType& bound, std::span<const ClassNative> natives)
        : m_className(className), m_bound(bound), m_natives(natives)
    {
    }

    int32_t ClassIndex() override { return InternClassName(m_className); }
    bool BindNatives(vyk::ScriptType* type) override { return BindClassNatives(type, m_bound, m_natives); }
    vyk::ScriptObject* CreateInstance(vyk::ScriptType* type) override { return new Object(type); }

private:
    const char* m_className;
    BoundType& m_bound;
    std::span<const ClassNative> m_natives;
};
