#pragma once

// Helpers shared by the XML document tests.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <ostream>

#include "CXmlDoc.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Every element of the level the cursor is in and below it, as "path=outer markup", walked
// with the seeks; the cursor is left at the end of the level.
inline void DumpLevel(CXmlDoc& doc, QStringList& out) {
    while (doc.SeekElement()) {
        const int cur = doc.GetCurrentPos();
        out << doc.BuildElementPath(cur) + u'=' + doc.GetOuterMarkup(cur);
        doc.EnterElement();
        DumpLevel(doc, out);
        doc.LeaveElement();
    }
}

inline QStringList DumpTree(const CXmlDoc& source) {
    CXmlDoc doc(source);
    doc.Rewind();
    QStringList out;
    DumpLevel(doc, out);
    return out;
}

// The element table of an edited document must be what a fresh parse of its text gives.
inline void ExpectSameAsReparse(const CXmlDoc& doc) {
    CXmlDoc fresh;
    fresh.LoadFromString(doc.GetDocument());
    EXPECT_TRUE(doc.VerifyRecords()) << doc.GetDocument().toStdString();
    EXPECT_EQ(DumpTree(doc), DumpTree(fresh)) << doc.GetDocument().toStdString();
}
