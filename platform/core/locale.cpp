/*
 * Answers locale queries from fixed English names and US-style formats, whatever locale is asked
 * for. GetLocaleInfo strips the override flag, has LocaleText find the text, then checks the
 * arguments and copies it out with a null. An empty text stands for an unknown kind, so no known
 * kind may have an empty text.
 */
#include "platform/core/locale.h"

#include <string_view>

namespace {

constexpr std::u16string_view kDayNames[7] = {u"Monday", u"Tuesday",  u"Wednesday", u"Thursday",
                                              u"Friday", u"Saturday", u"Sunday"};
constexpr std::u16string_view kMonthNames[12] = {u"January",   u"February", u"March",    u"April",
                                                 u"May",       u"June",     u"July",     u"August",
                                                 u"September", u"October",  u"November", u"December"};

// The text of a kind; empty for a kind not known.
std::u16string_view LocaleText(LCTYPE type) {
    // The subtraction needs the seven constants to be consecutive, in the order of the table.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7)
        return kDayNames[type - LOCALE_SDAYNAME1];
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7)
        return kDayNames[type - LOCALE_SABBREVDAYNAME1].substr(0, 3);
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12)
        return kMonthNames[type - LOCALE_SMONTHNAME1];
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12)
        return kMonthNames[type - LOCALE_SABBREVMONTHNAME1].substr(0, 3);
    switch (type) {
    case LOCALE_S1159:
        return u"AM";
    case LOCALE_S2359:
        return u"PM";
    case LOCALE_SSHORTDATE:
        return u"M/d/yyyy";
    case LOCALE_SLONGDATE:
        return u"dddd, MMMM dd, yyyy";
    case LOCALE_STIMEFORMAT:
        return u"h:mm:ss tt";
    default:
        return {};
    }
}

} // namespace

int GetLocaleInfo(LCID /*locale*/, LCTYPE type, LPTSTR buffer, int size) {
    std::u16string_view text = LocaleText(type & ~LOCALE_NOUSEROVERRIDE);
    // An unknown kind is reported ahead of a bad size or buffer when both apply.
    if (text.empty() || size < 0 || (size > 0 && !buffer)) {
        SetLastError(text.empty() ? ERROR_INVALID_FLAGS : ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int needed = static_cast<int>(text.size()) + 1;
    // A size of 0 asks for the length, null included, and the buffer may then be null: "AM" gives
    // 3.
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The copy adds no null of its own; the size check above has left room for one.
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return needed;
}
