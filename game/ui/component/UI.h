#pragma once

#include "game/ui/component/Component.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdarg>

namespace vyk {
class Sound;
class StringTable;
} // namespace vyk

class Text;

// A UI entity not yet given its component: the entity and its instance name. A UI region's creatures come
// as a list of these; the code that owns the screen fetches the ones it knows by name.
struct RawComponent {
    vyk::String name;
    Creature* entity = nullptr;
};
using RawComponentList = vyk::Array<RawComponent>;

// The root of a tree of components (the game UI, the language dialog's setup UI), and the services every
// component uses to build its entities and find its texts and sounds.
class UI : public Component {
public:
    // A new component for the raw entity, made by the behaviour factory its class names and installed as
    // the entity's behaviour, with Init run on the arguments (a plain InitArgs when null). Null, with the
    // entity creation's message, when the entity is null or its class names no factory.
    static Component* BuildComponent(const RawComponent& raw, const Component::InitArgs* args);
    static Component* BuildComponent(Creature* entity, const Component::InitArgs* args);
    // A new UI entity of the type; null after printing "ui: cannot create entity of type '%s'; the code will
    // probably crash\n".
    static Creature* CreateEntity(const char* typeName);
    // Loads the UI region and hands over its creatures as raw components, in the region's order; an empty
    // list after printing "ui: cannot load ui region '%s'\n".
    static RawComponentList LoadRegion(const char* regionName);
    // The key's text; on a miss prints "ui: cannot get string by keyword '%s' from the existing string table
    // resource '%s'; defaulting its value" and answers the default.
    static vyk::String GetString(const vyk::StringTable* table, const char* key,
                                 const vyk::String& defaultValue = vyk::String());
    // A new text of the key's string.
    static vyk::RefCountPtr<Text> GetText(const vyk::StringTable* table, const char* key);
    // A new text of the key's string used as a printf format over the arguments, cut to bufferSize - 1
    // characters. argumentKinds gives one letter per argument: 'd' an int, 'f' a double, 's' a text. The
    // format's conversions are checked against them first (FormatMatchesArguments): on a mismatch the key
    // and the table are named and the text is shown unformatted.
    static vyk::RefCountPtr<Text> GetFormattedText(const vyk::StringTable* table, const char* key,
                                                   int32_t bufferSize, const char* argumentKinds, ...);
    // The counted sound from the sound manager; null after printing "ui: cannot get sound resource '%s'; the
    // code will probably crash\n".
    static vyk::RefCountPtr<vyk::Sound> GetSound(const char* name);
};

// Takes the named raw component out of the list; null after printing "FetchRawComponent: cannot fetch
// component '%s'; the code will probably crash\n".
Creature* FetchRawComponent(RawComponentList& list, const char* name);

// Reports a raw component whose built component is not of the expected class: prints "MakeComponent: the
// raw component '%s' is not of the expected type '%s'; the code will probably crash\n" when the cast failed.
void MakeComponent(const char* expectedClass, const Creature* raw, const void* castResult);

// Plays the sound once, without position and ungrouped, and drops the caller's reference.
void PlaySound2D(vyk::RefCountPtr<vyk::Sound>& sound);
// Plays the sound once as PlaySound2D does; the caller keeps its reference.
void PlaySound2DKept(const vyk::RefCountPtr<vyk::Sound>& sound);
