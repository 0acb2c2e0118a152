#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace vyk {

// A printf-style text formatted into a buffer of Size bytes of its own: a longer text is cut at the
// buffer's end, whose last byte stays the terminator. For the printers that take a format and its
// arguments and hand one line on.
template <size_t Size>
class FormattedText {
public:
    static_assert(Size > 0, "room for the terminator");

    __attribute__((format(printf, 2, 0))) FormattedText(const char* format, va_list args)
    {
        // A format the library cannot apply leaves the text empty rather than undefined.
        if (std::vsnprintf(m_text, Size, format, args) < 0)
            m_text[0] = '\0';
    }
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    const char* CText() const { return m_text; }
    char* Text() { return m_text; }

private:
    char m_text[Size];
};

} // namespace vyk
