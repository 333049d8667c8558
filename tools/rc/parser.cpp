/*
 * Turns the token list of a resource script into the tables of a Script by recursive descent.
 * Parser::Run reads one statement after another, and the method for that resource type reads the
 * rest of it and appends the result to the caller's Script. Numbers go through an ExpressionReader
 * that works on the same cursor, so reading a value also moves the parser on. Ids are claimed per
 * kind as they are met, while checks that need the whole script wait for Finish, which also sorts
 * the tables. Input that does not fit throws CompileError with the place of the offending token.
 */
#include "tools/rc/parser.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <strings.h>

#include "platform/core/utf8.h"
#include "platform/gui/control_styles.h"
#include "platform/gui/menu_flags.h"
#include "platform/gui/resource_data.h"
#include "tools/rc/expression.h"

namespace rc {

namespace {

// One row per control statement that follows the common pattern: an optional text, an id, a place
// and an optional style. ControlOf finds the row by keyword and hands its style and kindMask to
// PlaceAndStyle.
struct ControlStatement {
    const char* keyword;
    const char16_t* className;
    DWORD style; // besides WS_CHILD | WS_VISIBLE
    // When false, the statement starts straight with the control id, as in EDITTEXT 101, 5, 5, 50,
    // 12.
    bool hasText;
    // The bits that say the control's kind: a kind written in the style takes
    // the place of the statement's own (COMBOBOX with CBS_DROPDOWN is a
    // drop-down combo, not CBS_SIMPLE | CBS_DROPDOWN, a drop-down list).
    DWORD kindMask = 0;
};

// The combo kinds overlap in their bits, so a kind can only be replaced as a whole, never merged
// with another.
constexpr DWORD kComboKindMask = CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST;

// Keywords are compared whole, so the order of the rows does not matter. A row without a mask
// keeps its default style bits whatever the script adds; only NOT removes them.
const ControlStatement kControlStatements[] = {
    {"LTEXT", WC_STATIC, SS_LEFT | WS_GROUP, true, SS_TYPEMASK},
    {"CTEXT", WC_STATIC, SS_CENTER | WS_GROUP, true, SS_TYPEMASK},
    {"RTEXT", WC_STATIC, SS_RIGHT | WS_GROUP, true, SS_TYPEMASK},
    {"PUSHBUTTON", WC_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, true, BS_TYPEMASK},
    {"DEFPUSHBUTTON", WC_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, true, BS_TYPEMASK},
    {"CHECKBOX", WC_BUTTON, BS_CHECKBOX | WS_TABSTOP, true, BS_TYPEMASK},
    {"AUTOCHECKBOX", WC_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, true, BS_TYPEMASK},
    {"RADIOBUTTON", WC_BUTTON, BS_RADIOBUTTON | WS_TABSTOP, true, BS_TYPEMASK},
    {"AUTORADIOBUTTON", WC_BUTTON, BS_AUTORADIOBUTTON | WS_TABSTOP, true, BS_TYPEMASK},
    {"GROUPBOX", WC_BUTTON, BS_GROUPBOX, true, BS_TYPEMASK},
    {"EDITTEXT", WC_EDIT, ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", WC_COMBOBOX, CBS_SIMPLE | WS_TABSTOP, false, kComboKindMask},
    {"LISTBOX", WC_LISTBOX, LBS_NOTIFY | WS_BORDER, false},
    {"SCROLLBAR", WC_SCROLLBAR, SBS_HORZ, false},
};

// The class keywords CONTROL takes besides a quoted name.
const char16_t* const kClassKeywords[] = {WC_BUTTON,  WC_EDIT,     WC_STATIC,
                                          WC_LISTBOX, WC_COMBOBOX, WC_SCROLLBAR};

// Accepted and dropped wherever they may stand; they have no effect on the tables.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                      "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

// Given to each control before its own style is read, so a script must write NOT WS_VISIBLE to get
// a hidden one.
constexpr DWORD kControlBase = WS_CHILD | WS_VISIBLE;
// Holds only for a dialog without a STYLE statement, because STYLE replaces it instead of adding
// to it.
constexpr DWORD kDialogDefault = WS_POPUP | WS_BORDER | WS_SYSMENU;

class Parser {
public:
    // Only references to the constants, the finder and the script are kept, so these must outlive
    // the parser.
    Parser(const std::vector<Token>& tokens, const Constants& constants, const FileFinder& findFile,
           Script& script)
        : m_in(tokens), m_constants(constants), m_findFile(findFile), m_script(script) {}

    // LANGUAGE and STRINGTABLE have no id in front, so they are tested first; otherwise ResourceId
    // would take the keyword for the name of a constant. The other statements are an id, a type,
    // memory options and then the body.
    void Run() {
        while (!m_in.AtEnd()) {
            if (TakeKeyword("LANGUAGE")) {
                SkipLanguage();
                continue;
            }
            if (TakeKeyword("STRINGTABLE")) {
                StringTable();
                continue;
            }
            // Taken before the id is read, so that a duplicate is reported at the start of its
            // statement.
            Location where = m_in.Peek().where;
            UINT id = ResourceId("a resource id");
            const Token& type = m_in.Next();
            if (type.kind != TokenKind::Identifier)
                throw CompileError(type.where,
                                   "expected a resource type after the id, found '" + type.text + "'");
            SkipMemoryOptions();
            // The plain and the EX form share one method; the flag decides which extra fields it
            // accepts.
            if (Is(type, "DIALOG") || Is(type, "DIALOGEX"))
                Dialog(id, Is(type, "DIALOGEX"), where);
            else if (Is(type, "MENU") || Is(type, "MENUEX"))
                Menu(id, Is(type, "MENUEX"), where);
            else if (Is(type, "ACCELERATORS"))
                Accelerators(id, where);
            else if (Is(type, "ICON"))
                Picture(m_script.icons, "icon", id, where);
            else if (Is(type, "BITMAP"))
                Picture(m_script.bitmaps, "bitmap", id, where);
            else if (Is(type, "TOOLBAR"))
                Toolbar(id, where);
            else if (Is(type, "VERSIONINFO"))
                VersionInfo(where);
            else
                throw CompileError(type.where, "unsupported resource type '" + type.text + "'");
        }
        // Must come after the last statement, since a tool bar may stand before its bitmap in the
        // script.
        Finish();
    }

private:
    // Tokens.

    static bool Is(const Token& token, const char* keyword) {
        // Keywords match in either case. The kind is tested too, so a quoted "BEGIN" remains a
        // text.
        return token.kind == TokenKind::Identifier && strcasecmp(token.text.c_str(), keyword) == 0;
    }
    bool IsKeyword(const char* keyword) const { return Is(m_in.Peek(), keyword); }
    // Moves on only when the keyword matches, so callers can try one keyword after another on the
    // same token.
    bool TakeKeyword(const char* keyword) {
        if (!IsKeyword(keyword))
            return false;
        m_in.Next();
        return true;
    }
    // Reports the next token without taking it. Being noreturn, it can also end a function that
    // returns a value, as in ClassName.
    [[noreturn]] void Unexpected(const std::string& wanted) const {
        const Token& token = m_in.Peek();
        if (token.kind == TokenKind::End)
            throw CompileError(token.where, "unexpected end of file, expected " + wanted);
        throw CompileError(token.where, "expected " + wanted + ", found '" + token.text + "'");
    }
    void Comma() {
        if (!m_in.TakePunct(","))
            Unexpected("','");
    }
    // Braces and BEGIN/END are interchangeable, and a block opened with one may be closed with the
    // other.
    void Begin() {
        if (!m_in.TakePunct("{") && !TakeKeyword("BEGIN"))
            Unexpected("BEGIN");
    }
    // The end of the file throws here instead of returning false. This is what stops the "while
    // (!TakeEnd())" loops when a block is never closed.
    bool TakeEnd() {
        if (m_in.AtEnd())
            Unexpected("END");
        return m_in.TakePunct("}") || TakeKeyword("END");
    }
    void SkipMemoryOptions() {
        while (std::any_of(std::begin(kMemoryOptions), std::end(kMemoryOptions),
                           [&](const char* option) { return IsKeyword(option); }))
            m_in.Next();
    }
    // LANGUAGE's two operands are language and sublanguage names; there is
    // only one language, so they are not looked at.
    void SkipLanguage() {
        // Each operand is a single token, not an expression, so the names need not be known
        // constants.
        for (int operand = 0; operand < 2; ++operand) {
            if (operand)
                Comma();
            TokenKind kind = m_in.Peek().kind;
            if (kind != TokenKind::Identifier && kind != TokenKind::Number)
                Unexpected("a language");
            m_in.Next();
        }
    }

    // Values.

    ExpressionReader Reader() {
        // A fresh reader for each value is enough, because the position lives in m_in and not in
        // the reader. Names are looked up among the constants, and an unknown one makes the
        // expression an error.
        return ExpressionReader(m_in, [this](const Token& name) { return m_constants.Number(name.text); });
    }
    std::int64_t Number() { return Reader().Read(); }
    // Both bounds are allowed. The place is noted before the expression is read, so the error
    // points at its first token and not behind it. Callers rely on the range to make their
    // narrowing casts lossless.
    std::int64_t NumberIn(std::int64_t low, std::int64_t high, const std::string& what) {
        Location where = m_in.Peek().where;
        std::int64_t value = Number();
        if (value < low || value > high)
            throw CompileError(where, what + " " + std::to_string(value) + " is out of range (" +
                                          std::to_string(low) + " to " + std::to_string(high) + ")");
        return value;
    }
    // Zero is refused, which leaves it free to mean "no id" in TextOrId.
    UINT ResourceId(const std::string& what) { return static_cast<UINT>(NumberIn(1, 0xFFFF, what)); }
    short Coordinate() { return static_cast<short>(NumberIn(-32768, 32767, "the coordinate")); }
    // Keeps the low 32 bits without a range check, so -1 becomes 0xFFFFFFFF.
    DWORD Flags() { return static_cast<DWORD>(Number() & 0xFFFFFFFF); }
    // A style list: items joined by "|", each possibly NOT, which clears its
    // bits from the defaults instead of adding them.
    DWORD Style(DWORD defaults) {
        // Bits to set and bits to clear are gathered apart and the clearing comes last, so NOT
        // wins wherever it stands in the list. With defaults 6, "NOT 2 | 8" gives set 8 and clear
        // 2, and (6 | 8) & ~2 is 12. Items are read with ReadBitXor because a full expression
        // would swallow the "|" and the NOT after it could not be seen.
        std::int64_t set = 0, clear = 0;
        do {
            if (TakeKeyword("NOT"))
                clear |= Reader().ReadBitXor();
            else
                set |= Reader().ReadBitXor();
        } while (m_in.TakePunct("|"));
        return static_cast<DWORD>(((defaults | set) & ~clear) & 0xFFFFFFFF);
    }
    // One or more adjacent quoted texts, joined.
    std::u16string Text() {
        if (m_in.Peek().kind != TokenKind::String)
            Unexpected("a quoted text");
        std::u16string text;
        // "ab" "cd" gives abcd. Two texts that belong to different fields therefore need a comma
        // or another token between them.
        while (m_in.Peek().kind == TokenKind::String)
            text += m_in.Next().string;
        return text;
    }
    // Exactly one half is filled: a text comes with id 0, a number with an empty text.
    TextOrId TextOrNumber() {
        if (m_in.Peek().kind == TokenKind::String)
            return TextOrId{Text(), 0};
        return TextOrId{u"", ResourceId("the resource id")};
    }

    // Ids are unique per kind.
    void Claim(std::map<UINT, Location>& seen, UINT id, const Location& where, const std::string& kind) {
        // emplace leaves an existing entry alone, so the map keeps the first definition and the
        // message can name it.
        auto [it, fresh] = seen.emplace(id, where);
        if (!fresh)
            throw CompileError(where, kind + " " + std::to_string(id) + " is defined twice (first at " +
                                          it->second.file + ":" + std::to_string(it->second.line) + ")");
    }

    // Statements.

    void StringTable() {
        // Run handles STRINGTABLE before it reaches its own call for memory options, so they are
        // skipped here.
        SkipMemoryOptions();
        if (TakeKeyword("LANGUAGE"))
            SkipLanguage();
        Begin();
        while (!TakeEnd()) {
            Location where = m_in.Peek().where;
            // Unlike a resource id, a string id may be 0.
            UINT id = static_cast<UINT>(NumberIn(0, 0xFFFF, "the string id"));
            // The comma between id and text is optional.
            m_in.TakePunct(",");
            Claim(m_seenStrings, id, where, "string");
            m_script.strings.push_back({id, Text()});
        }
    }

    void Dialog(UINT id, bool extended, const Location& where) {
        Claim(m_seenDialogs, id, where, "dialog");
        // The rc:: is needed, because inside Parser the plain name Dialog means this method.
        rc::Dialog dialog;
        dialog.id = id;
        dialog.extended = extended;
        dialog.style = kDialogDefault;
        dialog.x = Coordinate();
        Comma();
        dialog.y = Coordinate();
        Comma();
        dialog.cx = Coordinate();
        Comma();
        dialog.cy = Coordinate();
        if (extended && m_in.TakePunct(","))
            Number(); // the help id
        // Remembered instead of setting WS_CAPTION at once, since a STYLE after the CAPTION would
        // overwrite it.
        bool hasCaption = false;
        // The statements may come in any order, and a repeated one replaces what the earlier one
        // set. The loop leaves the opening token for Begin.
        while (!m_in.IsPunct("{") && !IsKeyword("BEGIN")) {
            if (TakeKeyword("STYLE")) {
                // Starts from 0 and not from kDialogDefault, so a STYLE has to name all the bits
                // the dialog needs.
                dialog.style = Style(0);
            } else if (TakeKeyword("EXSTYLE")) {
                dialog.exStyle = Flags();
            } else if (TakeKeyword("CAPTION")) {
                dialog.caption = Text();
                hasCaption = true;
            } else if (TakeKeyword("FONT")) {
                dialog.hasFont = true;
                dialog.pointSize = static_cast<WORD>(NumberIn(1, 0xFFFF, "the point size"));
                Comma();
                dialog.face = Text();
                // Weight, italic and character set belong to DIALOGEX, and each may be given only
                // if the one before it is. In a plain DIALOG a comma after the face is an error.
                if (extended && m_in.TakePunct(",")) {
                    dialog.weight = static_cast<WORD>(NumberIn(0, 1000, "the weight"));
                    if (m_in.TakePunct(",")) {
                        dialog.italic = static_cast<BYTE>(NumberIn(0, 1, "italic"));
                        if (m_in.TakePunct(","))
                            dialog.charset = static_cast<BYTE>(NumberIn(0, 255, "the character set"));
                    }
                }
            } else if (TakeKeyword("MENU")) {
                dialog.menu = TextOrNumber();
            } else if (TakeKeyword("CLASS")) {
                dialog.className = Text();
            } else if (TakeKeyword("LANGUAGE")) {
                SkipLanguage();
            } else if (TakeKeyword("CHARACTERISTICS") || TakeKeyword("VERSION")) {
                Number();
            } else {
                Unexpected("a dialog statement or BEGIN");
            }
        }
        // Added after all statements are read, so a caption or font brings its style bit even when
        // STYLE leaves it out or clears it with NOT.
        if (hasCaption)
            dialog.style |= WS_CAPTION;
        if (dialog.hasFont)
            dialog.style |= DS_SETFONT;
        Begin();
        while (!TakeEnd())
            dialog.controls.push_back(ControlOf(extended));
        m_script.dialogs.push_back(std::move(dialog));
    }

    // x, y, cx, cy [, style [, exstyle [, help id]]] after a control's text and id.
    void PlaceAndStyle(Control& control, DWORD defaults, bool extended, bool sizeOptional = false,
                       DWORD kindMask = 0) {
        Comma();
        control.x = Coordinate();
        Comma();
        control.y = Coordinate();
        // Set before the optional fields, so that the early returns below leave a complete style
        // behind.
        control.style = kControlBase | defaults;
        // An ICON may end after x and y; cx and cy then keep the values a new Control starts with.
        if (sizeOptional && !m_in.IsPunct(","))
            return;
        Comma();
        control.cx = Coordinate();
        Comma();
        control.cy = Coordinate();
        if (!m_in.TakePunct(","))
            return;
        // The default kind is held back while the style is read and returns only if the script
        // wrote no kind bit. COMBOBOX starts from CBS_SIMPLE | WS_TABSTOP: written with
        // CBS_DROPDOWN it becomes CBS_DROPDOWN | WS_TABSTOP, while with WS_VSCROLL alone
        // CBS_SIMPLE comes back. With a mask of 0 this is a plain Style over all the defaults.
        const DWORD written = Style(kControlBase | (defaults & ~kindMask));
        control.style = (written & kindMask) ? written : written | (defaults & kindMask);
        if (!m_in.TakePunct(","))
            return;
        control.exStyle = Flags();
        if (extended && m_in.TakePunct(","))
            Number(); // the help id
    }

    // The range covers signed and unsigned 16-bit spellings; -1 and 65535 are both accepted and
    // stay different values.
    int ControlId() { return static_cast<int>(NumberIn(-32768, 0xFFFF, "the control id")); }

    // Reads one control statement. CONTROL and ICON are handled apart because their fields differ
    // from the pattern of kControlStatements: CONTROL has its style before the place, and ICON
    // takes an id as its text and may omit the size.
    Control ControlOf(bool extended) {
        Control control;
        const Token& keyword = m_in.Peek();
        if (TakeKeyword("CONTROL")) {
            control.text = TextOrNumber();
            Comma();
            control.id = ControlId();
            Comma();
            control.className = ClassName();
            Comma();
            // The style is compulsory here and there is no default kind to replace, so no mask is
            // needed.
            control.style = Style(kControlBase);
            Comma();
            control.x = Coordinate();
            Comma();
            control.y = Coordinate();
            Comma();
            control.cx = Coordinate();
            Comma();
            control.cy = Coordinate();
            if (m_in.TakePunct(",")) {
                control.exStyle = Flags();
                if (extended && m_in.TakePunct(","))
                    Number(); // the help id
            }
            return control;
        }
        if (TakeKeyword("ICON")) {
            control.className = WC_STATIC;
            control.text = TextOrNumber();
            Comma();
            control.id = ControlId();
            PlaceAndStyle(control, SS_ICON, extended, true);
            return control;
        }
        for (const ControlStatement& statement : kControlStatements) {
            if (!TakeKeyword(statement.keyword))
                continue;
            control.className = statement.className;
            if (statement.hasText) {
                control.text.text = Text();
                Comma();
            }
            control.id = ControlId();
            PlaceAndStyle(control, statement.style, extended, false, statement.kindMask);
            return control;
        }
        // No branch has taken a token at this point, so keyword is still the token that did not
        // fit.
        throw CompileError(keyword.where, keyword.kind == TokenKind::End
                                              ? "unexpected end of file, expected a control or END"
                                              : "expected a control or END, found '" + keyword.text + "'");
    }

    // Tries a quoted name, then the class keywords in either case, then a constant that holds a
    // text. A class keyword thus wins over a constant of the same name.
    std::u16string ClassName() {
        const Token& token = m_in.Peek();
        if (token.kind == TokenKind::String)
            return Text();
        if (token.kind == TokenKind::Identifier) {
            for (const char16_t* name : kClassKeywords)
                if (strcasecmp(token.text.c_str(), platform::Utf16ToUtf8(name).c_str()) == 0) {
                    m_in.Next();
                    return name;
                }
            if (std::optional<std::u16string> text = m_constants.Text(token.text)) {
                m_in.Next();
                return *text;
            }
        }
        Unexpected("a control class");
    }

    void Menu(UINT id, bool extended, const Location& where) {
        Claim(m_seenMenus, id, where, "menu");
        rc::Menu menu;
        menu.id = id;
        menu.extended = extended;
        Begin();
        menu.items = MenuItems(extended);
        m_script.menus.push_back(std::move(menu));
    }

    // Reads up to and including the END of its block, so the caller must have taken the BEGIN. A
    // POPUP calls it again for its own items, one level of recursion for each level of the menu.
    std::vector<MenuItem> MenuItems(bool extended) {
        std::vector<MenuItem> items;
        while (!TakeEnd()) {
            MenuItem item;
            if (TakeKeyword("MENUITEM")) {
                if (TakeKeyword("SEPARATOR")) {
                    // A separator takes neither text, id nor options.
                    item.type = MFT_SEPARATOR;
                } else {
                    item.text = Text();
                    if (extended) {
                        ExtendedItemFields(item, false);
                    } else {
                        Comma();
                        item.id = static_cast<UINT>(NumberIn(0, 0xFFFF, "the command id"));
                        MenuOptions(item);
                    }
                }
            } else if (TakeKeyword("POPUP")) {
                item.popup = true;
                item.text = Text();
                if (extended)
                    ExtendedItemFields(item, true);
                else
                    MenuOptions(item);
                // The popup's options or fields stand before its BEGIN, so they must be read
                // first.
                Begin();
                item.items = MenuItems(extended);
            } else {
                Unexpected("MENUITEM, POPUP or END");
            }
            items.push_back(std::move(item));
        }
        return items;
    }

    // MENU options, after commas or blanks.
    void MenuOptions(MenuItem& item) {
        while (true) {
            // Without a comma, the first token that is no option ends the list and is left for
            // MenuItems. After a comma an option must follow, so a trailing comma is an error.
            // "GRAYED CHECKED" and "GRAYED, CHECKED" give the same state.
            bool comma = m_in.TakePunct(",");
            if (TakeKeyword("CHECKED"))
                item.state |= MF_CHECKED;
            else if (TakeKeyword("GRAYED"))
                item.state |= MF_GRAYED;
            else if (TakeKeyword("INACTIVE"))
                item.state |= MF_DISABLED;
            else if (TakeKeyword("MENUBARBREAK"))
                item.type |= MF_MENUBARBREAK;
            else if (TakeKeyword("MENUBREAK"))
                item.type |= MF_MENUBREAK;
            else if (TakeKeyword("HELP"))
                item.type |= MF_HELP;
            else if (comma)
                Unexpected("a menu option");
            else
                return;
        }
    }

    // MENUEX fields: [, id [, type [, state [, help id]]]]; the help id only
    // for popups.
    void ExtendedItemFields(MenuItem& item, bool popup) {
        // The fields are positional: the first missing comma ends them, and the remaining ones
        // keep the defaults of a new MenuItem.
        if (!m_in.TakePunct(","))
            return;
        item.id = static_cast<UINT>(NumberIn(0, 0xFFFF, "the command id"));
        if (!m_in.TakePunct(","))
            return;
        // Replaces the whole type, so it takes flag values and not the option words of a plain
        // MENU.
        item.type = static_cast<UINT>(Flags());
        if (!m_in.TakePunct(","))
            return;
        item.state = static_cast<UINT>(Flags());
        if (popup && m_in.TakePunct(","))
            Number();
    }

    void Accelerators(UINT id, const Location& where) {
        Claim(m_seenAccelerators, id, where, "accelerator table");
        AcceleratorTable table;
        table.id = id;
        Begin();
        while (!TakeEnd()) {
            Location entryWhere = m_in.Peek().where;
            // Kept as text until the options are read, because a later VIRTKEY changes how the
            // text becomes a key.
            std::optional<std::u16string> keyText;
            std::int64_t keyValue = 0;
            if (m_in.Peek().kind == TokenKind::String)
                keyText = Text();
            else
                keyValue = NumberIn(0, 0xFFFF, "the key");
            Comma();
            Accelerator entry;
            entry.cmd = static_cast<WORD>(NumberIn(0, 0xFFFF, "the command id"));
            // ASCII sets no bit in the entry; it is remembered only to refuse it together with
            // VIRTKEY.
            bool ascii = false;
            while (m_in.TakePunct(",")) {
                if (TakeKeyword("VIRTKEY"))
                    entry.fVirt |= FVIRTKEY;
                else if (TakeKeyword("ASCII"))
                    ascii = true;
                else if (TakeKeyword("NOINVERT"))
                    entry.fVirt |= FNOINVERT;
                else if (TakeKeyword("ALT"))
                    entry.fVirt |= FALT;
                else if (TakeKeyword("SHIFT"))
                    entry.fVirt |= FSHIFT;
                else if (TakeKeyword("CONTROL"))
                    entry.fVirt |= FCONTROL;
                else
                    Unexpected("an accelerator option");
            }
            const bool virtualKey = entry.fVirt & FVIRTKEY;
            if (virtualKey && ascii)
                throw CompileError(entryWhere, "an accelerator cannot be both VIRTKEY and ASCII");
            // ALT is not in this test, so it may go with a character key.
            if (!virtualKey && (entry.fVirt & (FSHIFT | FCONTROL)))
                throw CompileError(entryWhere,
                                   "SHIFT and CONTROL need VIRTKEY (a character carries them itself)");
            entry.key = keyText ? KeyOfText(*keyText, virtualKey, entryWhere) : static_cast<WORD>(keyValue);
            table.entries.push_back(entry);
        }
        m_script.accelerators.push_back(std::move(table));
    }

    // "a" is the character a; "^A" is control-A; with VIRTKEY a letter names
    // its key, whichever its case.
    static WORD KeyOfText(const std::u16string& text, bool virtualKey, const Location& where) {
        // For "^A", 'A' is 65 and '@' is 64, so the key is 1; "^a" is raised to 'A' first and
        // gives the same. The range '@' to '_' maps to 0 to 31, so "^[" gives 27. With VIRTKEY
        // this form is skipped and fails the length test below.
        if (text.size() == 2 && text[0] == u'^' && !virtualKey) {
            char16_t letter = text[1];
            if (letter >= u'a' && letter <= u'z')
                letter -= u'a' - u'A';
            if (letter < u'@' || letter > u'_')
                throw CompileError(where, "'^' needs a letter");
            return static_cast<WORD>(letter - u'@');
        }
        // The length counts UTF-16 units, so a character that needs a surrogate pair is refused as
        // well.
        if (text.size() != 1)
            throw CompileError(where, "an accelerator key is one character or ^ and a letter");
        char16_t key = text[0];
        // "a" gives 65 with VIRTKEY but stays 97 without it. Characters other than a to z are not
        // changed.
        if (virtualKey && key >= u'a' && key <= u'z')
            key -= u'a' - u'A';
        return key;
    }

    void Picture(std::vector<Image>& images, const std::string& kind, UINT id, const Location& where) {
        // The kind selects the map of seen ids as well as the wording of errors, so it must match
        // the list passed in images.
        std::map<UINT, Location>& seen = kind == "icon" ? m_seenIcons : m_seenBitmaps;
        Claim(seen, id, where, kind);
        const Token& name = m_in.Peek();
        if (name.kind != TokenKind::String)
            Unexpected("the quoted name of a PNG file");
        std::string fileName = platform::Utf16ToUtf8(Text());
        std::filesystem::path file = m_findFile(fileName, name.where);
        // An empty path is the finder's sign that no such file was found.
        if (file.empty())
            throw CompileError(name.where, "cannot find '" + fileName + "'");
        std::ifstream in(file, std::ios::binary);
        // A file that cannot be opened yields no bytes and is then reported as not being a PNG
        // file.
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static const BYTE kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // A PNG starts with 8 signature bytes, then the IHDR chunk: its length at 8, its name at
        // 12, the width at 16 and the height at 20. The 24 bytes asked for here are what the reads
        // below need.
        if (bytes.size() < 24 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()) ||
            std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
            throw CompileError(name.where, "'" + fileName + "' is not a PNG file");
        // The bytes 0, 0, 1, 32 give 256 + 32 = 288.
        auto bigEndian = [&](size_t at) {
            return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) |
                                    bytes[at + 3]);
        };
        // Makes the picture one of the script's inputs, on which the generated output depends.
        m_script.inputs.push_back(file);
        // The braces are evaluated from left to right, so both sizes are read before the bytes are
        // moved away.
        images.push_back({id, bigEndian(16), bigEndian(20), std::move(bytes)});
    }

