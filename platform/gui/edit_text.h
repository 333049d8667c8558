// The text of an edit control without the window: the characters, the
// selection, one step of undo, and the rules of what may be typed (limit,
// digits only, read-only, upper or lower case). Positions count UTF-16 units;
// a line break is "\r\n", and the caret never stands inside one. Internal to
// the user-interface layer.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "platform/core/types.h"

namespace platform::gui {

class EditText {
public:
    const std::u16string& text() const { return m_text; }
    size_t caret() const { return m_caret; }
    size_t anchor() const { return m_anchor; }
    size_t SelStart() const { return std::min(m_anchor, m_caret); }
    size_t SelEnd() const { return std::max(m_anchor, m_caret); }
    bool HasSelection() const { return m_anchor != m_caret; }
    std::u16string Selected() const { return m_text.substr(SelStart(), SelEnd() - SelStart()); }

    // Replaces everything (the limit does not apply); the caret goes to the
    // start and the undo step is forgotten.
    void Set(std::u16string text);
    // Clamped to the text and moved off a line break's middle. A negative
    // start removes the selection (the caret stays); an end of -1 is the end.
    void Select(long long start, long long end);
    void MoveCaret(size_t to, bool extend);

    // What the user types: "digits" takes only decimal digits, "multiLine"
    // takes line breaks ("\n" and "\r" become "\r\n"), otherwise they are
    // dropped. FALSE when nothing could be inserted (too long for the limit,
    // or refused); the text is then unchanged.
    struct Rules {
        size_t limit = 0x7FFFFFFE;
        bool readOnly = false;
        bool digits = false;
        bool multiLine = false;
        bool upper = false;
        bool lower = false;
    };
    bool Replace(std::u16string_view with, const Rules& rules, bool fromUser = true);
    // Backspace and Delete: the selection, or the unit (or line break) before
    // or after the caret.
    bool DeleteBackward(const Rules& rules);
    bool DeleteForward(const Rules& rules);
    bool Undo();
    bool CanUndo() const { return m_canUndo; }
    void ForgetUndo() { m_canUndo = false; }

    // Neighbouring positions for the caret keys: one character (a line break
    // and a surrogate pair are one) and one word.
    size_t Next(size_t at) const;
    size_t Previous(size_t at) const;
    size_t NextWord(size_t at) const;
    size_t PreviousWord(size_t at) const;
    // The word around a position, for a double tap.
    std::pair<size_t, size_t> WordAt(size_t at) const;

private:
    size_t Fit(size_t at) const;
    void Remember();

    std::u16string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    std::u16string m_undoText;
    size_t m_undoCaret = 0;
    bool m_canUndo = false;
};

} // namespace platform::gui
