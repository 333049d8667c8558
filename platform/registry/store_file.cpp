/*
 * Turns a registry tree into lines of text and back, and reads and replaces the file that holds
 * them. FormatStore writes a "[path]" line for each key, followed by its value lines; ParseStore
 * keeps a current key while it goes through the lines and gives it the values that follow. Names
 * and strings are escaped so that a record stays on one line, and a value's readable form is used
 * only if ParseData turns it back into the same type and bytes. Damaged lines are left out instead
 * of failing the load. The file is replaced by renaming a finished twin over it.
 */
#include "platform/registry/store_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/registry/registry.h"

namespace platform::registry {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Escapes what would break the line format: control characters (a line feed becomes "%0a"), the
// quote that ends a text ("%22") and the percent sign itself ("%25"). Unescape must be able to
// undo every form written here.
void AppendEscaped(std::string& out, std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c < 0x20 || c == 0x7F || c == u'%' || c == u'"') {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Both halves of a pair are converted together, since neither has a UTF-8 form of its
            // own.
            out += Utf16ToUtf8(text.substr(i, 2));
            ++i;
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            // A surrogate without its partner is kept as its four hex digits: 0xD800 becomes
            // "%ud800". As "u" is no hex digit, this cannot be taken for the two-digit form.
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(c >> shift) & 0xF];
        } else {
            out += Utf16ToUtf8(text.substr(i, 1));
        }
    }
}

// All of the digits must be used up: from_chars stops at the first foreign character, so "2g" is
// caught by comparing the end. A number too large for unsigned is refused as well.
std::optional<unsigned> ParseHex(std::string_view digits) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// For a%22b the loop flushes "a", reads the digits at 2 and 3 as 0x22, moves i and run to 4, and
// the last flush adds "b". An escape cut short or with bad digits makes the whole text null.
std::optional<std::u16string> Unescape(std::string_view text) {
    std::u16string out;
    size_t run = 0; // start of the plain bytes not yet decoded
    // Plain bytes are decoded a run at a time, so a UTF-8 character of several bytes is never
    // split.
    auto flush = [&](size_t end) { out += Utf8ToUtf16(text.substr(run, end - run)); };
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        flush(i);
        bool wide = i + 1 < text.size() && text[i + 1] == 'u';
        size_t digits = wide ? 4 : 2;
        size_t first = i + (wide ? 2 : 1);
        if (first + digits > text.size())
            return std::nullopt;
        auto unit = ParseHex(text.substr(first, digits));
        if (!unit)
            return std::nullopt;
        out += static_cast<char16_t>(*unit);
        i = run = first + digits;
    }
    flush(text.size());
    return out;
}

// A quoted text at the start of rest; rest moves past the closing quote.
std::optional<std::u16string> TakeQuoted(std::string_view& rest) {
    if (rest.empty() || rest.front() != '"')
        return std::nullopt;
    // The next quote is surely the closing one, because a quote inside the text is written as
    // "%22".
    size_t close = rest.find('"', 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    auto text = Unescape(rest.substr(1, close - 1));
    rest.remove_prefix(close + 1);
    return text;
}

// UTF-16 units in the device's byte order (little-endian).
std::vector<char16_t> UnitsOf(const std::vector<BYTE>& data) {
    // An odd last byte is dropped. DataForm then sees that the bytes do not come back and falls
    // back to hex.
    std::vector<char16_t> units(data.size() / 2);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    return units;
}

void AppendUnits(std::vector<BYTE>& data, std::u16string_view text) {
    for (char16_t c : text) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
}

void AppendQuoted(std::string& out, std::u16string_view text) {
    out += '"';
    AppendEscaped(out, text);
    out += '"';
}

// The form that can hold any type with any bytes; type 11 gives "hex(11):".
std::string RawTag(DWORD type) { return "hex(" + std::to_string(type) + "):"; }

std::string HexBytes(const std::vector<BYTE>& data) {
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += kHexDigits[data[i] >> 4];
        out += kHexDigits[data[i] & 0xF];
    }
    return out;
}

