#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykSound/core/Sound.h"
#include "vykSys/text/Symbol.h"

// A sound of the "sfx" group without data to load, for the tests above the sound module that play sounds
// of their own making: the test's sound adds the instances.
class SfxSound : public vyk::Sound {
public:
    explicit SfxSound(const char* name) : Sound(vyk::Symbol::FromText(name))
    {
        vyk::KeywordTable definition;
        definition.SetSymbol(vyk::Symbol::FromText("group"), vyk::Symbol::FromText("sfx"));
        ReadDefinition(definition);
    }
    bool LoadData() override { return true; }
};
