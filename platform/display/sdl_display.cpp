// The screen as a window on the desktop, through SDL2: frames go into a
// streaming texture (only their dirty part), mouse and keys come back as the
// display's input events. Waiting blocks in SDL until an event or a wake-up
// arrives, so an idle program uses no processor time.
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/environment.h"
#include "platform/core/utf8.h"
#include "platform/display/display.h"
#include "platform/gui/keys.h"
#include "platform/shell/clipboard.h"

namespace platform::display {

namespace {

// Maps an SDL key code to the virtual key number the windows expect, or 0 for a key with no
// counterpart, which Translate then drops. Letters and digits go by their distance from the start
// of the run: SDLK_c is 2 past SDLK_a and gives 'C'.
UINT VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<UINT>(key - SDLK_F1);
    // SDL numbers F13 to F24 apart from F1 to F12, so they need a range of their own; the virtual
    // keys run on without a gap, hence the 12.
    if (key >= SDLK_F13 && key <= SDLK_F24)
        return VK_F1 + 12 + static_cast<UINT>(key - SDLK_F13);
    // SDL places keypad 0 after keypad 9, so 0 can't join this range and has its own case below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + static_cast<UINT>(key - SDLK_KP_1);
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    // Left and right modifier keys fold into one virtual key, so the receiver can't tell the sides
    // apart.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    default:
        return 0;
    }
}

// The desktop's clipboard, for text.
class SdlClipboard : public shell::DesktopClipboard {
public:
    std::optional<std::u16string> ReadText() override {
        if (!SDL_HasClipboardText())
            return std::nullopt;
        // SDL allocates this string and the caller must give it back with SDL_free, so it is
        // converted to an own copy first.
        char* text = SDL_GetClipboardText();
        std::u16string result = Utf8ToUtf16(text ? text : "");
        SDL_free(text);
        return result;
    }
    void WriteText(const std::u16string& text) override { SDL_SetClipboardText(Utf16ToUtf8(text).c_str()); }
};

class SdlDisplay : public Display {
public:
    ~SdlDisplay() override {
        // The clipboard is a member of this object, so it is unregistered before anything goes
        // away. The texture belongs to the renderer and the renderer to the window, so they are
        // destroyed in that order; the null checks cover an Open that stopped halfway.
        shell::SetDesktopClipboard(nullptr);
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        if (m_renderer)
            SDL_DestroyRenderer(m_renderer);
        if (m_window)
            SDL_DestroyWindow(m_window);
        // SDL itself stays set up for the rest of the run: shutting it down
        // would drop what its libraries keep on the side (the X and D-Bus
        // connections' state) without freeing it.
    }

    // Sets up window, renderer and texture in the order they depend on each other. On failure it
    // returns false and leaves what was made to the destructor.
    bool Open(int width, int height) {
        // The desktop's screen saver is the desktop's business.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // Reserves an event type for Wake; SDL answers with the highest Uint32 value when none is
        // left, which is tested below together with the window.
        m_wakeEvent = SDL_RegisterEvents(1);
        m_window = SDL_CreateWindow("Brisvane", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                    height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!m_window || m_wakeEvent == static_cast<Uint32>(-1))
            return false;
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
        if (!m_renderer)
            m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer || !MakeTexture(width, height))
            return false;
        // A refresh rate of 0 means SDL doesn't know it, and the default interval stays. Otherwise
        // the division rounds down: 60 Hz gives 16 ms, 144 Hz gives 6 ms.
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
            m_frameInterval = 1000 / mode.refresh_rate;
        // Without text input switched on, SDL sends no SDL_TEXTINPUT events and Translate would
        // deliver keys but no typed text.
        SDL_StartTextInput();
        shell::SetDesktopClipboard(&m_clipboard);
        return true;
    }

    const char* Name() const override { return "sdl2"; }

    void Present(const gui::Surface& frame, const RECT& dirty) override {
        // The dirty part is cut to both the frame and the texture, whose sizes can differ around a
        // resize. With a 480 wide frame and a 400 wide texture, a dirty span of 300 to 480 becomes
        // 300 to 400.
        RECT r{std::max<LONG>(dirty.left, 0), std::max<LONG>(dirty.top, 0),
               std::min<LONG>(dirty.right, std::min(frame.Width(), m_width)),
               std::min<LONG>(dirty.bottom, std::min(frame.Height(), m_height))};
        if (r.left < r.right && r.top < r.bottom) {
            SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
            // SDL wants the row pitch in bytes, while the stride counts pixels of four bytes; the
            // source pointer starts at the first dirty pixel.
            SDL_UpdateTexture(m_texture, &area, frame.Row(r.top) + r.left, frame.Stride() * 4);
        }
        Show();
    }

    void Resize(int width, int height) override {
        // SDL reports this change as a size event too, so Translate later makes the texture again
        // and passes a Resize on to the program.
        SDL_SetWindowSize(m_window, width, height);
        MakeTexture(width, height);
    }

    void TakeInput(std::vector<InputEvent>& out) override {
        SDL_Event e;
        // Events that Wait took off SDL's queue are older than those still in it, so they go first
        // to keep the input in order.
        while (!m_buffered.empty()) {
            Translate(m_buffered.front(), out);
            m_buffered.pop_front();
        }
        while (SDL_PollEvent(&e))
            Translate(e, out);
    }

    int FrameIntervalMs() const override { return m_frameInterval; }

    void Wait(int, int timeoutMs) override {
        // The queue's descriptor needs no watching: every write to it comes
        // with a Wake, which arrives here as an event.
        SDL_Event e;
        // A negative timeout waits without limit; a result of 0 means the time ran out or the wait
        // failed.
        int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
        if (!got)
            return;
        // A wake-up has done its work by ending the wait. Any other event is already off SDL's
        // queue and would be lost if it weren't kept for TakeInput.
        if (e.type == m_wakeEvent)
            m_wakePending = false;
        else
            m_buffered.push_back(e);
    }

    // The exchange lets just the first caller push an event until the flag is cleared: ten
    // wake-ups in a row put one event in the queue, not ten.
    void Wake() override {
        if (m_wakePending.exchange(true))
            return;
        SDL_Event e{};
        e.type = m_wakeEvent;
        SDL_PushEvent(&e);
    }

