#pragma once

#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/template/StructImage.h"
#include "vykScene/template/TemplateValue.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class ResourceInput;
}

// Builds creature classes from their entity templates: models and levels of detail, collision spheres,
// reels and the class's animation, the behaviour, the tune data and the resources it names, then the
// factory. Also resolves typed resource references and makes the init data of a class's creatures: the
// default image of the class and the image of a placed actor. A class is built at most once at a time:
// a class that comes back to itself through its references is not built again.
class CreatureClass {
public:
    using ResourceList = CreatureFactory::ResourceList;

    // Reference kinds.
    static constexpr uint32_t kClassReference = 1;
    static constexpr uint32_t kSoundReference = 2;
    static constexpr uint32_t kEffectReference = 3;
    static constexpr uint32_t kModelReference = 4;
    static constexpr uint32_t kFileReference = 5;
    // Render data of more primitives than this get their shadow edges at load when the template keeps
    // render data.
    static constexpr int32_t kShadowEdgeMinPrimitives = 15;

    CreatureClass() = delete;

    // A new registered factory built from the template (the class name when none is given); the model
    // list, when given, replaces the template's models. Null when the class cannot be built; everything
    // fetched is let go again and the model manager's load hook is left cleared.
    static CreatureFactory* BuildFromEtp(const vyk::String& className, const vyk::Array<vyk::String>* models,
                                         const vyk::String* templateName);

    // Adds what each reference names to the list, once each; what cannot be found is skipped.
    static void ResolveResourceReferences(const vyk::ResourceReferences& references, ResourceList& resources);
    // Appends the object with a new reference unless the list holds that very object.
    static void CollectUnique(vyk::RefCount* object, ResourceList& resources);

    // The image of the class's intro header with every field at its declared default; empty when the
    // class has no intro header. References the image names are recorded.
    static vyk::StructImage DefaultInitImage(const vyk::String& className, vyk::ResourceReferences* references);
    // Reads the next actor chunk of the input: the actor's name, position, rotation and script, and, when
    // build is set, the image of its type's intro header made from its values (empty otherwise, or when
    // the record cannot be read).
    static vyk::StructImage LoadActorImage(vyk::ResourceInput& input, vyk::String& name, vyk::Vec3& position,
                                           vyk::Vec3& rotation, vyk::String& script,
                                           vyk::ResourceReferences* references, bool build);
    // An image as the init-data record a creature owns: a block freed with operator delete; null for an
    // empty image.
    static void* DetachRecord(const vyk::StructImage& image);
};