// The readable form of a value's data ("dword:0000002a", "sz:\"text\"", ...)
// before it is checked to read back to the same bytes.
std::string ReadableForm(const Value& value) {
    std::string out;
    if (value.type == REG_DWORD) {
        DWORD v = 0;
        // The lowest byte comes first: 2a 00 00 00 gives 0000002a. Fewer or more than four bytes
        // still give a number here, which DataForm then rejects.
        for (size_t i = 0; i < value.data.size() && i < 4; ++i)
            v |= static_cast<DWORD>(value.data[i]) << (8 * i);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", v);
        return std::string("dword:") + digits;
    }
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
        auto units = UnitsOf(value.data);
        out = value.type == REG_SZ ? "sz:" : "expand_sz:";
        std::u16string text(units.begin(), units.end());
        // Cuts at the first null, or takes everything if there is none. Data without a null, or
        // with more behind it, do not read back the same and end up as hex.
        AppendQuoted(out, text.substr(0, text.find(u'\0')));
        return out;
    }
    if (value.type == REG_MULTI_SZ) {
        auto units = UnitsOf(value.data);
        std::u16string all(units.begin(), units.end());
        out = "multi_sz:";
        size_t at = 0;
        // Each string ends at its null and an empty one ends the list: a, null, b, null, null
        // gives multi_sz:"a","b".
        for (bool first = true; at < all.size() && all[at] != 0; first = false) {
            size_t end = all.find(u'\0', at);
            if (end == std::u16string::npos)
                end = all.size();
            if (!first)
                out += ',';
            AppendQuoted(out, std::u16string_view(all).substr(at, end - at));
            at = end + 1;
        }
        return out;
    }
    return (value.type == REG_BINARY ? "binary:" : RawTag(value.type)) + HexBytes(value.data);
}

// Reads pairs of digits with single commas between them, such as "0a,ff". Nothing at all is a
// valid empty value, but a comma at the end is refused.
std::optional<std::vector<BYTE>> ParseHexBytes(std::string_view rest) {
    std::vector<BYTE> data;
    while (!rest.empty()) {
        auto byte = rest.size() >= 2 ? ParseHex(rest.substr(0, 2)) : std::nullopt;
        if (!byte)
            return std::nullopt;
        data.push_back(static_cast<BYTE>(*byte));
        rest.remove_prefix(2);
        if (!rest.empty()) {
            if (rest.front() != ',' || rest.size() == 1)
                return std::nullopt;
            rest.remove_prefix(1);
        }
    }
    return data;
}

// The type and bytes of a value's data form (the text after "=").
std::optional<Value> ParseData(std::string_view form) {
    // The first colon ends the tag; later ones belong to the data, as in a text that holds a path.
    size_t colon = form.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view tag = form.substr(0, colon);
    std::string_view rest = form.substr(colon + 1);
    Value value;
    if (tag == "dword") {
        // More than eight digits would not fit in four bytes. Fewer are accepted, so "2a" also
        // reads as 42.
        auto v = rest.size() <= 8 ? ParseHex(rest) : std::nullopt;
        if (!v)
            return std::nullopt;
        value.type = REG_DWORD;
        for (int i = 0; i < 4; ++i)
            value.data.push_back(static_cast<BYTE>(*v >> (8 * i)));
        return value;
    }
    if (tag == "sz" || tag == "expand_sz") {
        auto text = TakeQuoted(rest);
        if (!text || !rest.empty())
            return std::nullopt;
        value.type = tag == "sz" ? REG_SZ : REG_EXPAND_SZ;
        AppendUnits(value.data, *text);
        // The length is given because a view made from the literal alone would stop at the null
        // and be empty.
        AppendUnits(value.data, std::u16string_view(u"\0", 1));
        return value;
    }
    if (tag == "multi_sz") {
        value.type = REG_MULTI_SZ;
        while (!rest.empty()) {
            auto text = TakeQuoted(rest);
            if (!text || (!rest.empty() && rest.front() != ','))
                return std::nullopt;
            if (!rest.empty())
                rest.remove_prefix(1);
            AppendUnits(value.data, *text);
            AppendUnits(value.data, std::u16string_view(u"\0", 1));
        }
        // The null that ends the list. With no strings it is the only content, so an empty list
        // becomes two bytes.
        AppendUnits(value.data, std::u16string_view(u"\0", 1));
        return value;
    }
    if (tag == "binary") {
        value.type = REG_BINARY;
    } else if (tag.size() > 5 && tag.substr(0, 4) == "hex(" && tag.back() == ')') {
        // The type stands in decimal between "hex(" and ")". The size check above ensures at least
        // one character there, and the number has to reach right up to the bracket.
        DWORD number = 0;
        const char* last = tag.data() + tag.size() - 1;
        auto [end, ec] = std::from_chars(tag.data() + 4, last, number);
        if (ec != std::errc() || end != last)
            return std::nullopt;
        value.type = number;
    } else {
        return std::nullopt;
    }
    auto bytes = ParseHexBytes(rest);
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// Tries the readable form by reading it back, so no data are lost to it. A REG_DWORD of only 01 00
// would come back as four bytes and is therefore written as "hex(4):01,00".
std::string DataForm(const Value& value) {
    std::string form = ReadableForm(value);
    auto back = ParseData(form);
    if (back && back->type == value.type && back->data == value.data)
        return form;
    return RawTag(value.type) + HexBytes(value.data);
}

// The path is already escaped. A key's values must come before its children, because ParseStore
// gives value lines to the last key line above them. Keys without values get their line too, and
// so survive a reload.
void FormatKey(std::string& out, const Key& key, const std::string& path) {
    out += '[';
    out += path;
    out += "]\n";
    for (const Value& value : key.values) {
        if (value.name.empty())
            out += '@';
        else
            AppendQuoted(out, value.name);
        out += '=';
        out += DataForm(value);
        out += '\n';
    }
    for (const auto& [folded, child] : key.children) {
        std::string childPath = path + '\\';
        AppendEscaped(childPath, child->name);
        FormatKey(out, *child, childPath);
    }
}

// The key named by a "[...]" line, created with its parents; null when the
// line is damaged.
Key* OpenKeyLine(Tree& tree, std::string_view inner) {
    size_t slash = inner.find('\\');
    std::string_view hiveName = inner.substr(0, slash);
    Key* key = nullptr;
    // An unknown root name leaves the key null, and the line counts as damaged.
    for (int i = 0; i < kHiveCount; ++i)
        if (hiveName == kHiveNames[i])
            key = tree.hives[i].get();
    // Splits at the separators before unescaping. Parents need no line of their own, as
    // GetOrAddChild adds what is missing.
    while (key && slash != std::string_view::npos) {
        inner.remove_prefix(slash + 1);
        slash = inner.find('\\');
        auto name = Unescape(inner.substr(0, slash));
        if (!name || name->empty())
            return nullptr;
        key = key->GetOrAddChild(*name, nullptr).get();
    }
    return key;
}

void ParseValueLine(Key& key, std::string_view line) {
    std::u16string name;
    // Only the "@" is removed, so that both kinds of name leave the line at its "=". A value
    // really named "@" is written in quotes and stays distinct from the default value.
    if (line.substr(0, 2) == "@=") {
        line.remove_prefix(1);
    } else {
        auto quoted = TakeQuoted(line);
        if (!quoted)
            return;
        name = std::move(*quoted);
    }
    if (line.empty() || line.front() != '=')
        return;
    auto value = ParseData(line.substr(1));
    if (value)
        key.SetValue(name, value->type, std::move(value->data));
}

} // namespace

