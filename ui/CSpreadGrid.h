#pragma once

#include <QCursor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QTableView>

#include "CSpreadGridCellType.h"
#include "CSpreadGridModel.h"

class QLabel;
class QLineEdit;
class QTimer;
class CSpreadGridDelegate;
class CSpreadGridHeader;

// The grid of every table in the program: a table view over its own model, addressed the way the
// pages address their grids.
//
// Coordinates: columns and rows count from 1; column 0 is the row-header column; row 0 is the
// column-header row (the first one when there are several); -1 as a column or a row means all
// columns or all rows; with several header rows they are rows -32767 (first) and -32766
// (second). Colours are Windows COLORREF values (0x00BBGGRR).
//
// Notifications, each after the event it reports and with the cell it concerns (the active cell
// at that moment):
//   Click             the user made a cell active with the mouse (a press on a cell)
//   DblClick          a double click on a cell
//   ActiveCellChanged the user moved the active cell (mouse or keyboard); not for SetActiveCell
//   ValueChanged      the user changed a cell's value (when the editor closes)
//   EditEnded         the cell editor closed, whoever closed it
//   RightClick        the right mouse button went down over a cell
//   KeyTyped          a key went up in the active cell (in the editor or not); key is a Qt::Key,
//                     0 for text committed by an input method
//   ButtonClicked     a button cell was pressed or a check-box cell toggled by the user; the
//                     active cell is that cell when the signal comes
//   TopLeftChanged    the grid scrolled; the first visible column and row
//   FocusLost         the keyboard focus left the grid and its cell editor for another widget
//                     (newFocus), or for no widget of this program (null); pages hide their
//                     pickers on it
// KeyDown comes before the grid acts on a key, also while the cell editor is open, so that a
// page can walk the cells its own way (Enter, Up, Down): set *handled to keep the grid's own
// handling away. Connect it directly (never queued).
class CSpreadGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kAll = -1;
    static constexpr int kHeaderRow1 = -32767;
    static constexpr int kHeaderRow2 = -32766;

    explicit CSpreadGrid(QWidget* parent = nullptr);
    ~CSpreadGrid() override;

    CSpreadGridModel* GridModel() const { return m_model; }

    // The active cell; (0, 0) when none.
    bool GetActiveCell(int* col, int* row) const;
    bool SetActiveCell(int col, int row);
    // A cell's rectangle in the grid's own coordinates (header rows included).
    bool GetCellRect(int col, int row, QRect* rect) const;

    bool SetCellText(int col, int row, const QString& text);
    // A cell as text: currency cells as shown (decimals, separators), check boxes "1" or "0",
    // the cell being edited with what the user has typed so far.
    QString GetCellData(int col, int row) const;
    bool GetFloat(int col, int row, double* value) const;
    bool SetFloat(int col, int row, double value);
    // Opens the editor on the active cell (an edit or currency cell) and selects characters
    // start..end of its text as an edit control does: (0, -1) all, (-1, 0) none with the caret
    // at the end.
    bool SetEditSel(int start, int end);
    bool AddCellSpan(int col, int row, int numCols, int numRows);
    // Empties the cells of the range and forgets their single-cell types, colours, fonts and
    // borders; settings of whole columns, rows or the grid stay.
    bool ClearRange(int col1, int row1, int col2, int row2);

    // Grid options by number. They are kept and read back; the grid's behaviour does not
    // depend on them.
    bool SetBool(int option, bool value);
    bool GetBool(int option) const;

    bool SetCellType(int col, int row, const CSpreadGridCellType& type);
    CSpreadGridCellType* SetTypeButton(CSpreadGridCellType* type, long style,
                                       const QString& caption, const QPixmap& picture = {},
                                       const QPixmap& pictureDown = {}, int buttonType = 0,
                                       int shadowSize = 2,
                                       const CSpreadGridCellType::ButtonColors* colors = nullptr);
    CSpreadGridCellType* SetTypeCurrencyEx(CSpreadGridCellType* type, long style, int decimals,
                                           double minValue, double maxValue, bool showSeparator,
                                           QChar decimalPoint = u'.',
                                           QChar thousandsSeparator = u',',
                                           const QString& currencySymbol = QString());
    CSpreadGridCellType* SetTypeEdit(CSpreadGridCellType* type, long style, int maxLength,
                                     int charSet, int charCase);
    CSpreadGridCellType* SetTypeStaticText(CSpreadGridCellType* type, int textStyle);
    CSpreadGridCellType* SetTypeCheckBox(CSpreadGridCellType* type, long style, const QString& text,
                                         const QPixmap& picture = {},
                                         const QPixmap& pictureDown = {});

    bool SetColHeaderRows(int count);
    int GetColHeaderRows() const;
    // Row-header columns: 0 hides the row header, 1 shows it.
    bool SetRowHeaderCols(int count);
    int GetRowHeaderCols() const { return m_rowHeaderCols; }

    bool SetColor(int col, int row, quint32 back, quint32 fore);
    bool GetColor(int col, int row, quint32* back, quint32* fore) const;
    bool SetColorRange(int col1, int row1, int col2, int row2, quint32 back, quint32 fore);
    // Borders of cells: kinds 1 left, 2 right, 4 top, 8 bottom (or-ed); style 0 the normal
    // grid line, 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot.
    bool SetBorder(int col, int row, int kinds, int style, quint32 color);
    bool SetFont(int col, int row, const QFont& font, bool deleteFont = false);
    QFont GetFont(int col, int row) const;
    // Cursor kinds: 1 over the cells, 8 over button and check-box cells.
    bool SetCursor(int kind, const QCursor& cursor);

    int GetMaxCols() const;
    bool SetMaxCols(int count);
    int GetMaxRows() const;
    bool SetMaxRows(int count);
    // Scrolls so that the cell shows: position 0 at the top left, 1 top centre, 2 top right,
    // 3 centre left, 4 centre, 5 centre right, 6 bottom left, 7 bottom centre, 8 bottom right,
    // anything else only as far as needed.
    bool ShowCell(int col, int row, int position);
    int GetFirstVisibleRow() const;
    int GetLastVisibleRow() const;

    bool SetRowHeightInPixels(int row, int pixels);
    bool GetRowHeightInPixels(int row, int* pixels) const;
    // A width set is the column's own; the last column with a width also takes whatever room
    // the columns leave in the view (the scroll bar's strip while no scroll bar shows), and
    // reads back as wide as it is shown. A grid whose vertical scroll bar is always off keeps
    // that room empty.
    bool SetColWidthInPixels(int col, int pixels);
    // The pixels the last shown column has beyond the width it was given, the strip of a
    // vertical scroll bar that does not show.
    int FillExtra() const { return m_fillExtra; }
    bool GetColWidthInPixels(int col, int* pixels) const;
    // Header colour, header text colour, the dark and the light edge of header cells.
    bool SetShadowColor(quint32 header, quint32 headerText, quint32 dark, quint32 light);
    // Options: 0 and 1 the user may drag the borders, 2 not (a closed column stays closed).
    bool SetColUserResize(int col, int option);
    bool SetRowUserResize(int row, int option);

    // 0: a cell's own background covers its grid lines; 1: grid lines over every background;
    // 2 and 3: only the horizontal or only the vertical lines are covered.
    bool SetBackColorStyle(int style);
    bool SetSelColor(quint32 back, quint32 fore);
    // Text tips show a cell's whole text when it does not fit: status 0 off, 1 under the cell,
    // 2 at the mouse, 3 and 4 the same only while the grid has the focus; delay in ms.
    bool SetTextTip(int status, int delay, const QFont* font, quint32 back, quint32 fore);
    // Accepted for the pages' sake; no effect of its own.
    bool SetCellsOption(int col, int row);
    // Colours of the area beyond the last column and row.
    bool SetAreaColors(quint32 back, quint32 fore);
    // 0 normal, 1 read only, 2 the active row is shown in the selection colours, 3 read only
    // with the active row shown that way.
    bool SetModeValue(int mode);
    // Track and button colours of the scroll bars.
    bool SetScrollBarColor(quint32 track, quint32 buttons);

    // The program's grid font: "宋体" (or the face given), as CUiFonts maps it.
    static QFont GridFont(int pixelSize = 12, int weight = 400,
                          const QString& face = QStringLiteral("宋体"));

