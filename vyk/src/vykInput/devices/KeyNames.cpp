/*
 * Answers a key code with its name by one array lookup. The readable list of code and name pairs
 * is spread at compile time into a table with one slot per code, so a lookup needs no search and
 * no start-up step. Slots that no pair fills stay null, which is how callers learn that a key has
 * no name.
 */
#include "vykInput/devices/KeyNames.h"

namespace vyk {

namespace {

struct NamedKey {
    int32_t code;
    const char* name;
};

// The order is free, but each code must lie in 0 .. 255. Names need not be unique: "numpad ."
// stands for both 0x53 and 0x7E, so a name alone does not identify a key.
constexpr NamedKey kNamedKeys[] = {
    {0x01, "escape"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"},
    {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x0B, "0"}, {0x0C, "-"}, {0x0E, "backspace"}, {0x0F, "tab"},
    {0x10, "q"}, {0x11, "w"}, {0x12, "e"}, {0x13, "r"}, {0x14, "t"}, {0x15, "y"}, {0x16, "u"}, {0x17, "i"},
    {0x18, "o"}, {0x19, "p"}, {0x1C, "enter"}, {0x1D, "left control"}, {0x1E, "a"}, {0x1F, "s"},
    {0x20, "d"}, {0x21, "f"}, {0x22, "g"}, {0x23, "h"}, {0x24, "j"}, {0x25, "k"}, {0x26, "l"},
    {0x2A, "left shift"}, {0x2C, "z"}, {0x2D, "x"}, {0x2E, "c"}, {0x2F, "v"}, {0x30, "b"}, {0x31, "n"},
    {0x32, "m"}, {0x33, ","}, {0x34, "."}, {0x35, "/"}, {0x36, "right shift"}, {0x38, "left alt"},
    {0x39, "space"}, {0x3A, "caps lock"}, {0x3B, "f1"}, {0x3C, "f2"}, {0x3D, "f3"}, {0x3E, "f4"},
    {0x3F, "f5"}, {0x40, "f6"}, {0x41, "f7"}, {0x42, "f8"}, {0x43, "f9"}, {0x44, "f10"}, {0x45, "numlock"},
    {0x46, "scroll lock"}, {0x47, "numpad 7"}, {0x48, "numpad 8"}, {0x49, "numpad 9"}, {0x4A, "numpad -"},
    {0x4B, "numpad 4"}, {0x4C, "numpad 5"}, {0x4D, "numpad 6"}, {0x4E, "numpad +"}, {0x4F, "numpad 1"},
    {0x50, "numpad 2"}, {0x51, "numpad 3"}, {0x52, "numpad 0"}, {0x53, "numpad ."}, {0x57, "f11"},
    {0x58, "f12"}, {0x64, "f13"}, {0x65, "f14"}, {0x66, "f15"}, {0x70, "kana"}, {0x79, "convert"},
    {0x7B, "noconvert"}, {0x7D, "yen"}, {0x7E, "numpad ."}, {0x8D, "numpad ="}, {0x90, "previous track"},
    {0x91, "at"}, {0x92, "colon"}, {0x93, "underline"}, {0x94, "kanji"}, {0x95, "stop"}, {0x96, "ax"},
    {0x99, "next track"}, {0x9C, "numpad enter"}, {0x9D, "right control"}, {0xA0, "mute"},
    {0xA1, "calculator"}, {0xA2, "play/pause"}, {0xA4, "media stop"}, {0xAE, "volume down"},
    {0xB0, "volume up"}, {0xB2, "web/home"}, {0xB3, "numpad ,"}, {0xB5, "numpad /"}, {0xB7, "sysreq"},
    {0xB8, "right alt"}, {0xC5, "pause"}, {0xC7, "home"}, {0xC8, "up"}, {0xC9, "pageup"}, {0xCB, "left"},
    {0xCD, "right"}, {0xCF, "end"}, {0xD0, "down"}, {0xD1, "pagedown"}, {0xD2, "insert"}, {0xD3, "delete"},
    {0xDB, "left windows"}, {0xDC, "right windows"}, {0xDD, "appmenu"}, {0xDE, "power"}, {0xDF, "sleep"},
    {0xE3, "wake"}, {0xE5, "web search"}, {0xE6, "web favorites"}, {0xE7, "web refresh"}, {0xE8, "web stop"},
    {0xE9, "web forward"}, {0xEA, "web back"}, {0xEB, "my computer"}, {0xEC, "mail"}, {0xED, "media select"},
};

// The initializer nulls every slot before the constructor fills the listed ones; 0x0D is not
// listed and stays null.
struct NameTable {
    const char* names[KeyNames::kKeyCount] = {};

    constexpr NameTable()
    {
        for (const NamedKey& key : kNamedKeys)
            names[key.code] = key.name;
    }
};

// Being constexpr, it turns a listed code outside the array into a compile error.
constexpr NameTable kTable;

} // namespace

const char* KeyNames::Name(int32_t keyCode)
{
    // The range test must come before the index: -1 and 256 both answer null. Names are string
    // literals, so the caller never frees them.
    return keyCode >= 0 && keyCode < kKeyCount ? kTable.names[keyCode] : nullptr;
}

} // namespace vyk
