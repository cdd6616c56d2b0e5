#pragma once

#include <QListWidget>
#include <QPixmap>

// The list inside the skinned combo box's own drop-down: rows on the list background picture,
// the row under the mouse on the selection picture in dark text, the others in grey. Moving the
// mouse over a row selects it; a click chooses it.
class CInsideListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 20;

    explicit CInsideListBox(QWidget* parent = nullptr);
    ~CInsideListBox() override;

    void DrawRow(QPainter& p, const QRect& r, int row, const QString& text) const;

signals:
    // A left click on a row.
    void RowChosen(int row);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_selected;
};