signals:
    void Click(int col, int row);
    void DblClick(int col, int row);
    void ActiveCellChanged(int col, int row);
    void ValueChanged(int col, int row);
    void EditEnded(int col, int row);
    void RightClick(int col, int row, const QPoint& globalPos);
    void KeyTyped(int col, int row, int key);
    void KeyDown(int key, Qt::KeyboardModifiers modifiers, bool* handled);
    void ButtonClicked(int col, int row);
    void TopLeftChanged(int col, int row);
    // The last shown column took the room a vertical scroll bar leaves free, or gave it back
    // (FillExtra): headers of the page's own over the columns follow it.
    void ViewFilled();
    void FocusLost(QWidget* newFocus);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void showEvent(QShowEvent* event) override;

private:
    friend class CSpreadGridDelegate;

    // Editing
    bool StartEdit(int col, int row);
    void EndEdit(bool commit);
    bool IsEditing(int col, int row) const;
    void EditorCreated(QLineEdit* editor, int col, int row);
    bool EditorEvent(QLineEdit* editor, QEvent* event);
    QString EditorText(int col, int row, const QString& stored) const;

    // Active cell
    void MoveActive(int col, int row, bool byUser);
    void MoveByKey(int key);
    void SyncCurrentIndex();
    void UpdateCell(int col, int row);
    void UpdateRow(int row);
    bool CellAt(const QPoint& viewportPos, int* col, int* row) const;
    void PressCell(int col, int row);
    void ReleaseCell(int col, int row);

    // Look
    QColor CellBack(int col, int row) const;
    QColor CellFore(int col, int row) const;
    bool HasOwnBack(int col, int row) const;
    void ApplyScrollBarStyle();
    void ApplyAreaColors();
    void UpdateCursorAt(const QPoint& viewportPos);
    void ApplyColumnResize(int col);
    void NotifyTopLeft();
    void HideTip();
    void ShowTip();
    int RowResizeHandleAt(const QPoint& viewportPos) const;
    void FillViewWidth();

    CSpreadGridModel* m_model = nullptr;
    CSpreadGridHeader* m_header = nullptr;
    CSpreadGridDelegate* m_delegate = nullptr;

    int m_activeCol = 0;
    int m_activeRow = 0;
    bool m_syncing = false;
    bool m_destroying = false;

    QPointer<QLineEdit> m_editor;
    int m_editCol = 0;
    int m_editRow = 0;
    QString m_editStart;  // the editor's text when it opened

    int m_pressedCol = -1;
    int m_pressedRow = -1;
    int m_hoverCol = -1;
    int m_hoverRow = -1;
    int m_keyCol = -1;  // the cell a key went down in, for KeyTyped
    int m_keyRow = -1;
    int m_resizeRow = 0;  // row whose bottom border the user is dragging
    int m_resizeStartY = 0;
    int m_resizeStartHeight = 0;

    QHash<int, bool> m_bools;
    QHash<int, QCursor> m_cursors;
    QHash<int, int> m_colResize;  // per column; -1 for columns without their own
    QHash<int, int> m_rowResize;
    int m_defaultColResize = 0;
    int m_defaultRowResize = 0;
    int m_rowHeaderCols = 1;
    int m_rowHeaderWidth = 40;
    // The column that takes the room the others leave in the view, and the pixels it took.
    int m_fillCol = -1;
    int m_fillExtra = 0;
    bool m_filling = false;
    int m_mode = 0;
    int m_backColorStyle = 0;

    QColor m_headerBack{0xF0, 0xF0, 0xF0};
    QColor m_headerText{Qt::black};
    QColor m_headerDark{0xB2, 0xB2, 0xB2};
    QColor m_headerLight{Qt::white};
    QColor m_selBack{0xE1, 0xEB, 0xFF};
    QColor m_selFore{Qt::black};
    QColor m_areaBack{Qt::white};
    QColor m_areaFore{Qt::black};
    QColor m_gridLine{0xDA, 0xDE, 0xE4};
    QColor m_scrollTrack{0xF2, 0xF2, 0xF2};
    QColor m_scrollButtons{0xF2, 0xF2, 0xF2};

    int m_tipStatus = 0;
    int m_tipDelay = 500;
    QFont m_tipFont;
    QColor m_tipBack{0xFA, 0xFD, 0xFF};
    QColor m_tipFore{Qt::black};
    QLabel* m_tip = nullptr;
    QTimer* m_tipTimer = nullptr;
    int m_tipCol = -1;
    int m_tipRow = -1;
    QPoint m_tipMouse;

    int m_lastTopCol = -1;
    int m_lastTopRow = -1;
};
