#pragma once

#include <QString>

// The version description the maker publishes (version.xml): under the root, <ver> with <old>,
// <new>, <filename>, <link>, <description> and an optional <sha256> of the package, and <msg>
// with <buyurl>. The root's name and any attribute are ignored; a missing element reads empty.
class CVersionInfo {
public:
    // Reads the description; false (every field empty) when the text is not XML of that form
    // or names no new version.
    bool Parse(const QString& text);

    QString m_strOld;
    QString m_strNew;
    QString m_strFileName;
    QString m_strLink;
    QString m_strDescription;
    QString m_strSha256;
    QString m_strBuyUrl;
};