std::string FormatStore(const Tree& tree) {
    // The parser skips this line because it starts with "#".
    std::string out = "# Brisvane registry\n";
    for (int i = 0; i < kHiveCount; ++i)
        FormatKey(out, *tree.hives[i], kHiveNames[i]);
    return out;
}

Tree ParseStore(std::string_view text) {
    Tree tree;
    Key* key = nullptr;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack its line feed; the rest is then emptied, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts files saved with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        // A damaged key line sets the key to null, so the values below it are dropped up to the
        // next key line instead of landing in the key before.
        if (line.front() == '[')
            key = line.size() >= 2 && line.back() == ']' ? OpenKeyLine(tree, line.substr(1, line.size() - 2))
                                                         : nullptr;
        else if (key)
            ParseValueLine(*key, line);
    }
    return tree;
}

// The twin lies in the same folder, so the rename stays within one file system and replaces the
// file in one step.
std::filesystem::path TwinOf(const std::filesystem::path& file) {
    std::filesystem::path twin = file;
    twin += ".new";
    return twin;
}

std::optional<std::string> ReadStoreFile(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path twin = TwinOf(file);
    // A twin left over beside an existing file is from a write that never got to its rename, so
    // the file wins. Without the file, the twin takes its place.
    if (std::filesystem::exists(file, ec))
        std::filesystem::remove(twin, ec);
    else if (std::filesystem::exists(twin, ec))
        std::filesystem::rename(twin, file, ec);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the twin in full before it takes the file's name, so a failure up to then leaves the old
// file as it was. Without durable the new content may still be only in the system's cache on
// return.
bool WriteStoreFile(const std::filesystem::path& file, const std::string& text, bool durable) {
    std::filesystem::path twin = TwinOf(file);
    int fd = ::open(twin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        // One write may take only part of the text, so the loop goes on from what is done. An
        // interrupted call is repeated without moving on.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    // The content has to reach storage before the rename; otherwise a power loss could leave the
    // file's name on incomplete data.
    ok = ok && (!durable || ::fsync(fd) == 0);
    // The close stands first in the condition so that the descriptor is released even after an
    // earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(twin.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(twin.c_str());
        return false;
    }
    if (!durable)
        return true;
    // The rename itself reaches storage with the folder.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform::registry
