// Expressions compiled into functions and run by the interpreter: a table of texts with the values the
// language's rules give, and a differential test of random expression trees against an evaluator written
// here from the rules of the operators, their operand balancing and the conversion words.

#include "vykScript/parser/TextOut.h"
#include "vykScript/tests/compiler/CompilerTestSupport.h"
#include "tests/support/TestText.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using vyk::kTypeBool;
using vyk::kTypeFloat;
using vyk::kTypeInt;
using vyk::kTypeString;

// A value as the language sees it: its kind and its word (for strings, the text).
struct Value {
    int32_t kind = kTypeInt;
    uint32_t bits = 0;
    std::string text;

    static Value Int(int32_t v) { return {kTypeInt, uint32_t(v), {}}; }
    static Value Float(float v) { return {kTypeFloat, std::bit_cast<uint32_t>(v), {}}; }
    static Value Bool(bool v) { return {kTypeBool, v ? 1u : 0u, {}}; }
    int32_t AsInt() const { return int32_t(bits); }
    float AsFloat() const { return std::bit_cast<float>(bits); }
    bool AsBool() const { return (bits & 0xFF) != 0; }
};

const char* TypeName(int32_t kind)
{
    return kind == kTypeBool ? "bool" : kind == kTypeFloat ? "float" : kind == kTypeString ? "string" : "int";
}

std::string Describe(const Value& value)
{
    if (value.kind == kTypeFloat) {
        char text[64];
        snprintf(text, sizeof text, "%.9g", value.AsFloat());
        return text;
    }
    if (value.kind == kTypeBool)
        return value.AsBool() ? "true" : "false";
    return std::to_string(value.AsInt());
}

bool SameValue(const Value& a, const Value& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == kTypeBool)
        return a.AsBool() == b.AsBool();
    if (a.kind == kTypeFloat && std::isnan(a.AsFloat()))
        return std::isnan(b.AsFloat());
    return a.bits == b.bits;
}

class CompilerRunTest : public CompilerTest {
protected:
    // Compiles one function per expression, each returning it as the type given, into script R; answers
    // the messages.
    std::string CompileFunctions(const std::vector<std::pair<int32_t, std::string>>& expressions)
    {
        std::string text = "script R\n{\n";
        for (size_t i = 0; i < expressions.size(); ++i) {
            text += std::string("    function ") + TypeName(expressions[i].first) + " E" + std::to_string(i) +
                    "() { return " + expressions[i].second + "; }\n";
        }
        text += "}\n";
        objects.clear();
        object = nullptr;
        packages.clear();
        return Compile(text);
    }

    // Runs function i of script R and answers its result as a value of kind.
    Value Run(size_t i, int32_t kind)
    {
        if (!object) {
            object = manager->CreateObject(Name("R").canonical, Id("test"));
            objects.emplace_back(object);
        }
        Value result;
        result.kind = kind;
        vyk::ScriptWord word = 0;
        const vyk::ScriptMethod* method = Body(Type("R"), Cat("E", i));
        if (!object || !method)
            return result;
        object->CallMethod(method, 0, nullptr, &word);
        result.bits = kind == kTypeBool ? uint32_t(word & 0xFF) : uint32_t(word);
        return result;
    }

    vyk::ScriptObject* object = nullptr;
};

struct RunCase {
    int32_t type;
    const char* text;
    Value expected;
};

// The "nan" expression: the largest float doubled is infinite, and infinity minus itself is not a number.
#define VYK_NAN "(1.0 / 0.0 * 2.0 - 1.0 / 0.0 * 2.0)"

