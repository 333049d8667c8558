// CDateTimeFormat: a date and time formatted by a picture ("dd.MM.yyyy",
// "h:mm:ss tt") with the locale's day, month and AM/PM names.
#pragma once

#include "platform/core/cstring.h"
#include "platform/core/oledatetime.h"
#include "platform/core/types.h"

class CDateTimeFormat {
public:
    CDateTimeFormat() = default;
    virtual ~CDateTimeFormat() = default;

    // Takes the value when it is valid; an invalid one leaves the held value.
    void SetDateTime(const COleDateTime& value);
    // Formats the held value into the output. Letters d M y w q g h H m s t
    // make tokens by their run length; text between apostrophes is taken as it
    // stands, and two apostrophes give one.
    void FormatPicture(LPCTSTR picture);
    LPCTSTR GetOutput() const { return m_sOutput; }

private:
    CString FormatToken(TCHAR letter, int length) const;

    COleDateTime m_dt;
    CString m_sOutput;
};
