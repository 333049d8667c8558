/*
 * Moves typed values between memory and a CFile through one buffer, in one direction fixed at
 * construction. Numbers, counts and strings are split into little-endian bytes that go through
 * Write, or are put together from bytes fetched by ReadExactly, so the format doesn't depend on
 * the host's byte order. Both directions share the buffer indexes, which mean different things
 * when loading and storing. Closing or aborting detaches the file, after which reads and writes
 * throw.
 */
#include "platform/fs/archive.h"

#include <bit>
#include <cstring>
#include <string>

#include "platform/core/codepage.h"

void AfxThrowArchiveException(int cause, LPCTSTR fileName) { throw CArchiveException(cause, fileName); }

// The archive keeps the file pointer without owning it, so the file must outlive the archive or
// its Close. A buffer size of zero or less falls back to 4096.
CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_file(file), m_loading(mode & load), m_flushOnDelete(!(mode & bNoFlushOnDelete)),
      m_buffer(bufferSize > 0 ? static_cast<size_t>(bufferSize) : 4096) {}

CArchive::~CArchive() {
    if (!m_file)
        return;
    // An exception must not leave a destructor, so a failing last write is swallowed here.
    try {
        if (m_flushOnDelete)
            Close();
    } catch (const CException&) {
    }
    Abort();
}

void CArchive::Throw(int cause) const {
    AfxThrowArchiveException(cause, m_file ? m_file->GetFilePath() : CString());
}

