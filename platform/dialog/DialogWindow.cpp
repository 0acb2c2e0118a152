#include "platform/dialog/DialogWindow.h"

#include "vykSys/log/DebugLog.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdlib>
#include <strings.h>

namespace vyk {

namespace {

constexpr int kFirstWidth = 480;
constexpr int kFirstHeight = 360;
constexpr float kComboWidth = 380.0f;
constexpr float kTextWidth = 400.0f;
// How long the loop waits for an event before it draws again; the form changes only on events.
constexpr int kIdleMilliseconds = 50;

// A change the player made while the form was drawn; applied after the frame, so that the form never
// changes under the loop that draws it.
struct Action {
    bool pressed = false;
    bool changed = false;
    int32_t id = 0;
    int32_t value = 0;
};

// Draws one control as one group, so that its place can be measured; answers that place.
DialogControlPlace DrawControl(const DialogControl& control, bool afterButton, Action* action)
{
    if (control.kind == DialogControlKind::Button && afterButton)
        ImGui::SameLine();
    ImGui::PushID(control.id);
    ImGui::BeginGroup();
    ImGui::BeginDisabled(!control.enabled);
    switch (control.kind) {
    case DialogControlKind::Group:
        ImGui::Spacing();
        ImGui::TextUnformatted(control.text.CText());
        ImGui::Separator();
        break;
    case DialogControlKind::Label:
        ImGui::TextUnformatted(control.text.CText());
        break;
    case DialogControlKind::Text:
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kTextWidth);
        ImGui::TextUnformatted(control.text.CText());
        ImGui::PopTextWrapPos();
        break;
    case DialogControlKind::Combo: {
        const bool selected = control.value >= 0 && control.value < control.items.Count();
        ImGui::SetNextItemWidth(kComboWidth);
        if (ImGui::BeginCombo("##combo", selected ? control.items[control.value].CText() : "")) {
            for (int32_t i = 0; i < control.items.Count(); ++i) {
                ImGui::PushID(i);
                if (ImGui::Selectable(control.items[i].CText(), i == control.value))
                    *action = Action{false, true, control.id, i};
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        break;
    }
    case DialogControlKind::Check: {
        bool ticked = control.value != 0;
        if (ImGui::Checkbox(control.text.CText(), &ticked))
            *action = Action{false, true, control.id, ticked ? 1 : 0};
        break;
    }
    case DialogControlKind::Slider: {
        int position = control.value;
        ImGui::SetNextItemWidth(kComboWidth);
        if (ImGui::SliderInt("##slider", &position, control.minValue, control.maxValue))
            *action = Action{false, true, control.id, position};
        break;
    }
    case DialogControlKind::Button:
        if (ImGui::Button(control.text.CText()))
            *action = Action{true, false, control.id, 0};
        break;
    }
    ImGui::EndDisabled();
    ImGui::EndGroup();
    ImGui::PopID();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    return DialogControlPlace{control.id, min.x, min.y, max.x - min.x, max.y - min.y};
}

// Draws the form as one toolkit window filling the native one and notes where each control went; answers
// the size the native window needs to show all of it. The size is measured from the controls themselves:
// a toolkit window that sizes itself to its contents is held within the native window, which would
// then never grow past its first, smallest size.
ImVec2 DrawForm(const DialogForm& form, Action* action, Array<DialogControlPlace>* places)
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::Begin("##form", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    places->Clear();
    ImGui::BeginGroup();
    int32_t group = 0;
    bool afterButton = false;
    for (int32_t i = 0; i < form.ControlCount(); ++i) {
        const DialogControl& control = form.ControlAt(i);
        if (!control.visible)
            continue;
        const int32_t inside = control.kind == DialogControlKind::Group ? 0 : control.group;
        if (inside != group) {
            if (group != 0)
                ImGui::Unindent();
            if (inside != 0)
                ImGui::Indent();
            group = inside;
        }
        if (control.kind == DialogControlKind::Button && !afterButton)
            ImGui::Spacing();
        places->Add(DrawControl(control, afterButton, action));
        afterButton = control.kind == DialogControlKind::Button;
    }
    if (group != 0)
        ImGui::Unindent();
    ImGui::EndGroup();
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    const ImVec2 content = ImGui::GetItemRectMax();
    ImGui::End();
    return ImVec2(content.x + padding.x, content.y + padding.y);
}

bool HasButton(const DialogForm& form, int32_t id)
{
    for (int32_t i = 0; i < form.ControlCount(); ++i) {
        const DialogControl& control = form.ControlAt(i);
        if (control.kind == DialogControlKind::Button && control.id == id)
            return true;
    }
    return false;
}

// The button that VYK_DIALOG_PRESS names: 0 when the variable is unset, -1 when it names no button.
int32_t ButtonToPress(const DialogForm& form)
{
    const char* text = std::getenv("VYK_DIALOG_PRESS");
    if (!text || !*text)
        return 0;
    for (int32_t i = 0; i < form.ControlCount(); ++i) {
        const DialogControl& control = form.ControlAt(i);
        if (control.kind == DialogControlKind::Button && strcasecmp(control.text.CText(), text) == 0)
            return control.id;
    }
    return -1;
}

// Presses the cancel button, as closing the window does; answers the form's result, 0 when it stays open.
int32_t Cancel(DialogForm& form)
{
    if (HasButton(form, DialogForm::kCancelButton))
        form.OnPress(DialogForm::kCancelButton);
    return form.Result() == DialogForm::kOpen ? 0 : form.Result();
}

// What the player did between two frames, besides what the toolkit sees.
enum class WindowRequest { None, Close, Default, Cancel };

// The window, its GL context and the toolkit's state, made and released together.
class FormWindow {
public:
    ~FormWindow()
    {
        if (m_glBackend)
            ImGui_ImplOpenGL3_Shutdown();
        if (m_sdlBackend)
            ImGui_ImplSDL2_Shutdown();
        if (m_toolkit)
            ImGui::DestroyContext(m_toolkit);
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        if (m_window)
            SDL_DestroyWindow(m_window);
        if (m_ownsVideo)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(const char* caption)
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
                return false;
            m_ownsVideo = true;
        }
        if (!ShowsWindows())
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // Hidden until the first frame has measured the form and the window has its size.
        m_window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFirstWidth, kFirstHeight,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!m_window)
            return false;
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context || SDL_GL_MakeCurrent(m_window, m_context) != 0)
            return false;
        SDL_GL_SetSwapInterval(1);
        m_toolkit = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsLight();
        m_sdlBackend = ImGui_ImplSDL2_InitForOpenGL(m_window, m_context);
        m_glBackend = m_sdlBackend && ImGui_ImplOpenGL3_Init("#version 330 core");
        return m_glBackend;
    }

