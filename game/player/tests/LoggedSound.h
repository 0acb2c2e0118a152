#pragma once

#include "vykSound/core/SoundInst.h"

#include <cstdint>
#include <string>
#include <vector>

// A sound of the player's class data that writes down what is done to it ("start 1", "stop 1",
// "destroy 1" for the sound of index 1).
class LoggedSound final : public vyk::SoundInst {
public:
    LoggedSound(int32_t index, std::vector<std::string>* log) : SoundInst(false), m_index(index), m_log(log) {}

    void Destroy() override
    {
        m_log->push_back("destroy " + std::to_string(m_index));
        delete this;
    }
    vyk::Sound* GetSound() override { return nullptr; }
    void Start() override { m_log->push_back("start " + std::to_string(m_index)); }
    void Stop() override { m_log->push_back("stop " + std::to_string(m_index)); }
    bool IsPlaying() override { return false; }
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}

private:
    int32_t m_index;
    std::vector<std::string>* m_log;
};
