#include "game/script/classes/Sanimserverscript.h"
#include "game/script/classes/Sstringtable.h"
#include "game/script/tests/ShippedScriptClasses.h"

#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SanimserverscriptTest, TheCinematicLivesUnderLevelsFromTheClassNamesFirstSeparatorOn)
{
    SymbolScope symbols;
    const struct {
        const char* className;
        const char* path;
    } cases[] = {
        {"crypt_gate", "levels/crypt_gate"},
        {"testcrypt/crypt_gate", "levels/crypt_gate"},
        {"testcrypt\\crypt_gate", "levels\\crypt_gate"},
        {"a/b/c", "levels/b/c"},
        {"/x", "levels/x"},
        {"", "levels/"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Sanimserverscript::CinematicPath(vyk::String::FromText(c.className)).CText(), c.path)
            << c.className;
}

TEST(SstringtableTest, GetStringAnswersTheTablesTextAndEmptyForAnUnknownKeyOrNoTable)
{
    SymbolScope symbols;
    ShippedScriptPackages shipped;
    ASSERT_TRUE(shipped.packages.Add("native", ShippedNativeDeclarations({"assets/scripts/native/server.vys"})));
    ASSERT_EQ(shipped.packages.Compile(), "");
    vyk::RefCountPtr<vyk::ScriptObject> object(
        shipped.scripts->CreateObject(vyk::String::FromText("native/stringtable")));
    auto* script = dynamic_cast<Sstringtable*>(object.Get());
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->GetString(vyk::String::FromText("hint_door")).IsEmpty());

    const std::string source = "KeywordTable { string hint_door = \"The door is barred.\"; }";
    vyk::KeywordTable keywords;
    vyk::ParseStringTableSource(reinterpret_cast<const uint8_t*>(source.data()), uint32_t(source.size()),
                                S("hints.txt"), keywords);
    vyk::RefCountPtr<vyk::StringTable> table(new vyk::StringTable(keywords, Sym("crypt_hints"), nullptr));
    script->SetTable(table.Get());
    EXPECT_STREQ(script->GetString(vyk::String::FromText("hint_door")).CText(), "The door is barred.");
    EXPECT_TRUE(script->GetString(vyk::String::FromText("hint_none")).IsEmpty());
    EXPECT_TRUE(script->GetString(vyk::String()).IsEmpty());
}

} // namespace