    uint32_t Id() const { return SDL_GetWindowID(m_window); }

    // Hands the waiting events to the toolkit and answers what the keys and the window's frame asked for.
    // A mouse button that goes down or up ends the batch, so that the toolkit sees every press and every
    // release on a frame of its own (a click whose two halves came together would be lost).
    WindowRequest HandleEvents()
    {
        SDL_Event event;
        bool any = SDL_WaitEventTimeout(&event, kIdleMilliseconds) != 0;
        while (any) {
            const WindowRequest request = HandleEvent(event);
            if (request != WindowRequest::None)
                return request;
            if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                break;
            any = SDL_PollEvent(&event) != 0;
        }
        return WindowRequest::None;
    }

    void Draw(const DialogForm& form, Action* action, Array<DialogControlPlace>* places)
    {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ApplyPointer();
        ImGui::NewFrame();
        const ImVec2 wanted = DrawForm(form, action, places);
        ImGui::Render();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        const int wantedWidth = int(wanted.x + 0.5f);
        const int wantedHeight = int(wanted.y + 0.5f);
        m_resized = wantedWidth > 0 && wantedHeight > 0 && (wantedWidth != width || wantedHeight != height);
        if (m_resized)
            SDL_SetWindowSize(m_window, wantedWidth, wantedHeight);
        if (!m_shown) {
            // Centred at the form's size, not at the size the window was made with.
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            SDL_ShowWindow(m_window);
            SDL_RaiseWindow(m_window);
            m_shown = true;
        }
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(m_window);
    }

