// CString: the framework's byte string. Text is held as bytes of the ANSI
// code page (GBK here) and never converted; lengths and positions count bytes.
//
// Copies share one buffer (reference counted), so passing a CString by
// value, as the transfer and record operations do, costs no copy of the
// text. A shared buffer is never changed; an append to a CString that holds
// its buffer alone extends it in place, with room to spare, so building a
// text by appends costs time linear in its length. A CString is safe to use
// from one thread at a time; two CStrings that share a buffer may be used
// from different threads.
#pragma once

#include <memory>
#include <string>

#include "win32_api.h"

class CString {
public:
    CString();
    CString(const char* text);  // NULL gives the empty text
    CString(const char* bytes, int count);
    CString(const std::string& bytes);

    int GetLength() const;
    bool IsEmpty() const;
    // The text as a zero-terminated string; valid while this CString lives
    // and is not changed.
    operator const char*() const;
    const char* GetString() const;
    const std::string& str() const;
    // The byte at `index`, which must lie inside the text.
    char operator[](int index) const { return (*text_)[static_cast<size_t>(index)]; }

    // Position of the first `ch` at `start` or later, -1 when there is none.
    // A negative start counts as 0; a start past the end finds nothing.
    int Find(char ch, int start = 0) const;
    // Position of the last `ch`, or -1. Bytes 0x00-0x7F are never the
    // trailing half of a GBK character, so a byte search is exact for them.
    int ReverseFind(char ch) const;

    // `count` bytes from `start`: a negative start counts as 0, a negative
    // count as 0, the count shrinks at the end, and a start past the end
    // gives the empty text.
    CString Mid(int start, int count) const;
    CString Mid(int start) const;
    CString Right(int count) const;

    // The string resource `id`; FALSE, leaving this text as it was, when
    // there is none.
    BOOL LoadString(UINT id);

    // printf-style formatting into this string.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    CString& operator=(const char* text);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);

    // Byte-wise comparison; a proper prefix is the lesser.
    friend bool operator==(const CString& a, const CString& b);
    friend bool operator!=(const CString& a, const CString& b);
    friend bool operator==(const CString& a, const char* b);
    friend bool operator!=(const CString& a, const char* b);
    friend bool operator<(const CString& a, const CString& b);

private:
    void assign(std::string bytes);
    std::shared_ptr<std::string> text_;
};
