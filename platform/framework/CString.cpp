#include "CString.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
// Shared by every empty CString, so it is never the sole holder's to change.
const std::shared_ptr<std::string>& emptyText()
{
    static const std::shared_ptr<std::string> empty = std::make_shared<std::string>();
    return empty;
}
}  // namespace

CString::CString() : text_(emptyText()) {}
CString::CString(const char* text) : text_(emptyText())
{
    if (text != nullptr && *text != '\0')
        assign(text);
}
CString::CString(const char* bytes, int count) : text_(emptyText())
{
    if (bytes != nullptr && count > 0)
        assign(std::string(bytes, static_cast<size_t>(count)));
}
CString::CString(const std::string& bytes) : text_(emptyText())
{
    if (!bytes.empty())
        assign(bytes);
}

void CString::assign(std::string bytes)
{
    text_ = bytes.empty() ? emptyText() : std::make_shared<std::string>(std::move(bytes));
}

int CString::GetLength() const { return static_cast<int>(text_->size()); }
bool CString::IsEmpty() const { return text_->empty(); }
CString::operator const char*() const { return text_->c_str(); }
const char* CString::GetString() const { return text_->c_str(); }
const std::string& CString::str() const { return *text_; }

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    if (start >= GetLength())
        return -1;
    size_t at = text_->find(ch, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char ch) const
{
    size_t at = text_->rfind(ch);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString CString::Mid(int start, int count) const
{
    const int length = GetLength();
    if (start < 0)
        start = 0;
    if (count < 0)
        count = 0;
    if (start > length)
        return CString();
    // Computed in 64 bits: start + count may pass INT_MAX.
    if (static_cast<long long>(start) + count > length)
        count = length - start;
    if (start == 0 && count == length)
        return *this;
    return CString(text_->data() + start, count);
}

CString CString::Mid(int start) const { return Mid(start, GetLength()); }
CString CString::Right(int count) const
{
    if (count < 0)
        count = 0;
    if (count > GetLength())
        count = GetLength();
    return Mid(GetLength() - count, count);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (needed <= 0) {
        va_end(args);
        assign(std::string());
        return;
    }
    std::vector<char> out(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    va_end(args);
    assign(std::string(out.data(), static_cast<size_t>(needed)));
}

CString& CString::operator=(const char* text)
{
    assign(text != nullptr ? std::string(text) : std::string());
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    if (other.IsEmpty())
        return *this;
    if (text_ != emptyText() && text_.use_count() == 1) {
        // No other CString holds the buffer; the fence orders our write after
        // the reads of a copy that another thread has just let go of.
        std::atomic_thread_fence(std::memory_order_acquire);
        text_->append(*other.text_);
    } else {
        std::string joined;
        joined.reserve(text_->size() + other.text_->size());
        joined.append(*text_).append(*other.text_);
        assign(std::move(joined));
    }
    return *this;
}
CString& CString::operator+=(const char* text) { return *this += CString(text); }
CString& CString::operator+=(char ch) { return *this += CString(&ch, 1); }

CString operator+(const CString& a, const CString& b)
{
    CString out(a);
    out += b;
    return out;
}
CString operator+(const CString& a, const char* b) { return a + CString(b); }
CString operator+(const char* a, const CString& b) { return CString(a) + b; }

bool operator==(const CString& a, const CString& b) { return *a.text_ == *b.text_; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator==(const CString& a, const char* b) { return *a.text_ == (b != nullptr ? b : ""); }
bool operator!=(const CString& a, const char* b) { return !(a == b); }
// std::char_traits<char> compares bytes as unsigned values.
bool operator<(const CString& a, const CString& b) { return *a.text_ < *b.text_; }