const RunCase kRunCases[] = {
    // Division and remainder by zero give fixed values, never a fault.
    {kTypeInt, "7 / 0", Value::Int(2147483647)},
    {kTypeInt, "-5 / 0", Value::Int(-2147483647 - 1)},
    {kTypeInt, "0 / 0", Value::Int(0)},
    {kTypeInt, "7 % 0", Value::Int(0)},
    {kTypeInt, "-7 % 3", Value::Int(-1)},
    {kTypeInt, "7 / -2", Value::Int(-3)},
    {kTypeInt, "2147483647 + 1", Value::Int(-2147483647 - 1)},
    {kTypeFloat, "-1.0 / 0.0", Value::Float(-FLT_MAX)},
    {kTypeFloat, "0.0 / 0.0", Value::Float(0.0f)},
    // Strings give their leading number, or are true when not empty.
    {kTypeInt, "\"42abc\" + 1", Value::Int(43)},
    {kTypeInt, "\"\" + 1", Value::Int(1)},
    {kTypeFloat, "\"2.5\" * 2.0", Value::Float(5.0f)},
    {kTypeBool, "\"\" == false", Value::Bool(true)},
    {kTypeBool, "\"a\" == true", Value::Bool(true)},
    {kTypeBool, "\"a\" == \"a\"", Value::Bool(true)},
    // A bool against an int compares truth, not numbers.
    {kTypeBool, "true == 2", Value::Bool(true)},
    {kTypeBool, "false == 0", Value::Bool(true)},
    {kTypeBool, "true == 0.5", Value::Bool(true)},
    // "and" and "or" of two ints look at the low bytes.
    {kTypeBool, "1 and 2", Value::Bool(true)},
    {kTypeBool, "256 and 1", Value::Bool(false)},
    {kTypeBool, "0 or 512", Value::Bool(false)},
    // Mixed arithmetic is float; "not" and "-" apply to one operand.
    {kTypeFloat, "1 + 0.25", Value::Float(1.25f)},
    {kTypeBool, "not (2 > 1)", Value::Bool(false)},
    {kTypeFloat, "-(0.5 + 1)", Value::Float(-1.5f)},
    {kTypeInt, "2.9", Value::Int(2)},
    {kTypeInt, "-2.9", Value::Int(-2)},
    // Every comparison with "not a number" is false.
    {kTypeBool, VYK_NAN " == " VYK_NAN, Value::Bool(false)},
    {kTypeBool, VYK_NAN " < 1.0", Value::Bool(false)},
    {kTypeBool, VYK_NAN " >= 1.0", Value::Bool(false)},
    {kTypeBool, "1.0 <= " VYK_NAN, Value::Bool(false)},
    {kTypeBool, "1.5 > 1", Value::Bool(true)},
};

TEST_F(CompilerRunTest, ExpressionsGiveTheValuesOfTheRules)
{
    std::vector<std::pair<int32_t, std::string>> expressions;
    for (const RunCase& testCase : kRunCases)
        expressions.emplace_back(testCase.type, testCase.text);
    ASSERT_EQ(CompileFunctions(expressions), "");
    for (size_t i = 0; i < expressions.size(); ++i) {
        const Value found = Run(i, kRunCases[i].type);
        EXPECT_TRUE(SameValue(found, kRunCases[i].expected))
            << kRunCases[i].text << " gave " << Describe(found) << ", expected " << Describe(kRunCases[i].expected);
    }
}

// The evaluator: values of kinds bool, int, float and string, combined by the operator table after the
// operands are brought to one kind.
class Evaluator {
public:
    // Converts a value to kind by the conversion words: false when there is none.
    static bool Convert(Value& value, int32_t kind)
    {
        if (value.kind == kind)
            return true;
        Value out;
        out.kind = kind;
        switch (kind) {
        case kTypeBool:
            if (value.kind == kTypeInt)
                out.bits = value.AsInt() != 0;
            else if (value.kind == kTypeFloat)
                out.bits = value.AsFloat() != 0.0f;
            else
                out.bits = !value.text.empty();
            break;
        case kTypeFloat:
            if (value.kind == kTypeInt)
                out = Value::Float(float(value.AsInt()));
            else if (value.kind == kTypeString)
                out = Value::Float(float(atof(value.text.c_str())));
            else
                return false;
            break;
        case kTypeInt:
            if (value.kind != kTypeString)
                return false;
            out = Value::Int(atoi(value.text.c_str()));
            break;
        default: return false;
        }
        value = out;
        return true;
    }

    // The common kind of two operand kinds: toward bool, then float, then int; a string takes the other
    // operand's kind.
    static int32_t Common(int32_t left, int32_t right)
    {
        if (left == right)
            return left;
        if (left == kTypeBool || right == kTypeBool)
            return kTypeBool;
        if (left == kTypeFloat || right == kTypeFloat)
            return kTypeFloat;
        return kTypeInt;
    }

