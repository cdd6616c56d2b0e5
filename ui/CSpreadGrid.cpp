#include "CSpreadGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include "CSpreadGridDelegate.h"
#include "CSpreadGridHeader.h"

namespace {

constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 23;
constexpr int kScrollBarSize = 16;  // the width the column fractions leave for the scroll bar
constexpr int kRowGrip = 3;         // pixels around a row border where dragging resizes

bool IsNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
    }
}

}  // namespace

CSpreadGrid::CSpreadGrid(QWidget* parent) : QTableView(parent) {
    qRegisterMetaType<bool*>("bool*");
    m_model = new CSpreadGridModel(this);
    setModel(m_model);
    m_header = new CSpreadGridHeader(m_model, this);
    setHorizontalHeader(m_header);
    m_delegate = new CSpreadGridDelegate(this);
    setItemDelegate(m_delegate);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(0);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    const QFont font = GridFont();
    setFont(font);
    m_header->setFont(font);
    m_tipFont = font;
    m_header->resizeSection(0, m_rowHeaderWidth);

    connect(m_model, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int c = first; c <= last; ++c) {
                    if (c > 0) m_header->resizeSection(c, kDefaultColWidth);
                    ApplyColumnResize(c);
                }
            });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { NotifyTopLeft(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { NotifyTopLeft(); });

    m_tipTimer = new QTimer(this);
    m_tipTimer->setSingleShot(true);
    connect(m_tipTimer, &QTimer::timeout, this, [this] { ShowTip(); });

    auto* corner = new QWidget(this);
    corner->setObjectName(QStringLiteral("tqbGridCorner"));
    setCornerWidget(corner);
    ApplyScrollBarStyle();
    ApplyAreaColors();
    m_header->HeightsChanged();
}

CSpreadGrid::~CSpreadGrid() {
    // An editor open now goes with the grid, without reporting an edit to anyone.
    m_destroying = true;
    if (m_editor) m_editor->removeEventFilter(m_delegate);
    m_editor = nullptr;
    if (m_tipTimer) m_tipTimer->stop();
}

QFont CSpreadGrid::GridFont(int pixelSize, int weight, const QString& face) {
    QStringList families{face};
    for (const char* f :
         {"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback"}) {
        const QString name = QString::fromUtf8(f);
        if (!families.contains(name)) families.append(name);
    }
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(qMax(1, pixelSize));
    font.setWeight(QFont::Weight(weight <= 0 ? 400 : qBound(1, weight, 1000)));
    return font;
}

// ---------------------------------------------------------------------------------------------
// Active cell

bool CSpreadGrid::GetActiveCell(int* col, int* row) const {
    if (col) *col = m_activeCol;
    if (row) *row = m_activeRow;
    return true;
}

bool CSpreadGrid::SetActiveCell(int col, int row) {
    if (col < 0 || row < 0 || col > m_model->MaxCols() || row > m_model->MaxRows()) return false;
    MoveActive(col, row, false);
    return true;
}

void CSpreadGrid::MoveActive(int col, int row, bool byUser) {
    // The editor closes while its cell is still the active one, so that the notifications of
    // the edit concern that cell.
    if (m_editor && !IsEditing(col, row)) EndEdit(true);
    const int oldCol = m_activeCol;
    const int oldRow = m_activeRow;
    const bool changed = col != oldCol || row != oldRow;
    m_activeCol = col;
    m_activeRow = row;
    SyncCurrentIndex();
    if (changed) {
        if (m_mode == 2 || m_mode == 3) {
            UpdateRow(oldRow);
            UpdateRow(row);
        } else {
            UpdateCell(oldCol, oldRow);
            UpdateCell(col, row);
        }
    }
    // A grid not laid out yet has no height to scroll in; it starts at the top.
    const bool canScroll = isVisible() && viewport()->height() > 0;
    if (canScroll && row >= 1 && row <= m_model->MaxRows()) {
        if (col >= 1) {
            scrollTo(m_model->index(row - 1, col), QAbstractItemView::EnsureVisible);
        } else {
            const int left = qMax(0, columnAt(0));
            scrollTo(m_model->index(row - 1, left), QAbstractItemView::EnsureVisible);
        }
    }
    if (byUser && changed) emit ActiveCellChanged(col, row);
}

void CSpreadGrid::SyncCurrentIndex() {
    if (!selectionModel()) return;
    m_syncing = true;
    const QModelIndex idx = m_model->IsDataCell(m_activeCol, m_activeRow)
                                ? m_model->index(m_activeRow - 1, m_activeCol)
                                : QModelIndex();
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void CSpreadGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!m_syncing && m_editor) EndEdit(true);
    QTableView::currentChanged(current, previous);
}

void CSpreadGrid::UpdateCell(int col, int row) {
    if (!m_model->IsDataCell(col, row)) return;
    viewport()->update(visualRect(m_model->index(row - 1, col)));
}

void CSpreadGrid::UpdateRow(int row) {
    if (row < 1 || row > m_model->MaxRows()) return;
    const int y = rowViewportPosition(row - 1);
    viewport()->update(QRect(0, y, viewport()->width(), rowHeight(row - 1)));
}

bool CSpreadGrid::CellAt(const QPoint& pos, int* col, int* row) const {
    const QModelIndex idx = indexAt(pos);
    if (!idx.isValid()) return false;
    *col = idx.column();
    *row = idx.row() + 1;
    return true;
}

