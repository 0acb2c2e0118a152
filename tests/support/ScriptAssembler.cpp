/*
 * Assembles a text listing into a method's code words and link table in two passes. The first pass
 * cuts the listing into statements, looks up the mnemonics and gives instructions and labels their
 * positions in code words. The second encodes the operands and next words, so a jump can name a
 * label that stands further down. Names in next words are looked up in the maps filled by the
 * Define calls, which must therefore come before Assemble. Quoted operands go through the script
 * manager, so its instance must exist by then.
 */
#include "tests/support/ScriptAssembler.h"

#include "vykScript/core/ScriptManager.h"
#include "vykScript/vm/CodeWordCursor.h"
#include "vykScript/vm/ScriptOpcode.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

using namespace vyk;

namespace {

// An instruction as the first pass leaves it for the second. Its position counts code words, not
// instructions, and its text is kept for error messages.
struct Instruction {
    std::string text;
    uint8_t opcode = 0;
    int32_t position = 0;
    std::vector<std::string> tokens; // after the mnemonic
};

enum class LinkKind { kMethod, kDeclaration, kTables, kNative, kLiteral };

// What a next word of the instruction holds: a link of its fix-up's kind, or a literal.
LinkKind NextWordKind(uint8_t opcode, int32_t index)
{
    // The index matters only for a super call, whose first next word links the state tables and
    // whose later one links the declaration.
    switch (OpcodeInfo(opcode).fixup) {
    case kFixNative: return LinkKind::kNative;
    case kFixDeclaration: return LinkKind::kDeclaration;
    case kFixMethod: return LinkKind::kMethod;
    case kFixSuperCall: return index == 0 ? LinkKind::kTables : LinkKind::kDeclaration;
    default: return LinkKind::kLiteral;
    }
}

// Splits at white space, except that a quoted text stays one token with its quotes, spaces
// included. It never yields an empty token, so callers may look at a token's first character
// unchecked.
std::vector<std::string> Tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        if (isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        if (text[i] == '"') {
            end = text.find('"', i + 1);
            end = end == std::string::npos ? text.size() : end + 1;
        } else {
            while (end < text.size() && !isspace(static_cast<unsigned char>(text[end])))
                ++end;
        }
        tokens.push_back(text.substr(i, end - i));
        i = end;
    }
    return tokens;
}

// Looks at the first characters only: a digit, or a minus sign with a digit after it.
bool IsNumber(const std::string& token)
{
    return !token.empty() && (isdigit(static_cast<unsigned char>(token[0])) ||
                              (token.size() > 1 && token[0] == '-' && isdigit(static_cast<unsigned char>(token[1]))));
}

// Tells an operand from a name, so that an instruction whose operand is left out can go straight
// on to its next words.
bool IsOperand(const std::string& token) { return IsNumber(token) || token[0] == '@' || token[0] == '"'; }

} // namespace

