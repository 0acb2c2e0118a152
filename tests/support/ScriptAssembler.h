#pragma once

#include "vykScript/runtime/ScriptMethod.h"

#include <map>
#include <string>

namespace vyk {
class StateMethodTable;
}

// Turns a listing of script code in mnemonics into a method's code words and link table, for tests and
// benchmarks that run code before a compiler exists. Instructions are separated by ';' or line ends:
//
//     @top: STMT 0; LOAD_LOCAL_WORD 0; PUSH_INT 3; ILT; JUMP_IF_FALSE @out; STMT 1; YIELD; LOOP @top
//     @out: END
//
// "@name:" places a label; "@name" as an operand gives a jump its distance from the word after it and
// a spawn the number of words up to the label (put the label after the block's JOIN). Operands are
// numbers (decimal, "0x" hexadecimal, negative) or a quoted text, which is interned in the script
// manager's name table and gives its id. Next words follow: a number or a float ("2.5f") for PUSH_WORD,
// and otherwise names defined beforehand, by the kind of link the instruction takes: methods for the
// direct and native calls, declarations for the virtual ones, state tables ahead of the declaration for
// the super calls, native types for the native stores and copies.
class ScriptAssembler {
public:
    void DefineMethod(const std::string& name, const vyk::ScriptMethod* method) { m_methods[name] = method; }
    void DefineDeclaration(const std::string& name, const vyk::ScriptMethodDecl* declaration)
    {
        m_declarations[name] = declaration;
    }
    void DefineTables(const std::string& name, const vyk::CountedArray<vyk::StateMethodTable>* tables)
    {
        m_tables[name] = tables;
    }
    void DefineNativeType(const std::string& name, vyk::NativeType* type) { m_natives[name] = type; }

    // Fills the method's code and links; false, with Error() saying why, when the listing is wrong.
    bool Assemble(const std::string& listing, vyk::ScriptMethod& method);
    const std::string& Error() const { return m_error; }

private:
    std::map<std::string, const vyk::ScriptMethod*> m_methods;
    std::map<std::string, const vyk::ScriptMethodDecl*> m_declarations;
    std::map<std::string, const vyk::CountedArray<vyk::StateMethodTable>*> m_tables;
    std::map<std::string, vyk::NativeType*> m_natives;
    std::string m_error;
};