private:
    // Replaces the texture and records its size for the clipping in Present. The old picture is
    // not carried over.
    bool MakeTexture(int width, int height) {
        if (m_texture)
            SDL_DestroyTexture(m_texture);
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      width, height);
        m_width = width;
        m_height = height;
        return m_texture != nullptr;
    }

    // Draws the whole texture each time, since SDL doesn't promise that the back buffer keeps its
    // content after a present. The null rectangles stretch the texture over the full window.
    void Show() {
        SDL_RenderClear(m_renderer);
        SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        SDL_RenderPresent(m_renderer);
    }

    // Turns one SDL event into at most one input event; returning early drops it. Typing "a"
    // arrives as two events, a KeyDown with 'A' and a Text with "a".
    void Translate(const SDL_Event& e, std::vector<InputEvent>& out) {
        InputEvent ie;
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)
                return;
            // The right button stands for a tap-and-hold, but its release is an ordinary
            // PointerUp, as for the left one.
            ie.kind = e.button.button == SDL_BUTTON_LEFT ? InputEvent::Kind::PointerDown
                                                         : InputEvent::Kind::HoldDown;
            ie.x = e.button.x;
            ie.y = e.button.y;
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT)
                return;
            ie.kind = InputEvent::Kind::PointerUp;
            ie.x = e.button.x;
            ie.y = e.button.y;
            break;
        case SDL_MOUSEMOTION:
            ie.kind = InputEvent::Kind::PointerMove;
            ie.x = e.motion.x;
            ie.y = e.motion.y;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ie.kind = e.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            ie.key = VirtualKey(e.key.keysym.sym);
            if (!ie.key)
                return;
            break;
        case SDL_TEXTINPUT:
            ie.kind = InputEvent::Kind::Text;
            ie.text = Utf8ToUtf16(e.text.text);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // The texture must have the new size before the program, told by the Resize event,
                // presents a frame of that size.
                MakeTexture(e.window.data1, e.window.data2);
                ie.kind = InputEvent::Kind::Resize;
                ie.x = e.window.data1;
                ie.y = e.window.data2;
                break;
            }
            // An uncovered window is repainted from the texture, so the program needn't draw
            // anything again.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                Show();
            return;
        case SDL_QUIT:
            ie.kind = InputEvent::Kind::Close;
            break;
        default:
            // The wake event's number is known only at run time and can't be a case label. The
            // flag is cleared here as well as in Wait, because polling may take the event first;
            // left set, it would mute later wake-ups.
            if (e.type == m_wakeEvent)
                m_wakePending = false;
            return;
        }
        out.push_back(std::move(ie));
    }

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0;
    int m_height = 0;
    // Milliseconds per frame, kept at this value when the refresh rate is unknown.
    int m_frameInterval = 16;
    Uint32 m_wakeEvent = 0;
    std::atomic<bool> m_wakePending{false};
    // Filled by Wait and emptied by TakeInput without a lock, so both belong on the same thread.
    std::deque<SDL_Event> m_buffered;
    SdlClipboard m_clipboard;
};

} // namespace

// Returns null when the window can't be opened; the partly opened display is released on the way
// out.
std::unique_ptr<Display> CreateSdlDisplay(int width, int height) {
    auto display = std::make_unique<SdlDisplay>();
    if (!display->Open(width, height))
        return nullptr;
    return display;
}

} // namespace platform::display