    void Toolbar(UINT id, const Location& where) {
        Claim(m_seenToolbars, id, where, "tool bar");
        rc::Toolbar toolbar;
        toolbar.id = id;
        // Kept for Finish, which may have to report the tool bar long after its statement was
        // read.
        toolbar.where = where;
        toolbar.buttonWidth = static_cast<int>(NumberIn(1, 0xFFFF, "the button width"));
        Comma();
        toolbar.buttonHeight = static_cast<int>(NumberIn(1, 0xFFFF, "the button height"));
        Begin();
        while (!TakeEnd()) {
            // Command ids start at 1 because 0 in the list stands for a separator.
            if (TakeKeyword("BUTTON"))
                toolbar.commands.push_back(static_cast<WORD>(NumberIn(1, 0xFFFF, "the command id")));
            else if (TakeKeyword("SEPARATOR"))
                toolbar.commands.push_back(0);
            else
                Unexpected("BUTTON, SEPARATOR or END");
        }
        m_script.toolbars.push_back(std::move(toolbar));
    }

    void VersionInfo(const Location& where) {
        // There is one version for the whole script. The id written before VERSIONINFO has been
        // checked by Run but is not kept.
        if (m_script.version)
            throw CompileError(where, "the script has a second VERSIONINFO");
        Version version;
        auto versionNumbers = [&](DWORD& ms, DWORD& ls) {
            // Numbers left out at the end stay 0. "1, 2" gives the parts 1, 2, 0, 0, so ms is
            // 0x00010002 and ls is 0: the earlier number of each pair goes into the high word.
            WORD parts[4] = {};
            for (int i = 0; i < 4; ++i) {
                if (i > 0 && !m_in.TakePunct(","))
                    break;
                parts[i] = static_cast<WORD>(NumberIn(0, 0xFFFF, "the version number"));
            }
            ms = MAKELONG(parts[1], parts[0]);
            ls = MAKELONG(parts[3], parts[2]);
        };
        while (!m_in.IsPunct("{") && !IsKeyword("BEGIN")) {
            if (TakeKeyword("FILEVERSION"))
                versionNumbers(version.fileVersionMS, version.fileVersionLS);
            else if (TakeKeyword("PRODUCTVERSION"))
                versionNumbers(version.productVersionMS, version.productVersionLS);
            else if (TakeKeyword("FILEFLAGSMASK"))
                version.fileFlagsMask = Flags();
            else if (TakeKeyword("FILEFLAGS"))
                version.fileFlags = Flags();
            else if (TakeKeyword("FILEOS"))
                version.fileOS = Flags();
            else if (TakeKeyword("FILETYPE"))
                version.fileType = Flags();
            else if (TakeKeyword("FILESUBTYPE"))
                version.fileSubtype = Flags();
            else
                Unexpected("a VERSIONINFO statement or BEGIN");
        }
        Begin();
        // At the top level only BLOCK is allowed; VALUE is accepted once inside one.
        version.blocks = VersionNodes(false);
        m_script.version = std::move(version);
    }