void CSpreadGrid::MoveByKey(int key) {
    const int maxCols = m_model->MaxCols();
    const int maxRows = m_model->MaxRows();
    if (maxCols < 1 || maxRows < 1) return;
    auto visibleCol = [this](int c) { return !isColumnHidden(c) && columnWidth(c) > 0; };
    auto visibleRow = [this](int r) { return !isRowHidden(r - 1) && rowHeight(r - 1) > 0; };
    auto firstCol = [&]() {
        for (int c = 1; c <= maxCols; ++c)
            if (visibleCol(c)) return c;
        return 1;
    };
    auto lastCol = [&]() {
        for (int c = maxCols; c >= 1; --c)
            if (visibleCol(c)) return c;
        return maxCols;
    };
    int col = m_activeCol;
    int row = m_activeRow;
    if (row < 1) {
        // Nothing active yet: the first key lands on the first cell.
        MoveActive(col >= 1 ? col : firstCol(), 1, true);
        return;
    }
    const int page = qMax(1, GetLastVisibleRow() - GetFirstVisibleRow());
    switch (key) {
        case Qt::Key_Up:
            for (int r = row - 1; r >= 1; --r)
                if (visibleRow(r)) {
                    row = r;
                    break;
                }
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            for (int r = row + 1; r <= maxRows; ++r)
                if (visibleRow(r)) {
                    row = r;
                    break;
                }
            break;
        case Qt::Key_Left:
            for (int c = col - 1; c >= 1; --c)
                if (visibleCol(c)) {
                    col = c;
                    break;
                }
            if (col < 1) col = firstCol();
            break;
        case Qt::Key_Right:
            if (col < 1) {
                col = firstCol();
                break;
            }
            for (int c = col + 1; c <= maxCols; ++c)
                if (visibleCol(c)) {
                    col = c;
                    break;
                }
            break;
        case Qt::Key_Home:
            col = firstCol();
            break;
        case Qt::Key_End:
            col = lastCol();
            break;
        case Qt::Key_PageUp:
            row = qMax(1, row - page);
            break;
        case Qt::Key_PageDown:
            row = qMin(maxRows, row + page);
            break;
        default:
            return;
    }
    MoveActive(col, row, true);
}

// ---------------------------------------------------------------------------------------------
// Editing

bool CSpreadGrid::IsEditing(int col, int row) const {
    return m_editor && m_editCol == col && m_editRow == row;
}

bool CSpreadGrid::StartEdit(int col, int row) {
    if (!m_model->IsEditable(col, row)) return false;
    if (IsEditing(col, row)) return true;
    if (m_editor) EndEdit(true);
    if (col != m_activeCol || row != m_activeRow) MoveActive(col, row, false);
    const QModelIndex idx = m_model->index(row - 1, col);
    SyncCurrentIndex();
    if (isVisible()) scrollTo(idx, QAbstractItemView::EnsureVisible);
    m_editCol = col;
    m_editRow = row;
    if (!edit(idx, QAbstractItemView::AllEditTriggers, nullptr)) return false;
    return !m_editor.isNull();
}

void CSpreadGrid::EditorCreated(QLineEdit* editor, int col, int row) {
    m_editor = editor;
    m_editCol = col;
    m_editRow = row;
    m_editStart = EditorText(col, row, m_model->Text(col, row));
    HideTip();
}

QString CSpreadGrid::EditorText(int col, int row, const QString& stored) const {
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    if (type.kind != CSpreadGridCellType::Currency) return stored;
    double v = 0;
    if (!CSpreadGridCellType::ParseNumber(stored, &v)) return stored;
    QString t = QString::number(v, 'f', qBound(0, type.decimals, 15));
    if (!type.decimalPoint.isNull() && type.decimalPoint != u'.')
        t.replace(u'.', type.decimalPoint);
    return t;
}

void CSpreadGrid::EndEdit(bool commit) {
    if (!m_editor) return;
    QLineEdit* editor = m_editor;
    const int col = m_editCol;
    const int row = m_editRow;
    const QString typed = editor->text();
    m_editor = nullptr;  // handlers of the notifications below may edit again
    closeEditor(editor, QAbstractItemDelegate::NoHint);

    bool changed = false;
    if (commit && typed != m_editStart) {
        const CSpreadGridCellType& type = m_model->TypeAt(col, row);
        QString value = typed;
        bool ok = true;
        if (type.kind == CSpreadGridCellType::Currency) value = type.NormaliseCurrency(typed, &ok);
        // A number left unfinished ("-", ".") keeps the cell's old value.
        if (ok && value != m_model->Text(col, row)) {
            m_model->SetText(col, row, value);
            changed = true;
        }
    }
    UpdateCell(col, row);
    if (changed) emit ValueChanged(col, row);
    emit EditEnded(col, row);
}

bool CSpreadGrid::EditorEvent(QLineEdit* editor, QEvent* event) {
    if (m_destroying || editor != m_editor) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            HideTip();
            m_keyCol = m_editCol;
            m_keyRow = m_editRow;
            bool handled = false;
            emit KeyDown(k->key(), k->modifiers(), &handled);
            if (handled) return true;
            switch (k->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                    if (m_editor) EndEdit(true);
                    MoveByKey(k->key());
                    return true;
                case Qt::Key_Tab:
                case Qt::Key_Backtab: {
                    if (m_editor) EndEdit(true);
                    const bool next =
                        k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
                    focusNextPrevChild(next);
                    return true;
                }
                case Qt::Key_Escape:
                    if (m_editor) EndEdit(false);
                    return true;
                default:
                    return false;
            }
        }
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(event);
            if (!k->isAutoRepeat() && m_keyCol == m_editCol && m_keyRow == m_editRow) {
                m_keyCol = m_keyRow = -1;
                emit KeyTyped(m_editCol, m_editRow, k->key());
            }
            return false;
        }
        case QEvent::InputMethod: {
            auto* im = static_cast<QInputMethodEvent*>(event);
            if (im->commitString().isEmpty()) return false;
            const int col = m_editCol;
            const int row = m_editRow;
            // Let the editor take the text first, so the notification sees it in the cell.
            editor->removeEventFilter(m_delegate);
            QCoreApplication::sendEvent(editor, event);
            if (m_editor == editor) editor->installEventFilter(m_delegate);
            emit KeyTyped(col, row, 0);
            return true;
        }
        case QEvent::FocusOut: {
            auto* f = static_cast<QFocusEvent*>(event);
            if (f->reason() == Qt::PopupFocusReason) return false;
            const QWidget* now = QApplication::focusWidget();
            if (now && (now == editor || editor->isAncestorOf(now))) return false;
            EndEdit(true);
            return false;
        }
        default:
            return false;
    }
}

