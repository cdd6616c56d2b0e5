#pragma once

#include <QMetaType>
#include <QString>

// One entry of the icon combo box: the index of its icon in the box's icon list (-1: none)
// and its text.
class CIconComboItem {
public:
    CIconComboItem() = default;
    CIconComboItem(int icon, const QString& text) : m_nIcon(icon), m_strText(text) {}

    int m_nIcon = -1;
    QString m_strText;
};

Q_DECLARE_METATYPE(CIconComboItem)