    // BLOCKs, and VALUEs inside a block.
    std::vector<VersionNode> VersionNodes(bool insideBlock) {
        // Like MenuItems, it takes the END of its own block and calls itself for each nested
        // BLOCK.
        std::vector<VersionNode> nodes;
        while (!TakeEnd()) {
            VersionNode node;
            if (TakeKeyword("BLOCK")) {
                node.key = Text();
                Begin();
                node.children = VersionNodes(true);
            } else if (insideBlock && TakeKeyword("VALUE")) {
                node.key = Text();
                VersionValue(node);
            } else {
                Unexpected(insideBlock ? "BLOCK, VALUE or END" : "BLOCK or END");
            }
            nodes.push_back(std::move(node));
        }
        return nodes;
    }

    // ", item, item ...": all texts (joined), or all numbers (16 bits each,
    // 32 bits when written with L).
    void VersionValue(VersionNode& node) {
        bool texts = false, numbers = false;
        while (m_in.TakePunct(",")) {
            const Token& first = m_in.Peek();
            if (first.kind == TokenKind::String) {
                texts = true;
                node.text += Text();
            } else {
                numbers = true;
                // Only the first token of the item is looked at, so the L must be on the first
                // number of an expression.
                bool wide =
                    first.kind == TokenKind::Number && (first.text.back() == 'L' || first.text.back() == 'l');
                std::int64_t value = wide ? NumberIn(0, 0xFFFFFFFF, "the value")
                                          : NumberIn(0, 0xFFFF, "the value (write it with L for 32 bits)");
                // The low byte goes first: 1200 is 0x04B0 and is stored as B0 04, while 1200L is
                // stored as B0 04 00 00.
                for (int byte = 0; byte < (wide ? 4 : 2); ++byte)
                    node.binary.push_back(static_cast<BYTE>((value >> (8 * byte)) & 0xFF));
            }
            // Tested after each item, so the error points at the first one that breaks the rule.
            if (texts && numbers)
                throw CompileError(first.where, "a VALUE holds texts or numbers, not both");
        }
        // A VALUE with no items at all counts as an empty text.
        node.isText = texts || !numbers;
    }