    static int32_t Divide(int32_t a, int32_t b)
    {
        if (b == 0)
            return a < 0 ? INT32_MIN : a > 0 ? INT32_MAX : 0;
        // The one quotient beyond the range wraps.
        if (a == INT32_MIN && b == -1)
            return INT32_MIN;
        return a / b;
    }

    // False when the operator does not take the operands' common kind.
    static bool Binary(int32_t op, Value left, Value right, Value& out)
    {
        const int32_t kind = Common(left.kind, right.kind);
        if (!Convert(left, kind) || !Convert(right, kind))
            return false;
        if (op == vyk::kBinaryAnd || op == vyk::kBinaryOr) {
            // Of the low bytes of the words: a string's word is its address, which no test can know.
            if (kind == kTypeString)
                return false;
            const bool a = (left.bits & 0xFF) != 0;
            const bool b = (right.bits & 0xFF) != 0;
            out = Value::Bool(op == vyk::kBinaryAnd ? a && b : a || b);
            return true;
        }
        if (op == vyk::kBinaryEqual) {
            if (kind == kTypeFloat)
                out = Value::Bool(left.AsFloat() == right.AsFloat());
            else if (kind == kTypeString)
                out = Value::Bool(left.text == right.text);
            else
                out = Value::Bool(left.bits == right.bits);
            return true;
        }
        if (kind == kTypeInt) {
            const int32_t a = left.AsInt();
            const int32_t b = right.AsInt();
            const auto wrap = [](int64_t v) { return int32_t(uint32_t(uint64_t(v))); };
            switch (op) {
            case vyk::kBinaryLess: out = Value::Bool(a < b); return true;
            case vyk::kBinaryLessEqual: out = Value::Bool(a <= b); return true;
            case vyk::kBinaryGreater: out = Value::Bool(a > b); return true;
            case vyk::kBinaryGreaterEqual: out = Value::Bool(a >= b); return true;
            case vyk::kBinarySubtract: out = Value::Int(wrap(int64_t(a) - b)); return true;
            case vyk::kBinaryAdd: out = Value::Int(wrap(int64_t(a) + b)); return true;
            case vyk::kBinaryMultiply: out = Value::Int(wrap(int64_t(a) * b)); return true;
            case vyk::kBinaryDivide: out = Value::Int(Divide(a, b)); return true;
            case vyk::kBinaryModulo: out = Value::Int(b == 0 || b == -1 ? 0 : a % b); return true;
            default: return false;
            }
        }
        if (kind == kTypeFloat) {
            const float x = left.AsFloat();
            const float y = right.AsFloat();
            switch (op) {
            case vyk::kBinaryLess: out = Value::Bool(x < y); return true;
            case vyk::kBinaryLessEqual: out = Value::Bool(x <= y); return true;
            case vyk::kBinaryGreater: out = Value::Bool(y < x); return true;
            case vyk::kBinaryGreaterEqual: out = Value::Bool(y <= x); return true;
            case vyk::kBinarySubtract: out = Value::Float(x - y); return true;
            case vyk::kBinaryAdd: out = Value::Float(x + y); return true;
            case vyk::kBinaryMultiply: out = Value::Float(x * y); return true;
            case vyk::kBinaryDivide:
                if (y == 0.0f)
                    out = Value::Float(x < 0.0f ? -FLT_MAX : x > 0.0f ? FLT_MAX : x == 0.0f ? 0.0f : x);
                else
                    out = Value::Float(x / y);
                return true;
            default: return false;
            }
        }
        return false;
    }
};

// Random typed expression trees, built with their values; a combination the rules refuse is drawn again.
class TreeMaker {
public:
    explicit TreeMaker(uint32_t seed) : m_random(seed) {}

    vyk::RefCountPtr<vyk::Expression> Make(int32_t depth, Value& value)
    {
        for (;;) {
            vyk::RefCountPtr<vyk::Expression> node = TryMake(depth, value);
            if (node)
                return node;
        }
    }

private:
    int32_t Pick(int32_t count) { return int32_t(m_random() % uint32_t(count)); }