bool CSpreadGrid::SetEditSel(int start, int end) {
    if (!m_model->IsEditable(m_activeCol, m_activeRow)) return false;
    if (!StartEdit(m_activeCol, m_activeRow)) return false;
    QLineEdit* e = m_editor;
    const int len = int(e->text().size());
    if (start < 0) {
        e->deselect();
        e->setCursorPosition(len);
        return true;
    }
    start = qMin(start, len);
    const int stop = end < 0 ? len : qBound(start, end, len);
    e->setSelection(start, stop - start);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Texts

bool CSpreadGrid::SetCellText(int col, int row, const QString& text) {
    const int maxCols = m_model->MaxCols();
    const int maxRows = m_model->MaxRows();
    if (col < -1 || col > maxCols) return false;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        if (col == -1) {
            for (int c = 0; c <= maxCols; ++c) m_model->SetHeaderText(c, header, text);
            return true;
        }
        return m_model->SetHeaderText(col, header, text);
    }
    if (row < -1 || row == 0 || row > maxRows) return false;
    const int c1 = col == -1 ? 1 : col, c2 = col == -1 ? maxCols : col;
    const int r1 = row == -1 ? 1 : row, r2 = row == -1 ? maxRows : row;
    for (int r = r1; r <= r2; ++r) {
        for (int c = c1; c <= c2; ++c) {
            m_model->SetText(c, r, text);
            if (IsEditing(c, r)) {
                m_editStart = EditorText(c, r, text);
                if (m_editor->text() != m_editStart) m_editor->setText(m_editStart);
            }
        }
    }
    return true;
}

QString CSpreadGrid::GetCellData(int col, int row) const {
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) return m_model->HeaderText(col, header);
    if (!m_model->IsDataCell(col, row)) return QString();
    if (IsEditing(col, row)) return m_editor->text();
    const QString text = m_model->Text(col, row);
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    if (col >= 1 && type.kind == CSpreadGridCellType::Currency) return type.FormatCurrency(text);
    return text;
}

bool CSpreadGrid::GetFloat(int col, int row, double* value) const {
    if (!m_model->IsDataCell(col, row)) return false;
    QString text = IsEditing(col, row) ? m_editor->text() : m_model->Text(col, row);
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    if (type.kind == CSpreadGridCellType::Currency && !type.decimalPoint.isNull() &&
        type.decimalPoint != u'.')
        text.replace(type.decimalPoint, u'.');
    double v = 0;
    const bool ok = CSpreadGridCellType::ParseNumber(text, &v);
    if (value) *value = ok ? v : 0.0;
    return ok;
}

bool CSpreadGrid::SetFloat(int col, int row, double value) {
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    const QString text = type.kind == CSpreadGridCellType::Currency
                             ? QString::number(value, 'f', qBound(0, type.decimals, 15))
                             : QString::number(value, 'g', 15);
    return SetCellText(col, row, text);
}

bool CSpreadGrid::ClearRange(int col1, int row1, int col2, int row2) {
    const int maxCols = m_model->MaxCols();
    if (col1 == -1 || col2 == -1) col1 = 1, col2 = maxCols;
    // Parts of a header row.
    const int h1 = m_model->HeaderIndex(row1);
    const int h2 = m_model->HeaderIndex(row2);
    if (h1 >= 0 || h2 >= 0) {
        const int a = qMax(0, qMin(h1, h2) >= 0 ? qMin(h1, h2) : qMax(h1, h2));
        const int b = qMax(h1, h2);
        for (int h = a; h <= b; ++h)
            for (int c = qMax(0, col1); c <= qMin(col2, maxCols); ++c)
                m_model->SetHeaderText(c, h, QString());
        return true;
    }
    if (row1 == -1 || row2 == -1) row1 = 1, row2 = m_model->MaxRows();
    if (m_editor && m_editCol >= col1 && m_editCol <= col2 && m_editRow >= row1 &&
        m_editRow <= row2)
        EndEdit(false);
    m_model->ClearRange(col1, row1, col2, row2);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cell types

bool CSpreadGrid::SetCellType(int col, int row, const CSpreadGridCellType& type) {
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row == 0 || row > m_model->MaxRows())
        return false;
    if (m_editor && (col == -1 || col == m_editCol) && (row == -1 || row == m_editRow))
        EndEdit(true);
    m_model->Types().Set(col, row, type);
    m_model->NotifyChanged(col, row, col, row);
    viewport()->update();
    return true;
}

