/*
 * Applies edits, caret moves and undo to a UTF-16 string kept with two positions, the caret and
 * the anchor, whose span is the selection. Typing and both deletes end in Replace, which filters
 * the new text, checks the limit, saves the old state through Remember and only then changes the
 * string. Select, MoveCaret and Undo pass their positions through Fit, so the caret does not land
 * inside a line break or a surrogate pair.
 */
#include "platform/gui/edit_text.h"

#include <algorithm>

#include "platform/core/chars.h"

namespace platform::gui {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Line breaks as the control keeps them.
std::u16string NormalizeBreaks(std::u16string_view in) {
    std::u16string out;
    // A "\r\n" in the input counts as one break, while "\n\r" makes two.
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == u'\r' || in[i] == u'\n') {
            out += u"\r\n";
            if (in[i] == u'\r' && i + 1 < in.size() && in[i + 1] == u'\n')
                ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

} // namespace

size_t EditText::Fit(size_t at) const {
    // In "a\r\nb" position 2 becomes 1, and 9 is clamped to 4.
    at = std::min(at, m_text.size());
    if (at > 0 && at < m_text.size() && m_text[at - 1] == u'\r' && m_text[at] == u'\n')
        --at;
    if (at > 0 && at < m_text.size() && IsLowSurrogate(m_text[at]))
        --at;
    return at;
}

void EditText::Set(std::u16string text) {
    m_text = std::move(text);
    m_caret = m_anchor = 0;
    m_canUndo = false;
}

void EditText::Select(long long start, long long end) {
    if (start < 0) {
        m_anchor = m_caret;
        return;
    }
    size_t s = Fit(static_cast<size_t>(start));
    size_t e = end < 0 ? m_text.size() : Fit(static_cast<size_t>(end));
    // The end may lie before the start; SelStart and SelEnd put the two in order.
    m_anchor = s;
    m_caret = e;
}

void EditText::MoveCaret(size_t to, bool extend) {
    m_caret = Fit(to);
    if (!extend)
        m_anchor = m_caret;
}

void EditText::Remember() {
    m_undoText = m_text;
    m_undoCaret = m_caret;
    m_canUndo = true;
}

bool EditText::Replace(std::u16string_view with, const Rules& rules, bool fromUser) {
    if (fromUser && rules.readOnly)
        return false;
    std::u16string insert;
    if (rules.multiLine) {
        insert = NormalizeBreaks(with);
    } else {
        // A single line keeps what comes before the first line break.
        insert = std::u16string(with.substr(0, with.find_first_of(u"\r\n")));
    }
    // Tests the text after the cut at the first break, so a single line accepts "12\nab" as "12".
    // With multiLine a break itself fails the test.
    if (rules.digits && fromUser &&
        !std::all_of(insert.begin(), insert.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
    for (char16_t& c : insert) {
        if (rules.upper)
            c = platform::ToUpperUnit(c);
        else if (rules.lower)
            c = platform::ToLowerUnit(c);
    }
    size_t start = SelStart(), end = SelEnd();
    // The selection's length is taken off first: 10 units with 3 selected and 2 inserted count as
    // 9.
    if (m_text.size() - (end - start) + insert.size() > rules.limit)
        return false;
    if (insert.empty() && start == end)
        return false;
    Remember();
    m_text.replace(start, end - start, insert);
    m_caret = m_anchor = start + insert.size();
    return true;
}

bool EditText::DeleteBackward(const Rules& rules) {
    if (rules.readOnly)
        return false;
    if (!HasSelection()) {
        if (m_caret == 0)
            return false;
        // Moves the anchor rather than the caret, so Remember stores the caret where the user had
        // it.
        m_anchor = Previous(m_caret);
    }
    return Replace(u"", rules);
}

bool EditText::DeleteForward(const Rules& rules) {
    if (rules.readOnly)
        return false;
    if (!HasSelection()) {
        if (m_caret >= m_text.size())
            return false;
        m_anchor = Next(m_caret);
    }
    return Replace(u"", rules);
}

bool EditText::Undo() {
    if (!m_canUndo)
        return false;
    // Swapping keeps the undone state as the new undo step, so a second Undo brings the edit back.
    std::swap(m_text, m_undoText);
    size_t caret = m_undoCaret;
    m_undoCaret = m_caret;
    m_caret = m_anchor = Fit(caret);
    return true;
}

size_t EditText::Next(size_t at) const {
    if (at >= m_text.size())
        return m_text.size();
    if (m_text[at] == u'\r' && at + 1 < m_text.size() && m_text[at + 1] == u'\n')
        return at + 2;
    return Fit(at + 1 + (at + 1 < m_text.size() && IsLowSurrogate(m_text[at + 1]) ? 1 : 0));
}

size_t EditText::Previous(size_t at) const {
    if (at == 0)
        return 0;
    // After a line break or a surrogate pair, one step back lands in its middle and Fit takes the
    // second step.
    return Fit(at - 1);
}

size_t EditText::NextWord(size_t at) const {
    size_t i = at;
    // From 0 in "ab  cd" this gives 4, the start of the next word.
    while (i < m_text.size() && !IsSpace(m_text[i]))
        ++i;
    while (i < m_text.size() && IsSpace(m_text[i]))
        ++i;
    return Fit(i);
}

size_t EditText::PreviousWord(size_t at) const {
    size_t i = at;
    while (i > 0 && IsSpace(m_text[i - 1]))
        --i;
    while (i > 0 && !IsSpace(m_text[i - 1]))
        --i;
    return Fit(i);
}

std::pair<size_t, size_t> EditText::WordAt(size_t at) const {
    at = Fit(at);
    // In "ab  cd", position 2 gives {0, 2}, but 3, with spaces on both sides, gives the empty
    // range {3, 3}.
    size_t s = at, e = at;
    while (s > 0 && !IsSpace(m_text[s - 1]))
        --s;
    while (e < m_text.size() && !IsSpace(m_text[e]))
        ++e;
    return {s, e};
}

} // namespace platform::gui
