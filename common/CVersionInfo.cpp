/*
 * Parses a published version description into this object's fields by loading the text into a
 * CXmlDoc and checking it has exactly one root. Each value is then read by rewinding and walking
 * root, group and name. Any failure, including a missing new version, leaves every field empty.
 */
#include "CVersionInfo.h"

#include "CXmlDoc.h"

namespace {

// The text of root/<group>/<name>, each read from the document's start.
QString ReadValue(CXmlDoc& doc, const char* group, const char* name) {
    // After Rewind, FindNextElement first settles on the root and then seeks the group among its
    // children, so each read is independent of the one before.
    doc.Rewind();
    if (!doc.FindNextElement(group) || !doc.EnterElement() || !doc.FindNextElement(name))
        return QString();
    return doc.GetElementText();
}

}  // namespace

bool CVersionInfo::Parse(const QString& text) {
    *this = CVersionInfo();
    if (text.trimmed().isEmpty()) return false;
    CXmlDoc doc;
    doc.LoadFromString(text);
    if (!doc.CheckWellFormed()) return false;
    m_strOld = ReadValue(doc, "ver", "old").trimmed();
    m_strNew = ReadValue(doc, "ver", "new").trimmed();
    m_strFileName = ReadValue(doc, "ver", "filename").trimmed();
    m_strLink = ReadValue(doc, "ver", "link").trimmed();
    // The description keeps its blanks and line breaks; every other value is trimmed.
    m_strDescription = ReadValue(doc, "ver", "description");
    m_strSha256 = ReadValue(doc, "ver", "sha256").trimmed();
    m_strBuyUrl = ReadValue(doc, "msg", "buyurl").trimmed();
    // Values read so far are dropped too, so a false result never leaves a half-filled object.
    if (m_strNew.isEmpty()) {
        *this = CVersionInfo();
        return false;
    }
    return true;
}