CSpreadGridCellType* CSpreadGrid::SetTypeButton(CSpreadGridCellType* type, long style,
                                                const QString& caption, const QPixmap& picture,
                                                const QPixmap& pictureDown, int buttonType,
                                                int shadowSize,
                                                const CSpreadGridCellType::ButtonColors* colors) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::Button;
    type->style = style;
    type->text = caption;
    type->picture = picture;
    type->pictureDown = pictureDown;
    type->buttonType = buttonType;
    type->shadowSize = shadowSize;
    if (colors) type->colors = *colors;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeCurrencyEx(CSpreadGridCellType* type, long style,
                                                    int decimals, double minValue, double maxValue,
                                                    bool showSeparator, QChar decimalPoint,
                                                    QChar thousandsSeparator,
                                                    const QString& currencySymbol) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::Currency;
    type->style = style;
    type->decimals = qBound(0, decimals, 15);
    type->minValue = qMin(minValue, maxValue);
    type->maxValue = qMax(minValue, maxValue);
    type->showSeparator = showSeparator;
    type->decimalPoint = decimalPoint.isNull() ? QChar(u'.') : decimalPoint;
    type->thousandsSeparator = thousandsSeparator;
    type->currencySymbol = currencySymbol;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeEdit(CSpreadGridCellType* type, long style, int maxLength,
                                              int charSet, int charCase) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::Edit;
    type->style = style;
    type->maxLength = qMax(0, maxLength);
    type->charSet = charSet;
    type->charCase = charCase;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeStaticText(CSpreadGridCellType* type, int textStyle) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::StaticText;
    type->textStyle = textStyle;
    return type;
}

CSpreadGridCellType* CSpreadGrid::SetTypeCheckBox(CSpreadGridCellType* type, long style,
                                                  const QString& text, const QPixmap& picture,
                                                  const QPixmap& pictureDown) {
    if (!type) return nullptr;
    *type = CSpreadGridCellType();
    type->kind = CSpreadGridCellType::CheckBox;
    type->style = style;
    type->text = text;
    type->picture = picture;
    type->pictureDown = pictureDown;
    return type;
}

// ---------------------------------------------------------------------------------------------
// Size, header rows and columns

int CSpreadGrid::GetMaxCols() const { return m_model->MaxCols(); }

bool CSpreadGrid::SetMaxCols(int count) {
    if (count < 0) return false;
    if (m_editor && m_editCol > count) EndEdit(true);
    if (m_activeCol > count) MoveActive(count, m_activeRow, false);
    m_model->SetMaxCols(count);
    return true;
}

int CSpreadGrid::GetMaxRows() const { return m_model->MaxRows(); }

bool CSpreadGrid::SetMaxRows(int count) {
    if (count < 0) return false;
    if (m_editor && m_editRow > count) EndEdit(true);
    if (m_activeRow > count) MoveActive(count > 0 ? m_activeCol : 0, count, false);
    m_model->SetMaxRows(count);
    return true;
}

bool CSpreadGrid::SetColHeaderRows(int count) {
    if (count < 0) return false;
    m_model->SetHeaderRows(count);
    m_header->HeightsChanged();
    updateGeometries();
    return true;
}

int CSpreadGrid::GetColHeaderRows() const { return m_model->HeaderRows(); }

bool CSpreadGrid::SetRowHeaderCols(int count) {
    if (count < 0) return false;
    // One row-header column is all the grid draws; more count as one.
    m_rowHeaderCols = qMin(count, 1);
    setColumnHidden(0, m_rowHeaderCols == 0);
    if (m_rowHeaderCols) m_header->resizeSection(0, m_rowHeaderWidth);
    return true;
}

bool CSpreadGrid::AddCellSpan(int col, int row, int numCols, int numRows) {
    // Counts below one describe no block; such a call changes nothing.
    if (numCols < 1 || numRows < 1 || col < 0 || col > m_model->MaxCols()) return false;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        CSpreadGridModel::Span s{col, header, qMin(numCols, m_model->MaxCols() + 1 - col), numRows};
        const bool ok = m_model->AddHeaderSpan(s);
        m_header->viewport()->update();
        return ok;
    }
    if (row < 1 || row > m_model->MaxRows()) return false;
    numCols = qMin(numCols, m_model->MaxCols() + 1 - col);
    numRows = qMin(numRows, m_model->MaxRows() + 1 - row);
    if (numCols == 1 && numRows == 1) return true;
    // A block that overlaps another one is refused, as two blocks cannot share a cell.
    for (int r = row; r < row + numRows; ++r)
        for (int c = col; c < col + numCols; ++c) {
            if (r == row && c == col) continue;
            if (rowSpan(r - 1, c) > 1 || columnSpan(r - 1, c) > 1) return false;
        }
    setSpan(row - 1, col, numRows, numCols);
    return true;
}

bool CSpreadGrid::SetRowHeightInPixels(int row, int pixels) {
    pixels = qMax(0, pixels);
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        m_model->SetHeaderHeight(header, pixels);
        m_header->HeightsChanged();
        updateGeometries();
        return true;
    }
    if (row == -1) {
        verticalHeader()->setDefaultSectionSize(pixels);
        return true;
    }
    if (row < 1 || row > m_model->MaxRows()) return false;
    verticalHeader()->resizeSection(row - 1, pixels);
    return true;
}

bool CSpreadGrid::GetRowHeightInPixels(int row, int* pixels) const {
    int h = 0;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0)
        h = m_model->HeaderHeight(header);
    else if (row == -1)
        h = verticalHeader()->defaultSectionSize();
    else if (row >= 1 && row <= m_model->MaxRows())
        h = rowHeight(row - 1);
    else
        return false;
    if (pixels) *pixels = h;
    return true;
}

bool CSpreadGrid::SetColWidthInPixels(int col, int pixels) {
    pixels = qMax(0, pixels);
    if (col == -1) {
        for (int c = 1; c <= m_model->MaxCols(); ++c) m_header->resizeSection(c, pixels);
        return true;
    }
    if (col < 0 || col > m_model->MaxCols()) return false;
    if (col == 0) m_rowHeaderWidth = pixels;
    m_header->resizeSection(col, pixels);
    return true;
}

bool CSpreadGrid::GetColWidthInPixels(int col, int* pixels) const {
    if (col < 0 || col > m_model->MaxCols()) return false;
    if (pixels) *pixels = isColumnHidden(col) ? 0 : columnWidth(col);
    return true;
}