// The method is written only after the whole listing has been encoded, so a failure leaves its
// code and links as they were.
bool ScriptAssembler::Assemble(const std::string& listing, ScriptMethod& method)
{
    m_error.clear();
    std::vector<Instruction> instructions;
    std::map<std::string, int32_t> labels;
    int32_t position = 0;

    std::istringstream lines(listing);
    std::vector<std::string> statements;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, ';');)
            statements.push_back(part);
    }
    for (const std::string& text : statements) {
        std::vector<std::string> tokens = Tokenize(text);
        size_t first = 0;
        // Several labels may stand before one instruction, or alone on a line, where they mark the
        // next instruction. The key keeps the '@' and drops the ':', so "@top:" is found by the
        // operand "@top".
        while (first < tokens.size() && tokens[first][0] == '@' && tokens[first].back() == ':') {
            labels[tokens[first].substr(0, tokens[first].size() - 1)] = position;
            ++first;
        }
        if (first == tokens.size())
            continue;
        Instruction instruction;
        instruction.text = text;
        instruction.opcode = FindOpcode(tokens[first].c_str(), uint32_t(tokens[first].size()));
        if (instruction.opcode == kOpCount) {
            m_error = "unknown mnemonic '" + tokens[first] + "'";
            return false;
        }
        instruction.position = position;
        instruction.tokens.assign(tokens.begin() + first + 1, tokens.end());
        // The length includes the next words, which keeps label distances right across
        // instructions of more than one word.
        position += CodeWordCursor::InstructionLength(instruction.opcode);
        instructions.push_back(instruction);
    }

    std::vector<uint32_t> code;
    std::vector<ScriptLink> links;
    std::map<std::string, uint32_t> linkIndex;
    for (const Instruction& instruction : instructions) {
        const ScriptOpcodeInfo& info = OpcodeInfo(instruction.opcode);
        // Index of the first token not yet used; the operand and the next words move it on in
        // turn. An operand that is left out is encoded as 0.
        size_t next = 0;
        int64_t operand = 0;
        if (info.operand != ScriptOperand::kNone && next < instruction.tokens.size() &&
            IsOperand(instruction.tokens[next])) {
            const std::string& token = instruction.tokens[next++];
            if (token[0] == '@') {
                auto label = labels.find(token);
                if (label == labels.end()) {
                    m_error = "unknown label '" + token + "' in '" + instruction.text + "'";
                    return false;
                }
                // Counted from the word after the instruction's first word. A jump at 4 to a label
                // at 8 gets 8 - 5 = 3; one at 7 back to 0 gets -8, which only a signed operand
                // accepts.
                operand = label->second - (instruction.position + 1);
            } else if (token[0] == '"') {
                const std::string text = token.substr(1, token.size() - 2);
                operand = ScriptManager::Instance()->Names().Intern(text.c_str(), uint32_t(text.size()));
            } else {
                operand = strtoll(token.c_str(), nullptr, 0);
            }
            // Operands have 24 bits: two's complement when signed, 0 to 0xFFFFFF otherwise. The
            // 64-bit value lets an oversized number be caught here before it is narrowed.
            const bool fits = info.operand == ScriptOperand::kSigned ? operand >= -0x800000 && operand <= 0x7FFFFF
                                                                     : operand >= 0 && operand <= 0xFFFFFF;
            if (!fits) {
                m_error = "operand out of range in '" + instruction.text + "'";
                return false;
            }
        }
        code.push_back(MakeCodeWord(ScriptOpcode(instruction.opcode), uint32_t(operand)));

        const int32_t nextWords = CodeWordCursor::InstructionLength(instruction.opcode) - 1;
        for (int32_t j = 0; j < nextWords; ++j) {
            if (next >= instruction.tokens.size()) {
                m_error = "missing next word in '" + instruction.text + "'";
                return false;
            }
            const std::string& token = instruction.tokens[next++];
            const LinkKind kind = NextWordKind(instruction.opcode, j);
            if (kind == LinkKind::kLiteral) {
                // A float is stored as its bit pattern, not converted to an integer: "2.5f"
                // becomes 0x40200000.
                if (token.find('.') != std::string::npos || token.back() == 'f') {
                    const float value = strtof(token.c_str(), nullptr);
                    uint32_t bits;
                    memcpy(&bits, &value, sizeof bits);
                    code.push_back(bits);
                } else {
                    code.push_back(uint32_t(strtoll(token.c_str(), nullptr, 0)));
                }
                continue;
            }
            // A name used again shares its link entry. The kind is part of the key because one
            // name may stand for both a method ("0:tick") and a declaration ("1:tick"), which need
            // separate links.
            const std::string key = std::to_string(int(kind)) + ":" + token;
            auto known = linkIndex.find(key);
            if (known != linkIndex.end()) {
                code.push_back(known->second);
                continue;
            }
            ScriptLink link{};
            bool found = false;
            switch (kind) {
            case LinkKind::kMethod:
                // Counting first keeps the [] lookup from adding an empty entry for an unknown
                // name, which a later Assemble would then find.
                if ((found = m_methods.count(token) > 0))
                    link.method = m_methods[token];
                break;
            case LinkKind::kDeclaration:
                if ((found = m_declarations.count(token) > 0))
                    link.declaration = m_declarations[token];
                break;
            case LinkKind::kTables:
                if ((found = m_tables.count(token) > 0))
                    link.stateTables = m_tables[token];
                break;
            case LinkKind::kNative:
                if ((found = m_natives.count(token) > 0))
                    link.nativeType = m_natives[token];
                break;
            case LinkKind::kLiteral: break;
            }
            if (!found) {
                m_error = "unknown name '" + token + "' in '" + instruction.text + "'";
                return false;
            }
            linkIndex[key] = uint32_t(links.size());
            // The code word holds the link's index, so it is taken before the link is appended.
            code.push_back(uint32_t(links.size()));
            links.push_back(link);
        }
        // A leftover token means too many operands, or an operand on an instruction that takes
        // none.
        if (next != instruction.tokens.size()) {
            m_error = "unexpected '" + instruction.tokens[next] + "' in '" + instruction.text + "'";
            return false;
        }
    }

    method.code.Allocate(int32_t(code.size()));
    for (size_t i = 0; i < code.size(); ++i)
        method.code[int32_t(i)] = code[i];
    method.links.Allocate(int32_t(links.size()));
    for (size_t i = 0; i < links.size(); ++i)
        method.links[int32_t(i)] = links[i];
    return true;
}
