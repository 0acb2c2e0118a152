#include "platform/dialog/DialogWindow.h"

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

void DrawControl(const DialogControl& control, bool afterButton, Action* action)
{
    ImGui::PushID(control.id);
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
        if (afterButton)
            ImGui::SameLine();
        if (ImGui::Button(control.text.CText()))
            *action = Action{true, false, control.id, 0};
        break;
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

// Draws the form as one window filling the native one; answers the size it wants.
ImVec2 DrawForm(const DialogForm& form, Action* action)
{
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::Begin("##form", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoSavedSettings);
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
        DrawControl(control, afterButton, action);
        afterButton = control.kind == DialogControlKind::Button;
    }
    if (group != 0)
        ImGui::Unindent();
    const ImVec2 size = ImGui::GetWindowSize();
    ImGui::End();
    return size;
}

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
    return 0;
}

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
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kFirstWidth, kFirstHeight,
                                    SDL_WINDOW_OPENGL);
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

    // Hands the waiting events to the toolkit; false when the window is to close.
    bool HandleEvents()
    {
        SDL_Event event;
        bool any = SDL_WaitEventTimeout(&event, kIdleMilliseconds) != 0;
        while (any) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT)
                return false;
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                event.window.windowID == SDL_GetWindowID(m_window))
                return false;
            any = SDL_PollEvent(&event) != 0;
        }
        return true;
    }

    void Draw(const DialogForm& form, Action* action)
    {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        const ImVec2 wanted = DrawForm(form, action);
        ImGui::Render();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        if (int(wanted.x) > 0 && int(wanted.y) > 0 && (int(wanted.x) != width || int(wanted.y) != height))
            SDL_SetWindowSize(m_window, int(wanted.x), int(wanted.y));
        SDL_GL_GetDrawableSize(m_window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(m_window);
    }

private:
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    ImGuiContext* m_toolkit = nullptr;
    bool m_sdlBackend = false;
    bool m_glBackend = false;
    bool m_ownsVideo = false;
};

} // namespace

int32_t RunDialogWindow(DialogForm& form)
{
    FormWindow window;
    if (!window.Open(form.Caption()))
        return DialogForm::kOpen;
    // The toolkit lays a window out over its first frames: the scripted press waits for a few of them.
    constexpr int kFramesBeforePress = 3;
    const int32_t press = ButtonToPress(form);
    for (int frame = 0; form.Result() == DialogForm::kOpen; ++frame) {
        if (!window.HandleEvents())
            return 0;
        Action action;
        window.Draw(form, &action);
        if (action.pressed)
            form.OnPress(action.id);
        else if (action.changed)
            form.OnChange(action.id, action.value);
        else if (press != 0 && frame >= kFramesBeforePress)
            form.OnPress(press);
    }
    return form.Result();
}

} // namespace vyk