bool CSpreadGrid::SetColUserResize(int col, int option) {
    if (col == -1) {
        m_defaultColResize = option;
        m_colResize.clear();
        for (int c = 0; c <= m_model->MaxCols(); ++c) ApplyColumnResize(c);
        return true;
    }
    if (col < 0 || col > m_model->MaxCols()) return false;
    m_colResize.insert(col, option);
    ApplyColumnResize(col);
    return true;
}

void CSpreadGrid::ApplyColumnResize(int col) {
    if (col < 0 || col >= m_header->count()) return;
    const int option = m_colResize.value(col, m_defaultColResize);
    m_header->setSectionResizeMode(col,
                                   option == 2 ? QHeaderView::Fixed : QHeaderView::Interactive);
}

bool CSpreadGrid::SetRowUserResize(int row, int option) {
    if (row == -1) {
        m_defaultRowResize = option;
        m_rowResize.clear();
        return true;
    }
    if (row < 1 || row > m_model->MaxRows()) return false;
    m_rowResize.insert(row, option);
    return true;
}

int CSpreadGrid::RowResizeHandleAt(const QPoint& pos) const {
    // Rows are resized at their border inside the row header, as in a spreadsheet.
    if (isColumnHidden(0) || columnWidth(0) <= 0) return 0;
    const int x0 = columnViewportPosition(0);
    if (pos.x() < x0 || pos.x() >= x0 + columnWidth(0)) return 0;
    for (int probe : {pos.y(), pos.y() - kRowGrip, pos.y() + kRowGrip}) {
        const int r = rowAt(probe);
        if (r < 0) continue;
        const int bottom = rowViewportPosition(r) + rowHeight(r);
        if (qAbs(pos.y() - bottom) <= kRowGrip) {
            const int row = r + 1;
            return m_rowResize.value(row, m_defaultRowResize) == 2 ? 0 : row;
        }
    }
    return 0;
}

bool CSpreadGrid::ShowCell(int col, int row, int position) {
    if (m_model->MaxRows() < 1) return false;
    const int r = qBound(1, row, m_model->MaxRows());
    const int c = qBound(0, col, m_model->MaxCols());
    QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible;
    if (position >= 0 && position <= 2)
        hint = QAbstractItemView::PositionAtTop;
    else if (position >= 3 && position <= 5)
        hint = QAbstractItemView::PositionAtCenter;
    else if (position >= 6 && position <= 8)
        hint = QAbstractItemView::PositionAtBottom;
    scrollTo(m_model->index(r - 1, c), hint);
    if (c <= 1 && (position == 0 || position == 3 || position == 6))
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    return true;
}

int CSpreadGrid::GetFirstVisibleRow() const {
    const int r = rowAt(0);
    return r < 0 ? (m_model->MaxRows() > 0 ? 1 : 0) : r + 1;
}

int CSpreadGrid::GetLastVisibleRow() const {
    const int r = rowAt(viewport()->height() - 1);
    return r < 0 ? m_model->MaxRows() : r + 1;
}

// ---------------------------------------------------------------------------------------------
// Colours, fonts, borders and options

bool CSpreadGrid::SetColor(int col, int row, quint32 back, quint32 fore) {
    const int header = m_model->HeaderIndex(row);
    const CSpreadGridModel::Colors colors{back, fore};
    if (header >= 0) {
        const int c1 = col == -1 ? 0 : col, c2 = col == -1 ? m_model->MaxCols() : col;
        for (int c = c1; c <= c2; ++c) m_model->SetHeaderColors(c, header, colors);
        m_header->viewport()->update();
        return true;
    }
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row > m_model->MaxRows()) return false;
    m_model->ColorLayer().Set(col, row, colors);
    viewport()->update();
    return true;
}

bool CSpreadGrid::GetColor(int col, int row, quint32* back, quint32* fore) const {
    const int header = m_model->HeaderIndex(row);
    CSpreadGridModel::Colors c{CSpreadGridModel::ToRef(m_headerBack),
                               CSpreadGridModel::ToRef(m_headerText)};
    if (header >= 0) {
        if (const auto h = m_model->HeaderColors(col, header)) c = *h;
    } else if (m_model->IsDataCell(col, row)) {
        c = {CSpreadGridModel::ToRef(CellBack(col, row)),
             CSpreadGridModel::ToRef(CellFore(col, row))};
    } else {
        return false;
    }
    if (back) *back = c.back;
    if (fore) *fore = c.fore;
    return true;
}

