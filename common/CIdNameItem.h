#pragma once

#include <QString>

// An {id, name} pair that carries a picked item (a product, customer or project) between the
// suggestion list, the date-range picker and their owners.
class CIdNameItem {
public:
    CIdNameItem() = default;
    CIdNameItem(int id, const QString& name) : m_nId(id), m_strName(name) {}
    virtual ~CIdNameItem();
    CIdNameItem(const CIdNameItem&) = default;
    CIdNameItem& operator=(const CIdNameItem&) = default;

    int m_nId = -1;
    QString m_strName;
};
