/*
 * Support for tests that run scripts: short makers for type descriptions, a build step for script
 * types, and a sequence whose life can be followed. The makers nest, as in ArrayOf(3,
 * MapOf(Int())). A FakeSequence deletes itself in Stop, so it must be created with new; its
 * journal and the static live count remain afterwards for the test to check.
 */
#pragma once

#include "tests/support/CountingNativeType.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykScript/runtime/ScriptType.h"
#include "vykScript/tests/ScriptTestSupport.h"
#include "vykScript/vm/ScriptExec.h"
#include "vykSys/time/Sequence.h"

#include <string>
#include <vector>

// Script types are built from listings; objects are plain script objects.
class ScriptVmTest : public ScriptTest {
protected:
    static vyk::ScriptTypeDesc Int() { return vyk::ScriptTypeDesc(vyk::kTypeInt); }
    static vyk::ScriptTypeDesc Float() { return vyk::ScriptTypeDesc(vyk::kTypeFloat); }
    static vyk::ScriptTypeDesc Bool() { return vyk::ScriptTypeDesc(vyk::kTypeBool); }
    static vyk::ScriptTypeDesc Str() { return vyk::ScriptTypeDesc(vyk::kTypeString); }
    static vyk::ScriptTypeDesc State() { return vyk::ScriptTypeDesc(vyk::kTypeState); }
    static vyk::ScriptTypeDesc Ref(const char* typeName)
    {
        vyk::ScriptTypeDesc type;
        type.SetScriptReference(ScriptTypeBuilder::Name(typeName));
        return type;
    }
    static vyk::ScriptTypeDesc ArrayOf(int32_t count, const vyk::ScriptTypeDesc& element)
    {
        vyk::ScriptTypeDesc type;
        type.SetArray(count, element);
        return type;
    }
    static vyk::ScriptTypeDesc MapOf(const vyk::ScriptTypeDesc& value)
    {
        vyk::ScriptTypeDesc type;
        type.SetMap(value);
        return type;
    }
    static vyk::ScriptTypeDesc Native(const vyk::NativeType& native)
    {
        vyk::ScriptTypeDesc type;
        type.SetNativeType(native.Name());
        return type;
    }

    // Builds the type, failing the test with the builder's error.
    vyk::RefCountPtr<vyk::ScriptType> Build(ScriptTypeBuilder&& builder) { return Build(builder); }
    vyk::RefCountPtr<vyk::ScriptType> Build(ScriptTypeBuilder& builder)
    {
        vyk::RefCountPtr<vyk::ScriptType> type = builder.Build();
        // The check does not end the test, so after a failed build the caller gets a null type.
        EXPECT_TRUE(type) << builder.Error();
        return type;
    }

    // The member must exist in the type and hold an int: its offset is used without a check.
    static int32_t IntAt(const vyk::ScriptObject* object, const vyk::ScriptType* type, const char* member)
    {
        return int32_t(vyk::LoadScriptInt(object->Data() + ScriptTypeBuilder::FindMember(type, member)->offset));
    }
};

// An engine sequence that runs for a number of updates and records what happens to it.
class FakeSequence : public vyk::Sequence {
public:
    // The journal is not owned and must outlive the sequence. Several sequences may share one,
    // told apart by name, to show the order of calls.
    explicit FakeSequence(int32_t updatesToRun, std::vector<std::string>* journal = nullptr, std::string name = "")
        : m_left(updatesToRun), m_journal(journal), m_name(std::move(name))
    {
        ++s_alive;
    }
    ~FakeSequence() override { --s_alive; }

    void Stop() override
    {
        Note("stop");
        // The note is written first, since no member may be touched after this.
        delete this;
    }
    // With 2 updates to run, this turns false after the second, and the manager stops the sequence
    // in that same pass. With 0 it still gets one update first.
    bool IsRunning() override { return m_left > 0; }
    void Update(vyk::ScriptWord) override
    {
        Note("update");
        ++updates;
        if (m_left > 0)
            --m_left;
    }

    int32_t updates = 0;
    // Shared by all instances and not reset between tests.
    static inline int32_t s_alive = 0;

private:
    void Note(const char* what)
    {
        if (m_journal)
            m_journal->push_back(m_name + " " + what);
    }

    int32_t m_left;
    std::vector<std::string>* m_journal;
    std::string m_name;
};
