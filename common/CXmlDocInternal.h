#pragma once

// Shared between the source files of CXmlDoc; not part of its interface.

#include <QString>

#include <cstdint>

// Where an attribute search through a tag ended.
struct CXmlAttribSearch {
    bool bFound = false;
    int nNameStart = 0;
    int nNameLen = 0;
    bool bHasValue = false;  // the name was followed by "="
    int nValueStart = 0;     // the value item, with its quotes when it had them
    int nValueLen = 0;
    bool bQuoted = false;
    int nStop = 0;  // where an attribute would be added: before the white space and the close
};

// One insertion of new markup.
struct CXmlInsertRequest {
    int nOffset = 0;      // where the new markup begins (out)
    int nNodeOffset = 0;  // the non-element node it is placed against, when nNodeLength != 0
    int nNodeLength = 0;
    uint32_t nFlags = 0;
    QString strText;    // the new markup
    int nReplaced = 0;  // characters of the old text replaced (out)
    int nDelta = 0;     // change of the text length (out)
};

// Searches the items of the tag [nTagStart, nTagEnd) of a text for an attribute by name (or,
// with a null name, the nIndex-th attribute name); never reads at or past nTagEnd.
bool FindAttribIn(const char16_t* pText, int nTagStart, int nTagEnd, bool bPI,
                  const char16_t* pName, int nIndex, bool bIgnoreCase, CXmlAttribSearch& found);
