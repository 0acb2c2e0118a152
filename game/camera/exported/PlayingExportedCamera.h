#pragma once

#include "game/camera/exported/Splayingexportedcamera.h"
#include "game/script/Scripted.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/time/Sequence.h"

class ExportedCameraInstance;

// What a script that asked for an exported camera shot holds: a sequence that runs until the shot is
// over. The game camera finishes it when the shot ends or gives way to another; finishing wakes a script
// waiting on it. Destroyed while running, it finishes too.
class PlayingExportedCamera : public vyk::TaggedRefCount<vyk::AllocKind::Camera>,
                              public vyk::Sequence,
                              public Scripted<Splayingexportedcamera> {
public:
    static constexpr const char* kScriptPath = "native/PlayingExportedCamera";

    // A wait on a shot for a script thread: it keeps the shot's object alive while the thread holds it
    // and deletes itself when the thread stops it.
    class Wait final : public vyk::Sequence {
    public:
        explicit Wait(PlayingExportedCamera* playing) : m_playing(playing) {}
        static void* operator new(size_t size);
        static void operator delete(void* block);

        void Stop() override { delete this; }
        bool IsRunning() override { return m_playing->IsRunning(); }
        void Update(uintptr_t) override {}

    private:
        vyk::RefCountPtr<PlayingExportedCamera> m_playing;
    };

    // Running; the script object is made and started.
    explicit PlayingExportedCamera(ExportedCameraInstance* instance);
    ~PlayingExportedCamera() override;

    // Not running any more, and without the instance; the script object resumes.
    void Finish();
    // Null once finished.
    ExportedCameraInstance* GetInstance() const { return m_instance; }

    // The sequence: stopping and updating do nothing; it runs until Finish.
    void Stop() override {}
    bool IsRunning() override { return m_running; }
    void Update(uintptr_t) override {}

private:
    bool m_running = true;
    // Held by the game camera, not here, until the shot is finished.
    ExportedCameraInstance* m_instance;
};
