/*
 * Drop-down window of the skinned box: FillFrom copies the box's entry texts into an inner list
 * and sizes the window, resizeEvent keeps the list inside the painted frame, and the box is named
 * keyboard owner.
 */
#include "CQuorComboListBox.h"

#include <QComboBox>
#include <QPainter>

#include "CInsideListBox.h"

CQuorComboListBox::CQuorComboListBox(QComboBox* box)
    : CFocuslessPopup(box), m_pBox(box), m_pList(new CInsideListBox(this)) {
    SetKeyboardOwner(box);
}

CQuorComboListBox::~CQuorComboListBox() = default;

void CQuorComboListBox::FillFrom(int maxHeight) {
    m_pList->clear();
    // The box is held by a QPointer, so a destroyed box leaves the list empty.
    if (!m_pBox) return;
    for (int i = 0; i < m_pBox->count(); ++i) m_pList->addItem(m_pBox->itemText(i));
    int selected = m_pBox->findText(m_pBox->currentText(), Qt::MatchExactly);
    if (selected < 0 && m_pList->count() > 0) selected = 0;
    if (selected >= 0) {
        m_pList->setCurrentRow(selected);
        m_pList->scrollToItem(m_pList->item(selected));
    }
    // Three entries need 3 × kItemHeight + 4; the height is clamped between one row and maxHeight,
    // past which the list scrolls.
    const int rows = m_pList->count() * CInsideListBox::kItemHeight + 4;
    resize(width(), qMax(CInsideListBox::kItemHeight + 4, qMin(maxHeight, rows)));
}

void CQuorComboListBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(0xA4, 0xDE, 0xFF));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CQuorComboListBox::resizeEvent(QResizeEvent* event) {
    CFocuslessPopup::resizeEvent(event);
    m_pList->setGeometry(2, 2, width() - 3, height() - 4);
}
