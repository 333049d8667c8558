// DrawText: lines, word breaks, alignment, the end ellipsis, mnemonic
// prefixes and measuring with DT_CALCRECT.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gui/text.h"
#include "platform/gui/text_run.h"

using namespace platform::gui;

namespace {

constexpr std::u16string_view kEllipsis = u"...";

struct Line {
    std::u16string text;
    int underline = -1; // unit of the mnemonic in this line, or -1
    // Must be measured again whenever the text changes, since alignment, the background fill and
    // DT_CALCRECT rely on it.
    int width = 0;
};

// Removes the mnemonic markers: "&x" shows x underlined, "&&" shows "&".
std::u16string StripPrefixes(std::u16string_view text, int& underline) {
    // The underline is an index into the stripped text, and only the first marked character sets
    // it: "A&&B &C" becomes "A&B C" with underline 4. A lone "&" at the very end has nothing to
    // mark and is kept as text.
    std::u16string out;
    underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && underline < 0)
                underline = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

std::vector<std::u16string> SplitLines(const std::u16string& text, bool single) {
    if (single)
        return {text};
    // Starts with one empty line, so empty text still counts as a line and a trailing break adds
    // an empty one. "\r\n" is a single break, while a lone "\r" or "\n" is a break of its own.
    std::vector<std::u16string> lines{u""};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

std::u16string ExpandTabs(const std::u16string& text, RealizedFont& font) {
    if (text.find(u'\t') == std::u16string::npos)
        return text;
    // Tab stops every eight average characters, reached with spaces.
    int stop = std::max(1, 8 * static_cast<int>(font.Metrics().tmAveCharWidth));
    int space = std::max(1, TextWidth(font, u" "));
    std::u16string out;
    for (char16_t c : text) {
        if (c != u'\t') {
            out += c;
            continue;
        }
        int width = TextWidth(font, out);
        // The next stop lies strictly beyond the current width, and the spaces are rounded up to
        // reach it. With a stop of 48, a width of 50 and spaces 4 wide, next is 96 and (46 + 3) /
        // 4 gives 12 spaces, ending at 98.
        int next = (width / stop + 1) * stop;
        out.append(static_cast<size_t>(std::max(1, (next - width + space - 1) / space)), u' ');
    }
    return out;
}

// Greedy breaks at blanks; a word wider than the line stands on its own.
std::vector<std::u16string> WrapLine(const std::u16string& text, RealizedFont& font, int width) {
    std::vector<std::u16string> out;
    std::u16string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        while (i < text.size() && text[i] == u' ')
            ++i;
        size_t wordStart = i;
        while (i < text.size() && text[i] != u' ')
            ++i;
        std::u16string spaces = text.substr(start, wordStart - start),
                       word = text.substr(wordStart, i - wordStart);
        // The blanks before a word are measured with it but dropped if the word moves to a new
        // line. An empty line accepts its first word unmeasured, which is why an overlong word
        // does not push out an empty line ahead of itself.
        if (!line.empty() && TextWidth(font, line + spaces + word, true) > width) {
            out.push_back(line);
            line = word;
        } else {
            line += spaces + word;
        }
    }
    out.push_back(line);
    return out;
}

// Breaks a line wider than the width into pieces that fit, each at least one
// character (a surrogate pair stays whole).
std::vector<std::u16string> BreakWide(std::u16string line, RealizedFont& font, int width) {
    std::vector<std::u16string> out;
    while (line.size() > 1 && TextWidth(font, line, true) > width) {
        // With a width of 20 and advances of 8, "abcde" gives "ab", "cd" and "e", as a third
        // character would reach 24.
        std::vector<int> advances = UnitAdvances(font, line, true);
        size_t keep = 0;
        int used = 0;
        while (keep < advances.size() && used + advances[keep] <= width)
            used += advances[keep++];
        if (keep > 0 && keep < line.size() && line[keep - 1] >= 0xD800 && line[keep - 1] < 0xDC00)
            --keep;
        // Nothing fits, so one character is taken anyway; with keep at 0 the erase below would
        // remove nothing and the loop would never end.
        if (keep == 0)
            keep = line[0] >= 0xD800 && line[0] < 0xDC00 ? 2 : 1;
        // The rest is a single character too wide for the line. Leaving it to the final push
        // avoids an empty piece after it.
        if (keep >= line.size())
            break;
        out.push_back(line.substr(0, keep));
        line.erase(0, keep);
    }
    out.push_back(std::move(line));
    return out;
}

// Cuts the end of a line that is too wide and puts "..." there.
void EndEllipsis(Line& line, RealizedFont& font, int width) {
    if (line.width <= width)
        return;
    // Room for the dots is reserved while counting: with a width of 50, dots of 9 and advances of
    // 8, five characters stay (40 + 9). If not even the dots fit, they still stand alone and the
    // line remains wider than the box.
    int dots = TextWidth(font, kEllipsis);
    std::vector<int> advances = UnitAdvances(font, line.text, true);
    size_t keep = 0;
    int used = 0;
    while (keep < advances.size() && used + advances[keep] + dots <= width)
        used += advances[keep++];
    // Never cut a surrogate pair in two.
    if (keep > 0 && line.text[keep - 1] >= 0xD800 && line.text[keep - 1] < 0xDC00)
        --keep;
    line.text = line.text.substr(0, keep) + std::u16string(kEllipsis);
    // The mnemonic was cut away, and its index would now point at a dot or past the end.
    if (line.underline >= static_cast<int>(keep))
        line.underline = -1;
    line.width = TextWidth(font, line.text, true);
}

} // namespace

