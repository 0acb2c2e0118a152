/*
 * Derives the data path and the starting level from the program's options and command line.
 * LevelCommandLine does the parsing, and the three level queries below run it afresh on each call
 * through ChosenLevel, so they follow the options as they stand. The path-to-name conversion is a
 * replaceable function held in one static pointer that is never null.
 */
#include "vykApp/system/GameOptions.h"

#include "vykSys/debug/Options.h"

#include <cctype>

namespace vyk {

namespace {

String SameName(const String& path)
{
    return path;
}

ResourceNameOfPath g_resourceNameOfPath = SameName;

// The position of the last '/' or '.', or kNotFound.
uint32_t LastSlashOrDot(const String& text)
{
    return text.FindLastOfCText("/.", text.Length());
}

} // namespace

void SetResourceNameOfPath(ResourceNameOfPath convert)
{
    g_resourceNameOfPath = convert ? convert : SameName;
}

} // namespace vyk

vyk::String OptionDataPath()
{
    vyk::String path = Args::GetString("Volume", Args::EmptyString) + Args::GetString("basePath", Args::EmptyString);
    path.ToLower();
    return path;
}

void LevelCommandLine(vyk::String* name, bool* fromCommandLine, bool* bigfile)
{
    *fromCommandLine = false;
    *bigfile = false;
    vyk::String level = Args::GetString("Level", Args::EmptyString);
    if (Args::WordCount() > 0 && Args::Word(0).CompareAt(0, 1, "-") != 0) {
        level = Args::Word(0);
        *fromCommandLine = true;
    }
    level.ReplaceChar('\\', '/');

    // In "abc C:/maps/x" the colon is at 5 and the white space at 3, so the text from 4, the drive
    // letter, is kept. Requiring more than 3 also keeps drive - 2 inside the string.
    const uint32_t drive = level.FindCText(":/", 0);
    if (drive != vyk::String::kNotFound && drive > 3 && isspace(static_cast<unsigned char>(level[drive - 2])))
        level = vyk::String::Substring(level, drive - 1, level.Length());

    uint32_t mark = vyk::LastSlashOrDot(level);
    if (mark != vyk::String::kNotFound && level[mark] == '.' && level.CompareAt(mark, 5, ".big") == 0 &&
        level.Length() - mark == 4)
        *bigfile = true;

    *name = vyk::g_resourceNameOfPath(level);
    // Searched again because the conversion may have changed the text. A dot before the last slash
    // belongs to a folder and stays.
    mark = vyk::LastSlashOrDot(*name);
    if (mark != vyk::String::kNotFound && (*name)[mark] == '.')
        name->Resize(mark, ' ');
    name->ToLower();
}

namespace {

// What LevelCommandLine answers, in one record.
struct LevelChoice {
    vyk::String name;
    bool fromCommandLine = false;
    bool bigfile = false;
};

LevelChoice ChosenLevel()
{
    LevelChoice choice;
    LevelCommandLine(&choice.name, &choice.fromCommandLine, &choice.bigfile);
    return choice;
}

} // namespace

vyk::String LevelName()
{
    return ChosenLevel().name;
}

bool LevelFromCommandLine()
{
    return ChosenLevel().fromCommandLine;
}

bool LevelIsBigfile()
{
    return ChosenLevel().bigfile;
}
