#pragma once

#include <QStyledItemDelegate>

class CSpreadGrid;
class CSpreadGridCellType;

// Paints the cells of a CSpreadGrid (texts, currency values, check boxes, buttons, the row
// header, grid lines, borders and the active cell) and makes its one-line cell editor. The grid
// itself decides when editing starts and ends; the editor's events go to the grid.
class CSpreadGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CSpreadGridDelegate(CSpreadGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void PaintRowHeader(QPainter* p, const QRect& r, int row) const;
    void PaintText(QPainter* p, const QRect& r, int col, int row) const;
    void PaintCheckBox(QPainter* p, const QRect& r, int col, int row) const;
    void PaintButton(QPainter* p, const QRect& r, int col, int row) const;
    void PaintButtonFace(QPainter* p, const QRect& r, const CSpreadGridCellType& type,
                         const QFont& font, bool pressed, bool hover) const;
    void PaintLines(QPainter* p, const QRect& r, int col, int row, bool ownBack) const;

    CSpreadGrid* m_grid;
};
