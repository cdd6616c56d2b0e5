#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <vector>

#include "CFocuslessPopup.h"
#include "CIdNameItem.h"
#include "CSkinDraw.h"

class CSelectListCtrl;
class QKeyEvent;

// The drop-down list that opens right under an edit (or any widget that shows a text) and
// offers names to pick. It never takes the keyboard focus: while it is open, Up and Down in
// the edit move through the rows (wrapping at both ends), Enter picks the current row, Esc
// closes the list; a click or a double click on a row picks it. A pick writes the name into
// the edit and emits ItemPicked. The owner creates it once, hands it the rows and shows it as
// often as needed; it hides only on a pick, on Esc, or when the owner hides it.
class CSuggestListDlg : public CFocuslessPopup {
    Q_OBJECT
public:
    // The row height and the highest the list grows before it scrolls.
    static constexpr int kRowHeight = 24;
    static constexpr int kMaxHeight = 160;
    static constexpr int kCornerRadius = 4;

    explicit CSuggestListDlg(QWidget* parent = nullptr);
    ~CSuggestListDlg() override;

    // Replaces the rows (copied) and sets the current row.
    void SetItems(const std::vector<CIdNameItem>& items, int current);
    const std::vector<CIdNameItem>& GetItems() const { return m_items; }
    // Fills the list and shows it under the edit (show 0: fills and places it hidden);
    // returns whether the list is visible.
    bool ShowUnder(QWidget* edit, int show = 1);
    // Moves the current row one down (down != 0) or up, wrapping; with pick != 0 picks it.
    void MoveSelection(int down, int pick);
    // Picks the current row's name; nothing when there is no current row.
    void PickCurrent();
    // Writes the name into the target and emits ItemPicked.
    void PickText(const QString& name);
    // The list's keys (Up, Down, Enter, Esc) as the target edit hands them on: true when used.
    bool HandleKey(int key);

    int GetCurrent() const { return m_nCurrent; }
    int GetItemCount() const { return m_nItemCount; }
    QWidget* GetTarget() const { return m_pTarget; }
    CSelectListCtrl* GetList() const { return m_pList; }
    // The popup as painted, frame and all (also what its shape is cut from).
    QImage RenderFrame(qreal ratio = 1.0) const;
    // The window's shape: the rectangle less the corners outside the frame's rounded outline.
    QRegion Shape() const;

signals:
    // A name was written into the target (the edit under which the list was shown).
    void ItemPicked(QWidget* target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadFramePieces();
    void FillList();
    void OnRowActivated(int row);
    void UpdateShape();

    int m_nCurrent = 0;
    CSelectListCtrl* m_pList;
    QPointer<QWidget> m_pTarget;
    // top-left, top-middle, top-right, bottom-left, bottom-middle, bottom-right, left, right
    QPixmap m_hFrame[CSkinDraw::FramePieces];
    int m_nItemCount = 0;
    std::vector<CIdNameItem> m_items;
};