    void Size(int32_t* width, int32_t* height) const { SDL_GetWindowSize(m_window, width, height); }
    // Whether the last Draw gave the window a new size.
    bool Resized() const { return m_resized; }

private:
    // Whether the video driver shows its windows to somebody. Without a display the video system falls
    // back to drivers whose windows nobody sees, where a dialog would wait for ever; such a driver counts
    // only when it was asked for by name.
    static bool ShowsWindows()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver)
            return false;
        if (strcasecmp(driver, "offscreen") != 0 && strcasecmp(driver, "dummy") != 0)
            return true;
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        return asked && strcasecmp(asked, driver) == 0;
    }

    WindowRequest HandleEvent(const SDL_Event& event)
    {
        ImGui_ImplSDL2_ProcessEvent(&event);
        switch (event.type) {
        case SDL_QUIT:
            return WindowRequest::Close;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE && event.window.windowID == Id())
                return WindowRequest::Close;
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                return WindowRequest::Default;
            if (event.key.keysym.sym == SDLK_ESCAPE)
                return WindowRequest::Cancel;
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.windowID == Id())
                m_pointer = ImVec2(float(event.motion.x), float(event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == Id() && event.button.button == SDL_BUTTON_LEFT) {
                m_pointer = ImVec2(float(event.button.x), float(event.button.y));
                m_buttonDown = event.type == SDL_MOUSEBUTTONDOWN;
            }
            break;
        }
        return WindowRequest::None;
    }

    // The pointer as this window's own events placed it. The toolkit's back end asks the video system's
    // global state, and only while the window has the keyboard focus, which a window that was never
    // focused (no window manager, an off-screen window) does not have: its clicks would go nowhere.
    void ApplyPointer()
    {
        ImGuiIO& io = ImGui::GetIO();
        if (m_pointer.x >= 0)
            io.MousePos = m_pointer;
        io.MouseDown[0] = m_buttonDown;
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    ImGuiContext* m_toolkit = nullptr;
    bool m_sdlBackend = false;
    bool m_glBackend = false;
    bool m_ownsVideo = false;
    bool m_shown = false;
    bool m_resized = false;
    ImVec2 m_pointer{-1, -1};
    bool m_buttonDown = false;
};

} // namespace

namespace DialogWindowEvents {

namespace {

void PushKey(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

} // namespace

void Click(uint32_t windowId, const DialogControlPlace& place)
{
    const int x = int(place.x + place.width / 2);
    const int y = int(place.y + place.height / 2);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
    for (const Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        event = SDL_Event{};
        event.type = type;
        event.button.windowID = windowId;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
}

void PressReturn()
{
    PushKey(SDLK_RETURN);
}

void PressEscape()
{
    PushKey(SDLK_ESCAPE);
}

void Close(uint32_t windowId)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = windowId;
    SDL_PushEvent(&event);
}

} // namespace DialogWindowEvents

int32_t RunDialogWindow(DialogForm& form, DialogWindowWatcher* watcher)
{
    const int32_t press = ButtonToPress(form);
    if (press < 0) {
        DebugPrint("RunDialogWindow: VYK_DIALOG_PRESS='%s' names no button of the dialog '%s'; it is cancelled\n",
                   std::getenv("VYK_DIALOG_PRESS"), form.Caption());
        return Cancel(form);
    }
    FormWindow window;
    if (!window.Open(form.Caption()))
        return DialogForm::kOpen;
    // The toolkit lays a window out over its first frames: the scripted press waits for a few of them.
    constexpr int kFramesBeforePress = 3;
    Array<DialogControlPlace> places(AllocKind::Misc);
    for (int frame = 0; form.Result() == DialogForm::kOpen; ++frame) {
        switch (window.HandleEvents()) {
        case WindowRequest::Close:
            return Cancel(form);
        case WindowRequest::Default:
            if (HasButton(form, DialogForm::kDefaultButton))
                form.OnPress(DialogForm::kDefaultButton);
            continue;
        case WindowRequest::Cancel:
            if (HasButton(form, DialogForm::kCancelButton))
                form.OnPress(DialogForm::kCancelButton);
            continue;
        case WindowRequest::None:
            break;
        }
        Action action;
        window.Draw(form, &action, &places);
        // The toolkit finds the control under the pointer in the last frame's layout: after a new size,
        // one more frame at that size before the next events, or a click there would find nothing.
        if (!action.pressed && !action.changed && window.Resized())
            window.Draw(form, &action, &places);
        if (action.pressed)
            form.OnPress(action.id);
        else if (action.changed)
            form.OnChange(action.id, action.value);
        else if (press != 0 && frame >= kFramesBeforePress)
            form.OnPress(press);
        if (watcher && form.Result() == DialogForm::kOpen) {
            int32_t width = 0;
            int32_t height = 0;
            window.Size(&width, &height);
            watcher->OnFrame(window.Id(), width, height, places);
        }
    }
    return form.Result();
}

} // namespace vyk
