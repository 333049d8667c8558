/*
 * Tests message formatting with numbered inserts, first through FormatInserts, then through
 * FormatMessage with its buffers and error codes, and last through AfxFormatStrings, which takes
 * string inserts alone. The three treat a missing insert differently: nullopt, a return of 0 with
 * an error code, and the marker left in the text.
 */
#include "platform/core/format_message.h"

#include <gtest/gtest.h>

#include "platform/core/localmem.h"

using platform::FormatArg;
using platform::FormatInserts;

namespace {

// Wraps a braced argument list in a span. The list's backing array lives until the caller's full
// expression ends, long enough for the formatted copy to be made.
std::optional<std::u16string> Inserts(std::u16string_view text, std::initializer_list<FormatArg> args) {
    return FormatInserts(text, std::span<const FormatArg>(args.begin(), args.size()));
}

} // namespace

TEST(FormatMessage, InsertsAndEscapes) {
    struct Row {
        std::u16string_view text;
        std::optional<std::u16string> want;
    };
    // Inserts are numbered from 1: "file", "peer", 12 and 1.5. A conversion of the wrong kind puts
    // the mismatch text in the result and goes on, while a missing argument or an unclosed '!'
    // fails the whole call. %0 ends the output at once.
    const Row rows[] = {
        {u"Got %1 from %2.", u"Got file from peer."},
        {u"%2 before %1", u"peer before file"},
        {u"%1 and %1!s! again", u"file and file again"},
        {u"%3!d! pieces, %4!.2f! MB", u"12 pieces, 1.50 MB"},
        {u"%3!04x!", u"000c"},
        {u"%1 keeps %s and %d", u"file keeps %s and %d"}, // printf conversions outside inserts stay
        {u"100%% %! %. %n%t%rend", u"100% ! . \r\n\t\rend"},
        {u"cut%0 here", u"cut"},
        {u"%3!s!", std::u16string(platform::kFormatMismatch)}, // an insert of the wrong kind
        {u"%1!n!", std::u16string(platform::kFormatMismatch)}, // never honoured
        {u"%5", std::nullopt},                                 // no such argument
        {u"%1!s", std::nullopt},                               // unterminated conversion
        {u"trailing %", u"trailing %"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Inserts(r.text, {u"file", u"peer", 12, 1.5}), r.want)
            << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(Inserts(u"%1!*d!|", {5, 42}), u"   42|"); // '*' takes the next insert
}

TEST(FormatMessage, FromStringIntoBuffers) {
    LPTSTR allocated = nullptr;
    // With the allocate flag the buffer parameter really carries the address of a pointer, hence
    // the cast. The caller owns the result and releases it with LocalFree.
    DWORD n =
        FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, u"Peer %1 on port %2!u!",
                      0, 0, reinterpret_cast<LPTSTR>(&allocated), 0, u"10.0.0.1", 6881u);
    ASSERT_NE(allocated, nullptr);
    // The returned count leaves out the terminating null.
    EXPECT_EQ(n, 26u);
    EXPECT_EQ(std::u16string_view(allocated), u"Peer 10.0.0.1 on port 6881");
    LocalFree(allocated);

    TCHAR small[8];
    // Seven characters and the null just fill the eight units; one character more has to fail.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, small, 8, u"1234567"), 7u);
    EXPECT_EQ(std::u16string_view(small), u"1234567");
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_STRING, u"%1", 0, 0, small, 8, u"12345678"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The second insert has no argument, and the call must notice this instead of reading past the
    // ones passed.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_STRING, u"%1 %2", 0, 0, small, 8, u"a"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Ignoring inserts copies the markers as they stand, so no arguments are needed.
    EXPECT_EQ(
        FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, u"%1 %2", 0, 0, small, 8),
        5u);
    EXPECT_EQ(std::u16string_view(small), u"%1 %2");
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 5, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(FormatMessage, ClassLibraryStrings) {
    CString out;
    LPCTSTR both[] = {u"1", u"10"};
    AfxFormatStrings(out, u"Please enter an integer between %1 and %2.", both, 2);
    EXPECT_EQ(out, u"Please enter an integer between 1 and 10.");
    // Gives "10" followed by "1", so "101". The marker beyond the two strings and the final '%'
    // stay as written.
    AfxFormatStrings(out, u"%2%1 %3 100%", both, 2);
    EXPECT_EQ(out, u"101 %3 100%");
    // A null string is inserted as empty text.
    LPCTSTR none[] = {nullptr};
    AfxFormatStrings(out, u"[%1]", none, 1);
    EXPECT_EQ(out, u"[]");
}