    void Finish() {
        // Claim has made the ids unique within each kind, so the order is fully determined and
        // does not depend on the order in the script.
        auto byId = [](const auto& a, const auto& b) { return a.id < b.id; };
        std::sort(m_script.strings.begin(), m_script.strings.end(), byId);
        std::sort(m_script.dialogs.begin(), m_script.dialogs.end(), byId);
        std::sort(m_script.menus.begin(), m_script.menus.end(), byId);
        std::sort(m_script.accelerators.begin(), m_script.accelerators.end(), byId);
        std::sort(m_script.icons.begin(), m_script.icons.end(), byId);
        std::sort(m_script.bitmaps.begin(), m_script.bitmaps.end(), byId);
        std::sort(m_script.toolbars.begin(), m_script.toolbars.end(), byId);
        for (const rc::Toolbar& toolbar : m_script.toolbars)
            if (!m_seenBitmaps.contains(toolbar.id))
                throw CompileError(toolbar.where, "tool bar " + std::to_string(toolbar.id) +
                                                      " has no bitmap of the same id");
    }

    TokenCursor m_in;
    const Constants& m_constants;
    const FileFinder& m_findFile;
    Script& m_script;
    // One map per kind, so a dialog and a menu may share an id, and a tool bar can share one with
    // its bitmap.
    std::map<UINT, Location> m_seenStrings, m_seenDialogs, m_seenMenus, m_seenAccelerators, m_seenIcons,
        m_seenBitmaps, m_seenToolbars;
};

} // namespace

// Tables are filled while the script is read, so when CompileError is thrown the Script may hold
// part of the resources, still unsorted.
void ParseScript(const std::vector<Token>& tokens, const Constants& constants, const FileFinder& findFile,
                 Script& script) {
    Parser(tokens, constants, findFile, script).Run();
}

} // namespace rc
