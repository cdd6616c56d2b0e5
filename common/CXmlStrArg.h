#pragma once

#include <QString>

#include <cstddef>

// A name or text handed to the XML document: a pointer to a NUL-terminated UTF-16 text, or
// null for "no name". Built from a literal (u"ver"), from a QString (which must outlive the
// call, as any argument does) or from UTF-8 bytes, of which it keeps its own copy.
class CXmlStrArg {
public:
    CXmlStrArg() = default;
    CXmlStrArg(std::nullptr_t) {}
    CXmlStrArg(const char16_t* text) : m_pText(text) {}
    CXmlStrArg(const QString& text) : m_pText(reinterpret_cast<const char16_t*>(text.utf16())) {}
    CXmlStrArg(const char* utf8) {
        if (utf8) {
            m_strOwn = QString::fromUtf8(utf8);
            m_pText = reinterpret_cast<const char16_t*>(m_strOwn.utf16());
        }
    }
    CXmlStrArg(const CXmlStrArg& other) { *this = other; }
    CXmlStrArg& operator=(const CXmlStrArg& other) {
        if (this == &other) return *this;
        m_strOwn = other.m_strOwn;
        m_pText = other.m_strOwn.isNull() ? other.m_pText
                                          : reinterpret_cast<const char16_t*>(m_strOwn.utf16());
        return *this;
    }

    const char16_t* Ptr() const { return m_pText; }
    bool IsNull() const { return m_pText == nullptr; }
    bool IsEmpty() const { return m_pText == nullptr || *m_pText == 0; }
    // The text as a QString (empty for null).
    QString ToString() const { return m_pText ? QString::fromUtf16(m_pText) : QString(); }

private:
    const char16_t* m_pText = nullptr;
    QString m_strOwn;
};