bool CSpreadGrid::SetColorRange(int col1, int row1, int col2, int row2, quint32 back,
                                quint32 fore) {
    const CSpreadGridModel::Colors colors{back, fore};
    const int maxCols = m_model->MaxCols();
    const int maxRows = m_model->MaxRows();
    auto& layer = m_model->ColorLayer();
    if (row1 == -1 || row2 == -1) {
        if (col1 == -1 || col2 == -1) {
            layer.Set(-1, -1, colors);
        } else {
            for (int c = qMax(0, qMin(col1, col2)); c <= qMin(qMax(col1, col2), maxCols); ++c)
                layer.Set(c, -1, colors);
        }
    } else if (col1 == -1 || col2 == -1) {
        for (int r = qMax(1, qMin(row1, row2)); r <= qMin(qMax(row1, row2), maxRows); ++r)
            layer.Set(-1, r, colors);
    } else {
        for (int r = qMax(1, qMin(row1, row2)); r <= qMin(qMax(row1, row2), maxRows); ++r)
            for (int c = qMax(0, qMin(col1, col2)); c <= qMin(qMax(col1, col2), maxCols); ++c)
                layer.Set(c, r, colors);
    }
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetBorder(int col, int row, int kinds, int style, quint32 color) {
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row == 0 || row > m_model->MaxRows())
        return false;
    auto& layer = m_model->BorderLayer();
    CSpreadGridModel::Borders b;
    if (const auto* exact = layer.Exact(col, row))
        b = *exact;
    else if (const auto* inherited = layer.Find(qMax(col, 0), qMax(row, 1)))
        b = *inherited;
    static constexpr int kBits[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        if (!(kinds & kBits[i])) continue;
        b.style[i] = quint8(qBound(0, style, 255));
        b.color[i] = color;
    }
    layer.Set(col, row, b);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetFont(int col, int row, const QFont& font, bool deleteFont) {
    // The grid keeps its own copy of the font, so who deletes the caller's does not matter.
    Q_UNUSED(deleteFont);
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        const int c1 = col == -1 ? 0 : col, c2 = col == -1 ? m_model->MaxCols() : col;
        for (int c = c1; c <= c2; ++c) m_model->SetHeaderFont(c, header, font);
        m_header->viewport()->update();
        return true;
    }
    if (col < -1 || col > m_model->MaxCols() || row < -1 || row > m_model->MaxRows()) return false;
    m_model->FontLayer().Set(col, row, font);
    viewport()->update();
    return true;
}

QFont CSpreadGrid::GetFont(int col, int row) const {
    if (const QFont* f = m_model->FontLayer().Find(col, row)) return *f;
    return font();
}

bool CSpreadGrid::SetCursor(int kind, const QCursor& cursor) {
    m_cursors.insert(kind, cursor);
    UpdateCursorAt(viewport()->mapFromGlobal(QCursor::pos()));
    return true;
}

bool CSpreadGrid::SetBool(int option, bool value) {
    m_bools.insert(option, value);
    return true;
}

bool CSpreadGrid::GetBool(int option) const { return m_bools.value(option, false); }