    vyk::RefCountPtr<vyk::Expression> Leaf(Value& value)
    {
        // The smallest int has no literal (its digits alone are beyond the range); arithmetic reaches it.
        static const int32_t kInts[] = {0, 1, 2, 3, -1, 7, 100, -100, 255, 256, 8388607, 8388608, -8388609,
                                        2147483647, -2147483647};
        static const float kFloats[] = {0.0f, 0.5f, 1.0f, -1.0f, 2.25f, -3.75f, 1000.5f, 0.125f};
        static const char* const kTexts[] = {"", "12", "-3.5", "abc", "7x", "0"};
        switch (Pick(4)) {
        case 0: value = Value::Bool(Pick(2) != 0); break;
        case 1: value = Value::Int(kInts[Pick(int32_t(std::size(kInts)))]); break;
        case 2: value = Value::Float(kFloats[Pick(int32_t(std::size(kFloats)))]); break;
        default: {
            value = Value{kTypeString, 0, kTexts[Pick(int32_t(std::size(kTexts)))]};
            const int32_t id =
                vyk::ScriptManager::Instance()->Names().Intern(value.text.c_str(), uint32_t(value.text.size()));
            return vyk::RefCountPtr<vyk::Expression>(new vyk::ExConstant(vyk::ScriptTypeDesc::Plain(kTypeString),
                                                                         uint32_t(id)));
        }
        }
        const vyk::ScriptTypeDesc& type = vyk::ScriptTypeDesc::Plain(value.kind);
        return vyk::RefCountPtr<vyk::Expression>(new vyk::ExConstant(type, value.bits));
    }

    vyk::RefCountPtr<vyk::Expression> TryMake(int32_t depth, Value& value)
    {
        if (depth == 0 || Pick(4) == 0)
            return Leaf(value);
        if (Pick(6) == 0) {
            Value operand;
            vyk::RefCountPtr<vyk::Expression> inner = Make(depth - 1, operand);
            if (operand.kind == kTypeBool) {
                value = Value::Bool(!operand.AsBool());
                return vyk::RefCountPtr<vyk::Expression>(new vyk::ExUnary(vyk::kUnaryNot, inner.Get()));
            }
            if (operand.kind == kTypeInt)
                value = Value::Int(int32_t(0u - operand.bits));
            else if (operand.kind == kTypeFloat)
                value = Value::Float(-operand.AsFloat());
            else
                return {};
            return vyk::RefCountPtr<vyk::Expression>(new vyk::ExUnary(vyk::kUnaryNegate, inner.Get()));
        }
        Value left;
        Value right;
        vyk::RefCountPtr<vyk::Expression> a = Make(depth - 1, left);
        vyk::RefCountPtr<vyk::Expression> b = Make(depth - 1, right);
        const int32_t op = vyk::kBinaryAnd + Pick(vyk::kBinaryModulo - vyk::kBinaryAnd + 1);
        if (!Evaluator::Binary(op, left, right, value))
            return {};
        return vyk::RefCountPtr<vyk::Expression>(new vyk::ExBinary(op, a.Get(), b.Get()));
    }

    std::mt19937 m_random;
};

TEST_F(CompilerRunTest, RandomExpressionsMatchTheEvaluator)
{
    constexpr uint32_t kSeed = 20261214;
    constexpr int32_t kBatches = 100;
    constexpr int32_t kPerBatch = 100;
    printf("random expression seed %u\n", kSeed);
    TreeMaker maker(kSeed);
    int32_t mismatches = 0;
    for (int32_t batch = 0; batch < kBatches && mismatches < 10; ++batch) {
        std::vector<std::pair<int32_t, std::string>> expressions;
        std::vector<Value> expected;
        while (int32_t(expressions.size()) < kPerBatch) {
            Value value;
            vyk::RefCountPtr<vyk::Expression> tree = maker.Make(5, value);
            if (value.kind == kTypeString)
                continue;
            vyk::String text;
            vyk::TextOut(text).WriteExpression(tree.Get());
            expressions.emplace_back(value.kind, text.CText());
            expected.push_back(value);
        }
        ASSERT_EQ(CompileFunctions(expressions), "") << "batch " << batch;
        for (size_t i = 0; i < expressions.size(); ++i) {
            const Value found = Run(i, expected[i].kind);
            if (!SameValue(found, expected[i])) {
                ++mismatches;
                ADD_FAILURE() << expressions[i].second << " gave " << Describe(found) << ", expected "
                              << Describe(expected[i]);
            }
        }
    }
}

} // namespace
