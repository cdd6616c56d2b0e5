#pragma once

#include <QListWidget>
#include <QPixmap>
#include <QRect>

// The owner-drawn list of the drop-down popups (suggestion lists, base-data pickers). Rows
// sit on a flat light background; the selected row is drawn on the selection picture in white,
// the row under the mouse on the hover picture, and, when asked, a small delete mark at the
// right end of the highlighted row. The row under the mouse follows enter, move and leave
// events; the mouse is never grabbed. Each row shows its text (the first column), cut short
// with "…" when it is longer than the row.
class CSelectListCtrl : public QListWidget {
    Q_OBJECT
public:
    explicit CSelectListCtrl(QWidget* parent = nullptr);
    ~CSelectListCtrl() override;

    void SetShowDelete(int flag);
    int GetShowDelete() const { return m_nShowDelete; }
    // The row under the mouse, or -1; the suggestion list also moves it by keyboard.
    int GetHotRow() const { return m_nHotRow; }
    void SetHotRow(int row);
    // Pixel height of every row (24 by default).
    void SetRowHeight(int height);
    int GetRowHeight() const { return m_nRowHeight; }
    // Where the delete mark of a row is drawn, in viewport coordinates (empty without one).
    QRect DeleteMarkRect(int row) const;

    // Draws one row as the list shows it.
    void DrawRow(QPainter& p, const QRect& r, int row, const QString& text) const;
    // Where a row drawn in r shows its text, and the text as it shows there: whole when it
    // fits, else cut short ending in "…". A row cut short shows its whole text as its tooltip
    // unless the row has a tooltip of its own.
    QRect TextRect(const QRect& r) const;
    QString FittedText(const QRect& r, const QString& text) const;
    // The text the row shows now; empty for a row out of range.
    QString ShownText(int row) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void LoadBitmaps();

    int m_nHotRow = -1;
    int m_nRowHeight = 24;
    QPixmap m_hBmpHot;
    QPixmap m_hBmpSelected;
    QPixmap m_deleteMark;
    int m_nShowDelete = 0;
};