bool CSpreadGrid::SetShadowColor(quint32 header, quint32 headerText, quint32 dark, quint32 light) {
    m_headerBack = CSpreadGridModel::ToColor(header);
    m_headerText = CSpreadGridModel::ToColor(headerText);
    m_headerDark = CSpreadGridModel::ToColor(dark);
    m_headerLight = CSpreadGridModel::ToColor(light);
    m_header->SetColors(m_headerBack, m_headerText, m_headerDark, m_headerLight);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetBackColorStyle(int style) {
    m_backColorStyle = style;
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetSelColor(quint32 back, quint32 fore) {
    m_selBack = CSpreadGridModel::ToColor(back);
    m_selFore = CSpreadGridModel::ToColor(fore);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetTextTip(int status, int delay, const QFont* font, quint32 back, quint32 fore) {
    m_tipStatus = status;
    m_tipDelay = qMax(0, delay);
    m_tipFont = font ? *font : this->font();
    m_tipBack = CSpreadGridModel::ToColor(back);
    m_tipFore = CSpreadGridModel::ToColor(fore);
    HideTip();
    return true;
}

bool CSpreadGrid::SetCellsOption(int col, int row) {
    Q_UNUSED(col);
    Q_UNUSED(row);
    return true;
}

bool CSpreadGrid::SetAreaColors(quint32 back, quint32 fore) {
    m_areaBack = CSpreadGridModel::ToColor(back);
    m_areaFore = CSpreadGridModel::ToColor(fore);
    ApplyAreaColors();
    return true;
}

bool CSpreadGrid::SetModeValue(int mode) {
    m_mode = mode;
    const bool readOnly = mode == 1 || mode == 3;
    if (readOnly && m_editor) EndEdit(true);
    m_model->SetReadOnly(readOnly);
    viewport()->update();
    return true;
}

bool CSpreadGrid::SetScrollBarColor(quint32 track, quint32 buttons) {
    m_scrollTrack = CSpreadGridModel::ToColor(track);
    m_scrollButtons = CSpreadGridModel::ToColor(buttons);
    ApplyScrollBarStyle();
    return true;
}

void CSpreadGrid::ApplyScrollBarStyle() {
    const QColor handle = m_scrollButtons.darker(135);
    const QColor hover = m_scrollButtons.darker(165);
    const QColor edge = m_scrollTrack.darker(108);
    const QString css =
        QStringLiteral(
            "QScrollBar:vertical { background: %1; width: %5px; margin: 0px; border: none;"
            " border-left: 1px solid %4; }"
            "QScrollBar:horizontal { background: %1; height: %5px; margin: 0px; border: none;"
            " border-top: 1px solid %4; }"
            "QScrollBar::handle:vertical { background: %2; min-height: 28px;"
            " margin: 2px 3px 2px 3px; border-radius: 4px; }"
            "QScrollBar::handle:horizontal { background: %2; min-width: 28px;"
            " margin: 3px 2px 3px 2px; border-radius: 4px; }"
            "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover"
            " { background: %3; }"
            "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px;"
            " border: none; background: none; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(m_scrollTrack.name(), handle.name(), hover.name(), edge.name())
            .arg(kScrollBarSize);
    verticalScrollBar()->setStyleSheet(css);
    horizontalScrollBar()->setStyleSheet(css);
    if (QWidget* corner = cornerWidget())
        corner->setStyleSheet(
            QStringLiteral("QWidget#tqbGridCorner { background: %1; }").arg(m_scrollTrack.name()));
}

void CSpreadGrid::ApplyAreaColors() {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_areaBack);
    pal.setColor(QPalette::Window, m_areaBack);
    pal.setColor(QPalette::Text, m_areaFore);
    setPalette(pal);
    viewport()->update();
}

QColor CSpreadGrid::CellBack(int col, int row) const {
    if ((m_mode == 2 || m_mode == 3) && row == m_activeRow && col >= 1) return m_selBack;
    if (const auto* c = m_model->ColorLayer().Find(col, row))
        return CSpreadGridModel::ToColor(c->back);
    return Qt::white;
}

QColor CSpreadGrid::CellFore(int col, int row) const {
    if ((m_mode == 2 || m_mode == 3) && row == m_activeRow && col >= 1) return m_selFore;
    if (const auto* c = m_model->ColorLayer().Find(col, row))
        return CSpreadGridModel::ToColor(c->fore);
    return Qt::black;
}

bool CSpreadGrid::HasOwnBack(int col, int row) const {
    if ((m_mode == 2 || m_mode == 3) && row == m_activeRow) return true;
    return m_model->ColorLayer().Find(col, row) != nullptr;
}

bool CSpreadGrid::GetCellRect(int col, int row, QRect* rect) const {
    if (!rect) return false;
    const int header = m_model->HeaderIndex(row);
    if (header >= 0) {
        if (col < 0 || col > m_model->MaxCols()) return false;
        const QRect r = m_header->CellRect(col, header);
        *rect = r.translated(m_header->geometry().topLeft());
        return true;
    }
    if (!m_model->IsDataCell(col, row)) return false;
    *rect = visualRect(m_model->index(row - 1, col)).translated(viewport()->geometry().topLeft());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys

void CSpreadGrid::PressCell(int col, int row) {
    m_pressedCol = col;
    m_pressedRow = row;
    UpdateCell(col, row);
}

void CSpreadGrid::ReleaseCell(int col, int row) {
    const CSpreadGridCellType& type = m_model->TypeAt(col, row);
    if (type.kind == CSpreadGridCellType::CheckBox) {
        const bool checked = m_model->Text(col, row).trimmed() == u"1";
        m_model->SetText(col, row, checked ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // The page reads the pressed cell as the active cell, whatever its click handler did.
    if (col != m_activeCol || row != m_activeRow) MoveActive(col, row, false);
    UpdateCell(col, row);
    emit ButtonClicked(col, row);
}

void CSpreadGrid::mousePressEvent(QMouseEvent* event) {
    HideTip();
    const QPoint pos = event->position().toPoint();
    int col = 0, row = 0;
    if (event->button() == Qt::LeftButton) {
        if (const int r = RowResizeHandleAt(pos)) {
            m_resizeRow = r;
            m_resizeStartY = pos.y();
            m_resizeStartHeight = rowHeight(r - 1);
            event->accept();
            return;
        }
        setFocus(Qt::MouseFocusReason);
        if (!CellAt(pos, &col, &row)) {
            if (m_editor) EndEdit(true);
            event->accept();
            return;
        }
        MoveActive(col, row, true);
        emit Click(col, row);
        if (col >= 1 && m_model->IsDataCell(col, row) && m_model->TypeAt(col, row).IsPressable())
            PressCell(col, row);
    } else if (event->button() == Qt::RightButton) {
        if (!CellAt(pos, &col, &row)) col = row = 0;
        emit RightClick(col, row, event->globalPosition().toPoint());
    }
    event->accept();
}

void CSpreadGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (m_resizeRow) {
        m_resizeRow = 0;
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && m_pressedCol >= 1) {
        const int pc = m_pressedCol, pr = m_pressedRow;
        m_pressedCol = m_pressedRow = -1;
        UpdateCell(pc, pr);
        int col = 0, row = 0;
        if (CellAt(event->position().toPoint(), &col, &row) && col == pc && row == pr &&
            m_model->IsDataCell(pc, pr) && m_model->TypeAt(pc, pr).IsPressable())
            ReleaseCell(pc, pr);
    }
    event->accept();
}

void CSpreadGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    int col = 0, row = 0;
    const QPoint pos = event->position().toPoint();
    if (RowResizeHandleAt(pos) || !CellAt(pos, &col, &row)) {
        event->accept();
        return;
    }
    // A quick second press on a button or check box is one more press.
    if (col >= 1 && m_model->TypeAt(col, row).IsPressable()) {
        mousePressEvent(event);
        return;
    }
    emit DblClick(col, row);
    if (col == m_activeCol && row == m_activeRow && StartEdit(col, row)) {
        m_editor->deselect();
        m_editor->setCursorPosition(int(m_editor->text().size()));
    }
    event->accept();
}

void CSpreadGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (m_resizeRow) {
        verticalHeader()->resizeSection(m_resizeRow - 1,
                                        qMax(0, m_resizeStartHeight + pos.y() - m_resizeStartY));
        event->accept();
        return;
    }
    int col = -1, row = -1;
    if (!CellAt(pos, &col, &row)) col = row = -1;
    if (col != m_hoverCol || row != m_hoverRow) {
        const int oc = m_hoverCol, orow = m_hoverRow;
        m_hoverCol = col;
        m_hoverRow = row;
        if (oc >= 1 && m_model->IsDataCell(oc, orow) && m_model->TypeAt(oc, orow).IsPressable())
            UpdateCell(oc, orow);
        if (col >= 1 && m_model->TypeAt(col, row).IsPressable()) UpdateCell(col, row);
        HideTip();
        m_tipCol = col;
        m_tipRow = row;
        if (m_tipStatus != 0 && col >= 0 && !(event->buttons() & Qt::LeftButton))
            m_tipTimer->start(m_tipDelay);
    }
    m_tipMouse = pos;
    UpdateCursorAt(pos);
    event->accept();
}

void CSpreadGrid::UpdateCursorAt(const QPoint& pos) {
    if (RowResizeHandleAt(pos)) {
        viewport()->setCursor(Qt::SplitVCursor);
        return;
    }
    int col = 0, row = 0;
    const bool onButton =
        CellAt(pos, &col, &row) && col >= 1 && m_model->TypeAt(col, row).IsPressable();
    if (onButton && m_cursors.contains(8))
        viewport()->setCursor(m_cursors.value(8));
    else if (m_cursors.contains(1))
        viewport()->setCursor(m_cursors.value(1));
    else
        viewport()->unsetCursor();
}

bool CSpreadGrid::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Leave: {
            HideTip();
            const int oc = m_hoverCol, orow = m_hoverRow;
            m_hoverCol = m_hoverRow = m_tipCol = m_tipRow = -1;
            UpdateCell(oc, orow);
            break;
        }
        case QEvent::ToolTip:
            // Cell tips are the grid's own text tips.
            return true;
        default:
            break;
    }
    return QTableView::viewportEvent(event);
}

void CSpreadGrid::keyPressEvent(QKeyEvent* event) {
    HideTip();
    m_keyCol = m_activeCol;
    m_keyRow = m_activeRow;
    bool handled = false;
    emit KeyDown(event->key(), event->modifiers(), &handled);
    if (handled) {
        event->accept();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (IsNavigationKey(key)) {
        MoveByKey(key);
        event->accept();
        return;
    }
    if (key == Qt::Key_F2) {
        if (StartEdit(m_activeCol, m_activeRow)) {
            m_editor->deselect();
            m_editor->setCursorPosition(int(m_editor->text().size()));
        }
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        if (m_model->IsDataCell(m_activeCol, m_activeRow))
            QApplication::clipboard()->setText(GetCellData(m_activeCol, m_activeRow));
        event->accept();
        return;
    }
    const bool pressable = m_activeCol >= 1 && m_model->IsDataCell(m_activeCol, m_activeRow) &&
                           m_model->TypeAt(m_activeCol, m_activeRow).IsPressable();
    if (key == Qt::Key_Space && pressable) {
        ReleaseCell(m_activeCol, m_activeRow);
        event->accept();
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint() &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier)) &&
        m_model->IsEditable(m_activeCol, m_activeRow)) {
        // Typing over a cell replaces its text, as in a spreadsheet.
        if (StartEdit(m_activeCol, m_activeRow)) {
            m_editor->clear();
            m_editor->insert(text);
        }
        event->accept();
        return;
    }
    event->ignore();
}

