#pragma once

#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/core/ScriptName.h"
#include "vykScript/parser/ScriptMessageLog.h"
#include "vykScript/source/Expression.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Every script test runs with a fresh script manager installed and an empty message log.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = vyk::ScriptManager::Create();
        DropMessages();
    }
    void TearDown() override
    {
        DropMessages();
        vyk::ScriptManager::Destroy();
    }

    static void DropMessages()
    {
        LogRecorder discard;
        vyk::ScriptManager::Instance()->Messages().Flush(&discard);
    }

    // The queued messages as "line: text", one a line, emptying the queue.
    static std::string TakeMessages()
    {
        vyk::ScriptMessageLog& log = vyk::ScriptManager::Instance()->Messages();
        std::string out;
        for (int32_t i = 0; i < log.Count(); ++i) {
            const vyk::ScriptMessage& message = log.Message(i);
            out += std::to_string(message.line) + ": " + log.Text(message.textId).CText() + "\n";
        }
        DropMessages();
        return out;
    }

    int32_t Id(const char* text) { return manager->Names().Intern(vyk::String::FromText(text)); }
    // The name of a text as the lexer makes it: canonical lower-case id and spelled id.
    vyk::ScriptName Name(const char* text)
    {
        vyk::String lower = vyk::String::FromText(text);
        lower.ToLower();
        return {static_cast<uint16_t>(manager->Names().Intern(lower)), static_cast<uint16_t>(Id(text))};
    }
    std::string Text(int32_t id) { return manager->GetName(id).CText(); }

    // Tree nodes in a line.
    vyk::ExIdent* Ident(const char* text) { return new vyk::ExIdent(Name(text)); }
    static vyk::ExConstant* Int(int32_t value)
    {
        return new vyk::ExConstant(vyk::ScriptTypeDesc::Plain(vyk::kTypeInt), static_cast<uint32_t>(value));
    }

    vyk::ScriptManager* manager = nullptr;
};

// Script files are read and written through the default file system: a scratch install folder with its
// data folder and the program's file-system manager over it.
class ScriptFileTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ASSERT_TRUE(vyk::SetInstallPath(scratch.Path().c_str()));
        vyk::CreateFileSystemManager(vyk::String());
    }
    void TearDown() override
    {
        vyk::DeleteFileSystemManager();
        vyk::SetInstallPath("");
        ScriptTest::TearDown();
    }

    // The full path of a name in the data folder, the form script files are registered by.
    std::string DataPath(const std::string& name) const { return scratch / ("data/" + name); }
    // Writes a file in the data folder and registers it as a script source file.
    int32_t WriteDataFile(const std::string& name, const std::string& text)
    {
        scratch.Write("data/" + name, text);
        return manager->RegisterFile(vyk::String::FromText(DataPath(name).c_str()));
    }

    ScratchFolder scratch;
};