void CArchive::CheckLoading() const {
    if (!m_file)
        Throw(CArchiveException::genericException);
    if (!m_loading)
        Throw(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const {
    if (!m_file)
        Throw(CArchiveException::genericException);
    if (m_loading)
        Throw(CArchiveException::readOnly);
}

// Serves the request from the read-ahead first, then refills or goes to the file. With 100 bytes
// unread in a 4096 byte buffer, a request for 1000 copies 100, refills and copies 900; one for
// 5000 copies 100 and reads 4900 directly.
UINT CArchive::Read(void* buffer, UINT count) {
    CheckLoading();
    auto* out = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        if (m_next == m_end) {
            if (count - done >= m_buffer.size())
                return done + m_file->Read(out + done, count - done); // large reads bypass the buffer
            m_next = 0;
            m_end = m_file->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
            if (m_end == 0)
                break;
        }
        size_t take = std::min<size_t>(count - done, m_end - m_next);
        std::memcpy(out + done, m_buffer.data() + m_next, take);
        m_next += take;
        done += static_cast<UINT>(take);
    }
    return done;
}

void CArchive::Write(const void* buffer, UINT count) {
    CheckStoring();
    const auto* in = static_cast<const BYTE*>(buffer);
    // What is held must reach the file before newer bytes do. With 4000 of 4096 bytes held, a
    // write of 200 flushes first and then starts the buffer anew; a write of 5000 flushes and goes
    // straight to the file.
    if (m_next + count > m_buffer.size()) {
        Flush();
        if (count >= m_buffer.size()) {
            m_file->Write(in, count);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_next, in, count);
    m_next += count;
}

void CArchive::Flush() {
    if (!m_file)
        return;
    if (m_loading) {
        // The file stands at the end of the read-ahead. If 10 of 4096 bytes were used, it is moved
        // back by 4086 to where the reader really is.
        if (m_end > m_next)
            m_file->Seek(-static_cast<LONGLONG>(m_end - m_next), CFile::current);
        m_next = m_end = 0;
        return;
    }
    // The buffer counts as empty before the write starts, so if the write throws, the destructor's
    // Close doesn't send the same bytes again.
    size_t held = m_next;
    m_next = 0;
    if (held)
        m_file->Write(m_buffer.data(), static_cast<UINT>(held));
}

// A loading archive skips the flush, so its file stays after the read-ahead. A second Close does
// nothing, as the file is already detached.
void CArchive::Close() {
    if (m_file && !m_loading)
        Flush();
    Abort();
}

void CArchive::Abort() {
    m_file = nullptr;
    m_next = m_end = 0;
}

ULONGLONG CArchive::Remaining() const {
    ULONGLONG length = m_file->GetLength(), position = m_file->GetPosition();
    // Bytes read ahead but not yet used count as remaining. With a 10000 byte file at position
    // 4096 and 96 bytes used, that is 5904 + 4000 = 9904. The comparison keeps the unsigned
    // difference from wrapping when the position lies past the end.
    return (position < length ? length - position : 0) + (m_end - m_next);
}

void CArchive::Require(ULONGLONG bytes, int cause) const {
    if (bytes > Remaining())
        Throw(cause);
}

void CArchive::ReadExactly(void* buffer, UINT count) {
    if (Read(buffer, count) != count)
        Throw(CArchiveException::endOfFile);
}

template <class T> T CArchive::ReadLittleEndian() {
    BYTE bytes[sizeof(T)];
    ReadExactly(bytes, sizeof(T));
    // Starts with the last, most significant byte: 34 12 becomes 0x12, then 0x1234. Floating-point
    // types take the resulting bits unchanged, not converted as a number.
    std::uint64_t value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = (value << 8) | bytes[i];
    if constexpr (sizeof(T) == 4 && std::is_floating_point_v<T>)
        return std::bit_cast<T>(static_cast<std::uint32_t>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<T>(value);
    else
        return static_cast<T>(value);
}

template <class T> void CArchive::WriteLittleEndian(T value) {
    // Widening a negative int fills the upper bits with ones, but only sizeof(T) low bytes are
    // written: -2 goes out as FE FF FF FF.
    std::uint64_t bits;
    if constexpr (sizeof(T) == 4 && std::is_floating_point_v<T>)
        bits = std::bit_cast<std::uint32_t>(value);
    else if constexpr (std::is_floating_point_v<T>)
        bits = std::bit_cast<std::uint64_t>(value);
    else
        bits = static_cast<std::uint64_t>(value);
    BYTE bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i, bits >>= 8)
        bytes[i] = static_cast<BYTE>(bits);
    Write(bytes, sizeof(T));
}

// The overload picked by the argument's type decides how many bytes are written, so changing a
// variable's type changes the file format.
CArchive& CArchive::operator<<(BYTE value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(WORD value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(DWORD value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(int value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(LONGLONG value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(ULONGLONG value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(float value) { return WriteLittleEndian(value), *this; }
CArchive& CArchive::operator<<(double value) { return WriteLittleEndian(value), *this; }

// The assignment happens before the comma, and a read that throws leaves the value untouched.
CArchive& CArchive::operator>>(BYTE& value) { return value = ReadLittleEndian<BYTE>(), *this; }
CArchive& CArchive::operator>>(WORD& value) { return value = ReadLittleEndian<WORD>(), *this; }
CArchive& CArchive::operator>>(DWORD& value) { return value = ReadLittleEndian<DWORD>(), *this; }
CArchive& CArchive::operator>>(int& value) { return value = ReadLittleEndian<int>(), *this; }
CArchive& CArchive::operator>>(LONGLONG& value) { return value = ReadLittleEndian<LONGLONG>(), *this; }
CArchive& CArchive::operator>>(ULONGLONG& value) { return value = ReadLittleEndian<ULONGLONG>(), *this; }
CArchive& CArchive::operator>>(float& value) { return value = ReadLittleEndian<float>(), *this; }
CArchive& CArchive::operator>>(double& value) { return value = ReadLittleEndian<double>(), *this; }

// Reads the short form, or the long one after 0xFFFF: FF FF 70 11 01 00 is 70000. Checking against
// the remaining bytes keeps a damaged count from making the caller reserve a huge array.
DWORD_PTR CArchive::ReadCount() {
    WORD count = ReadLittleEndian<WORD>();
    DWORD_PTR result = count != 0xFFFF ? count : ReadLittleEndian<DWORD>();
    // Every element takes at least one byte.
    Require(result, CArchiveException::badIndex);
    return result;
}

void CArchive::WriteCount(DWORD_PTR count) {
    // 0xFFFF itself needs the long form, because as a WORD it announces the DWORD.
    if (count < 0xFFFF) {
        WriteLittleEndian(static_cast<WORD>(count));
        return;
    }
    // Tested before anything is written, so a count that is too large leaves no half-written
    // prefix.
    if (count > 0xFFFFFFFFu)
        Throw(CArchiveException::badIndex);
    WriteLittleEndian(static_cast<WORD>(0xFFFF));
    WriteLittleEndian(static_cast<DWORD>(count));
}

// Writes the UTF-16 marker, the length and then the units: "abc" becomes FF FE FF 03 61 00 62 00
// 63 00, and a length of 300 is written as FF 2C 01 after the marker.
CArchive& CArchive::operator<<(const CString& value) {
    DWORD length = static_cast<DWORD>(value.GetLength());
    WriteLittleEndian(static_cast<BYTE>(0xFF));
    WriteLittleEndian(static_cast<WORD>(0xFFFE));
    if (length < 0xFF) {
        WriteLittleEndian(static_cast<BYTE>(length));
    } else {
        WriteLittleEndian(static_cast<BYTE>(0xFF));
        // A length of 0xFFFE must take the long form, or the reader would see it as a second
        // marker.
        if (length < 0xFFFE) {
            WriteLittleEndian(static_cast<WORD>(length));
        } else {
            WriteLittleEndian(static_cast<WORD>(0xFFFF));
            WriteLittleEndian(length);
        }
    }
    for (char16_t unit : value.view())
        WriteLittleEndian(static_cast<WORD>(unit));
    return *this;
}

DWORD CArchive::ReadStringLength(bool& utf16) {
    utf16 = false;
    // Goes round a second time only after the marker. For FF FE FF 03 the first pass sets utf16
    // and the second returns 3; without a marker the first pass returns the length of an 8-bit
    // string.
    for (;;) {
        BYTE b = ReadLittleEndian<BYTE>();
        if (b < 0xFF)
            return b;
        WORD w = ReadLittleEndian<WORD>();
        if (w == 0xFFFE) {
            if (utf16)
                Throw(CArchiveException::badIndex); // a second marker
            utf16 = true;
            continue;
        }
        return w < 0xFFFF ? w : ReadLittleEndian<DWORD>();
    }
}

CArchive& CArchive::operator>>(CString& value) {
    bool utf16 = false;
    DWORD length = ReadStringLength(utf16);
    // Computed in 64 bits: a length of 0x80000000 doubled would wrap to 0 in 32 bits and slip
    // through the check below.
    ULONGLONG size = static_cast<ULONGLONG>(length) * (utf16 ? 2 : 1);
    Require(size, CArchiveException::endOfFile);
    // ReadExactly takes a 32-bit count, so a larger size would be cut short there.
    if (size > 0xFFFFFFFFu)
        Throw(CArchiveException::badIndex);
    std::string bytes(size, '\0');
    ReadExactly(bytes.data(), static_cast<UINT>(bytes.size()));
    if (!utf16) {
        value = platform::FromAnsi(bytes);
        return *this;
    }
    std::u16string text(length, u'\0');
    // Low byte first. The casts to BYTE matter where char is signed: 0xE9 would otherwise widen to
    // a negative number and spoil the upper half of the unit.
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char16_t>(static_cast<BYTE>(bytes[2 * i]) |
                                        (static_cast<BYTE>(bytes[2 * i + 1]) << 8));
    value = CString(std::move(text));
    return *this;
}