// Turns the text into measured lines first, then either reports their size or draws them, so
// DT_CALCRECT and real drawing share the same breaks and ellipses. Returns 0 on failure; null text
// is accepted only with a count of 0 and acts as one empty line.
int DrawText(HDC hdc, LPCTSTR text, int count, LPRECT rect, UINT format) {
    auto dc = FindDC(hdc);
    if (!dc || !rect || (!text && count != 0))
        return 0;
    auto font = FontOf(*dc);
    if (!font)
        return 0;
    std::u16string_view source = !text       ? std::u16string_view()
                                 : count < 0 ? std::u16string_view(text)
                                             : std::u16string_view(text, count);
    // Held until the function returns, as both measuring and drawing use glyphs. The mutex is not
    // recursive, so nothing called from here on may lock it again.
    auto lock = FontSystem::Get().Lock();
    const TEXTMETRIC& tm = font->Metrics();
    bool single = format & DT_SINGLELINE;
    int underline = -1;
    std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(source) : StripPrefixes(source, underline);
    int boxWidth = rect->right - rect->left;

    std::vector<Line> lines;
    int offset = 0; // where each source line starts in the shown text
    for (std::u16string& part : SplitLines(shown, single)) {
        int partStart = offset;
        offset += static_cast<int>(part.size()) + 1;
        if (format & DT_EXPANDTABS)
            part = ExpandTabs(part, *font);
        std::vector<std::u16string> pieces =
            (format & DT_WORDBREAK) && !single ? WrapLine(part, *font, boxWidth) : std::vector{part};
        // DT_EDITCONTROL matters only together with word breaking: words that WrapLine left wider
        // than the box are then split between characters.
        if ((format & DT_WORDBREAK) && (format & DT_EDITCONTROL) && !single) {
            std::vector<std::u16string> broken;
            for (auto& piece : pieces)
                for (auto& p : BreakWide(std::move(piece), *font, boxWidth))
                    broken.push_back(std::move(p));
            pieces = std::move(broken);
        }
        int pieceStart = partStart;
        for (auto& piece : pieces) {
            Line line;
            line.text = piece;
            if (underline >= pieceStart && underline < pieceStart + static_cast<int>(piece.size()))
                line.underline = underline - pieceStart;
            pieceStart += static_cast<int>(piece.size());
            line.width = TextWidth(*font, line.text, true);
            // Applied to each line separately and before the DT_CALCRECT branch, so the measured
            // width is that of the shortened text.
            if (format & DT_END_ELLIPSIS)
                EndEllipsis(line, *font, boxWidth);
            lines.push_back(std::move(line));
        }
    }

    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int textHeight = lineHeight * static_cast<int>(lines.size());
    int top = rect->top;
    if (single && (format & DT_VCENTER))
        top = (rect->top + rect->bottom - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - lineHeight;
    // For vertically centred or bottom-aligned text, the result runs from the top of the rectangle
    // to the bottom of the text. With top 10, bottom 50 and a line height of 16, the text starts
    // at 22 and the result is 28 instead of 16.
    int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top + textHeight - rect->top : textHeight;

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.width);
        // Left and top stay put, while right moves in or out to the widest line. The incoming
        // width has already decided the wrapping, so callers must set it before measuring wrapped
        // text.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return result;
    }
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
    RunStyle style;
    style.color = dc->state.textColor;
    style.skipControls = true;
    int y = top;
    for (const auto& line : lines) {
        int x = rect->left;
        // A line wider than the box gets a negative offset and sticks out on both sides: 120 in a
        // box of 100 starts 10 pixels left of it.
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        // Painted before the run so that it does not cover the glyphs. It spans only the line's
        // own width and tmHeight, leaving any external leading between lines unpainted.
        if (dc->state.bkMode == OPAQUE)
            FillWithin(*dc, RECT{x, y, x + line.width, y + tm.tmHeight}, dc->state.bkColor, clip);
        style.underlineUnit = line.underline;
        style.width = line.width;
        DrawRun(*dc, *font, x, y, line.text, nullptr, clip, style);
        y += lineHeight;
    }
    return result;
}
