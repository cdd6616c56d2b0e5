#pragma once

#include <QString>

// One node of the product-type tree as the user arranged it.
struct TREENODE {
    int m_iParentID = 0;  // ParentID of the node
    int m_iData = 0;      // the caller's own value; the library does not read it
    QString m_strTypeName;
};