void CSpreadGrid::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && m_keyCol == m_activeCol && m_keyRow == m_activeRow &&
        m_activeRow >= 1) {
        m_keyCol = m_keyRow = -1;
        emit KeyTyped(m_activeCol, m_activeRow, event->key());
    }
    event->ignore();
}

void CSpreadGrid::inputMethodEvent(QInputMethodEvent* event) {
    if (!m_editor && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()) &&
        StartEdit(m_activeCol, m_activeRow)) {
        m_editor->clear();
        QCoreApplication::sendEvent(m_editor, event);
        return;
    }
    event->ignore();
}

void CSpreadGrid::focusInEvent(QFocusEvent* event) {
    // The active cell stays where the page put it; the item view would pick a cell of its own.
    QAbstractScrollArea::focusInEvent(event);
    UpdateCell(m_activeCol, m_activeRow);
}

void CSpreadGrid::focusOutEvent(QFocusEvent* event) {
    HideTip();
    QTableView::focusOutEvent(event);
    UpdateCell(m_activeCol, m_activeRow);
}

void CSpreadGrid::scrollContentsBy(int dx, int dy) {
    HideTip();
    QTableView::scrollContentsBy(dx, dy);
}

void CSpreadGrid::NotifyTopLeft() {
    int col = columnAt(0);
    if (col == 0 && m_model->MaxCols() >= 1) col = qMax(1, columnAt(columnWidth(0)));
    const int row = rowAt(0) + 1;
    if (col == m_lastTopCol && row == m_lastTopRow) return;
    m_lastTopCol = col;
    m_lastTopRow = row;
    emit TopLeftChanged(col, row);
}

// ---------------------------------------------------------------------------------------------
// Text tips

void CSpreadGrid::HideTip() {
    if (m_tipTimer) m_tipTimer->stop();
    if (m_tip) m_tip->hide();
}

void CSpreadGrid::ShowTip() {
    if (m_tipStatus <= 0 || m_tipStatus > 4) return;
    if ((m_tipStatus == 3 || m_tipStatus == 4) && !hasFocus()) return;
    if (!m_model->IsDataCell(m_tipCol, m_tipRow) || IsEditing(m_tipCol, m_tipRow)) return;
    const CSpreadGridCellType& type = m_model->TypeAt(m_tipCol, m_tipRow);
    if (m_tipCol >= 1 && type.IsPressable()) return;
    const QString text = m_model->DisplayText(m_tipCol, m_tipRow);
    if (text.isEmpty()) return;
    const QRect cell = visualRect(m_model->index(m_tipRow - 1, m_tipCol));
    // Only a text that the cell cuts short gets a tip.
    if (QFontMetrics(GetFont(m_tipCol, m_tipRow)).horizontalAdvance(text) <= cell.width() - 9)
        return;
    if (!m_tip) {
        m_tip = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint);
        m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
        m_tip->setWordWrap(false);
    }
    m_tip->setFont(m_tipFont);
    m_tip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2;"
                                        " border: 1px solid %3; padding: 2px 5px; }")
                             .arg(m_tipBack.name(), m_tipFore.name(), m_headerDark.name()));
    m_tip->setText(text);
    m_tip->adjustSize();
    const QPoint at = (m_tipStatus == 1 || m_tipStatus == 3)
                          ? viewport()->mapToGlobal(cell.bottomLeft() + QPoint(0, 2))
                          : viewport()->mapToGlobal(m_tipMouse + QPoint(12, 18));
    m_tip->move(at);
    m_tip->show();
}
