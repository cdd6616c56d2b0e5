#pragma once

#include <QPointer>

#include "CFocuslessPopup.h"

class CInsideListBox;
class QComboBox;

// The skinned combo box's own drop-down window: a borderless popup with a light blue frame
// around the list of the box's entries. It never takes the keyboard focus; Enter and Esc do
// not close it (the box closes it on a choice, a click elsewhere or losing the focus).
class CQuorComboListBox : public CFocuslessPopup {
    Q_OBJECT
public:
    explicit CQuorComboListBox(QComboBox* box);
    ~CQuorComboListBox() override;

    // Refills the list from the box, selects the box's text (or else the first entry) and
    // shortens the window to its rows when they need less than the given height.
    void FillFrom(int maxHeight);
    CInsideListBox* GetList() const { return m_pList; }
    QComboBox* GetComboBox() const { return m_pBox; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QComboBox> m_pBox;
    CInsideListBox* m_pList;
};
