#pragma once

#include "game/messages/RumbleData.h"
#include "game/messages/RumbleManager.h"
#include "vykScene/creature/CreatureFactory.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyktest {

// One record of a rumble data base image made by a test; a null name leaves the name slot 0.
struct TestRumbleEffect {
    const char* name;
    float length;
};

// The class data image of the records: the root, the records right after it, then their names. The root
// lists listedCount records (the records' own count when below 0).
inline std::vector<uint8_t> RumbleDataImage(std::initializer_list<TestRumbleEffect> effects,
                                            int32_t listedCount = -1)
{
    const RumbleDataRecord root{int32_t(sizeof(RumbleDataRecord)),
                                listedCount < 0 ? int32_t(effects.size()) : listedCount};
    std::vector<uint8_t> image(sizeof root + effects.size() * sizeof(RumbleEffectRecord));
    std::memcpy(image.data(), &root, sizeof root);
    size_t at = sizeof root;
    for (const TestRumbleEffect& effect : effects) {
        RumbleEffectRecord record{0, effect.length, 0, 0};
        if (effect.name) {
            record.name = int32_t(image.size());
            image.insert(image.end(), effect.name, effect.name + std::strlen(effect.name) + 1);
        }
        std::memcpy(image.data() + at, &record, sizeof record);
        at += sizeof record;
    }
    return image;
}

// A rumble manager that keeps what it hands the pad each frame: the effect names of the playlist output,
// each followed by a blank, or "silence".
class RecordingRumbleManager : public RumbleManager {
public:
    std::vector<std::string> outputs;

protected:
    std::unique_ptr<RumbleEffect> CreateEffect(const vyk::Symbol& name, const RumbleEffectRecord& record) override
    {
        return std::unique_ptr<RumbleEffect>(new DebugRumbleEffect(name, record.length));
    }
    void Output(const RumblePlaylist& playlist) override
    {
        std::string names;
        for (const RumblePlayEntry& entry : playlist)
            names.append(entry.effect->Name().CText()).append(" ");
        outputs.push_back(names);
    }
    void Silence() override { outputs.emplace_back("silence"); }
};

// The rumble manager of the game's span, made over a data base class of the image while the scope lives:
// the class is registered for the manager's creation alone. Needs the symbol manager.
template <class Manager = RecordingRumbleManager>
class RumbleScope {
public:
    explicit RumbleScope(const std::vector<uint8_t>& image)
    {
        void* classData = ::operator new(image.size());
        if (!image.empty())
            std::memcpy(classData, image.data(), image.size());
        auto* dataBase = new CreatureFactory(vyk::String::FromText(RumbleManager::kDataBaseClass), nullptr, nullptr,
                                             vyk::String(), classData, vyk::String(), vyk::String(), {}, nullptr, {});
        dataBase->SetTuneDataSize(int32_t(image.size()));
        m_manager = RumbleManager::Create<Manager>();
        delete dataBase;
    }
    explicit RumbleScope(std::initializer_list<TestRumbleEffect> effects) : RumbleScope(RumbleDataImage(effects)) {}
    ~RumbleScope() { RumbleManager::Destroy(); }
    RumbleScope(const RumbleScope&) = delete;
    RumbleScope& operator=(const RumbleScope&) = delete;

    Manager& operator*() const { return *m_manager; }
    Manager* operator->() const { return m_manager; }

private:
    Manager* m_manager = nullptr;
};

} // namespace vyktest
