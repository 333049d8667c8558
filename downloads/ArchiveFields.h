// Fields of the state files, each read or written by one call in the
// archive's own direction, so that a layer's save and load are one sequence.
#pragma once

#include "platform/fs/archive.h"

// A number or a text through the archive's own encoding.
template <class T> void SerializeField(CArchive& ar, T& value) {
    if (ar.IsStoring())
        ar << value;
    else
        ar >> value;
}

// A flag as a DWORD; any non-zero value reads as set.
inline void SerializeFlag(CArchive& ar, BOOL& flag) {
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(flag);
    } else {
        DWORD value = 0;
        ar >> value;
        flag = value != 0;
    }
}

// Bytes as they are; a short file is an archive error.
inline void SerializeRaw(CArchive& ar, void* data, UINT length) {
    if (ar.IsStoring())
        ar.Write(data, length);
    else if (ar.Read(data, length) != length)
        AfxThrowArchiveException(CArchiveException::endOfFile);
}
