#pragma once

#include "game/camera/exported/Sexportedcamera.h"
#include "game/script/Scripted.h"
#include "game/script/classes/ExportedCameraListener.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/containers/Handle.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"

class Creature;
class ExportedCamera;
class ExportedCameraInstance;

namespace vyk {
class ExtAnim;
}

// An authored camera move: the top-level behaviour "ExportedCamera" of a camera creature whose animation
// carries the shot. The game camera shows it through an ExportedCameraInstance; only one instance exists
// at a time, and a second request gets the first. The camera lives with its creature; when it goes, its
// instance ends (its listeners hear Ended) and holds where it last stood.
class ExportedCamera : public vyk::RefCount,
                       public vyk::CreatureBehavior,
                       public vyk::GenericNotifier<ExportedCameraListener>,
                       public Scripted<Sexportedcamera> {
public:
    static constexpr const char* kBehaviorName = "ExportedCamera";
    static constexpr const char* kScriptPath = "native/ExportedCamera";
    // The model of the camera's instance mark.
    static constexpr const char* kInstanceModel = "camera/ExportedCameraInstance";

    ExportedCamera();
    ~ExportedCamera() override;

    // A new instance playing the state (or the external animation), or the one that exists, after a
    // message. The caller takes the first reference.
    ExportedCameraInstance* CreateInstance(const vyk::String& stateName);
    ExportedCameraInstance* CreateExternalInstance(vyk::ExtAnim* externalAnimation);
    void AddInstance(ExportedCameraInstance* instance);
    void RemoveInstance(ExportedCameraInstance* instance);
    bool HasInstance(const ExportedCameraInstance* instance) const;

    // The camera creature: the creature this behaviour runs on.
    Creature* GetCameraCreature() const;
    // The camera creature's name, "" without one.
    vyk::String GetCameraName() const;

    // The animation's state "default", then the script object, made the creature's script.
    void Init(const void* initData) override;
    // The creature takes its placement from its animation's root every frame.
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Handled (not drawn) unless helper creatures are drawn and cameras are.
    bool HandleDraw(vyk::DrawMsg& msg) override;
    // Every listener hears the checkpoint; handled.
    bool HandleAnimCheckpoint(vyk::AnimCheckpointMsg& msg) override;
    vyk::String Name() override { return vyk::String::FromText(kBehaviorName); }

    // The listeners of scripts, held by weak handle in the order they were added: a script that is gone
    // is passed over. Add and remove answer false when there was nothing to do.
    using ListenerHandle = vyk::RefCountPtr<vyk::Handle<ExportedCameraListener>>;
    bool HasScriptListener(const ListenerHandle& handle) const;
    bool AddScriptListener(const ListenerHandle& handle);
    bool RemoveScriptListener(const ListenerHandle& handle);
    // Tells the plain listeners, then the scripts' listeners that are still there.
    template <typename... Params, typename... Args>
    void TellAll(void (ExportedCameraListener::*notification)(Params...), Args&&... arguments)
    {
        Notify(notification, arguments...);
        const vyk::Array<ListenerHandle> walk = m_scriptListeners;
        for (const ListenerHandle& handle : walk)
            if (ExportedCameraListener* listener = handle->Get())
                (listener->*notification)(arguments...);
    }

private:
    // Refuses a second instance with its message; the first instance, or null.
    ExportedCameraInstance* ExistingInstance() const;

    vyk::List<ExportedCameraInstance*> m_instances;
    vyk::Array<ListenerHandle> m_scriptListeners{vyk::AllocKind::Camera};
};

// The creator of the behaviour "ExportedCamera".
vyk::Behavior* CreateExportedCamera();
