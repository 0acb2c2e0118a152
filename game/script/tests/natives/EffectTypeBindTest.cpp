/*
 * Checks that native code is attached to a script type by method position, whatever the methods
 * are called. The fixture builds a throwaway type with placeholder methods, and the test binds it
 * and compares each method's native pointer with the one NTeffect gives for the same index. A
 * second declaration, one method short, must be refused.
 */
#include "game/script/natives/EffectType.h"
#include "vykScript/tests/ScriptVmTestSupport.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::RefCountPtr;
using vyk::ScriptType;
using vyk::ScriptTypeDesc;

class NTeffectBindTest : public ScriptVmTest {
protected:
    // A declaration of the type with the first count methods, the latent play a sequence.
    RefCountPtr<ScriptType> Declaration(int32_t count)
    {
        // The count is part of the name, so the full and the short declaration of one test are two
        // differently named types.
        ScriptTypeBuilder builder("Effect" + std::to_string(count));
        for (int32_t index = 0; index < count; ++index) {
            const std::string name = Cat("m", index);
            if (index == NTeffect::StartAndWait)
                builder.Sequence(name, {}, false);
            else
                builder.Function(name, ScriptTypeDesc(), {}, false);
            builder.Body(name, "", "END");
        }
        return Build(builder);
    }
};

TEST_F(NTeffectBindTest, TheFourteenMethodsBindByIndexAndAShortDeclarationFails)
{
    RefCountPtr<NTeffect> effect(new NTeffect);
    RefCountPtr<ScriptType> full = Declaration(NTeffect::MethodCount);
    ASSERT_TRUE(full);
    EXPECT_TRUE(effect->BindNatives(full.Get()));
    for (int32_t index = 0; index < NTeffect::MethodCount; ++index) {
        const vyk::ScriptMethod& method = full->Methods()[index];
        if (index == NTeffect::StartAndWait)
            EXPECT_EQ(method.nativeSequence, NTeffect::LatentStart());
        else
            EXPECT_EQ(method.nativeFunction, NTeffect::Function(index)) << index;
        EXPECT_TRUE(method.nativeFunction || method.nativeSequence) << index;
    }
    // Only the last index is missing here; the others still line up, and binding has to fail all
    // the same.
    RefCountPtr<ScriptType> shorter = Declaration(NTeffect::MethodCount - 1);
    ASSERT_TRUE(shorter);
    EXPECT_FALSE(effect->BindNatives(shorter.Get()));
}

} // namespace
