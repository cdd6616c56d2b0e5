/*
 * Holds the grid's cell texts and header rows and serves them to Qt views as a table. Data rows
 * are one-based (view row r is model row r+1), and column 0 is the row header, so columnCount is
 * one more than m_maxCols. Each data row is a string list that stays empty until its first
 * nonempty text. Per-cell types, colours, fonts and borders live in separate layers, which are
 * trimmed whenever the grid shrinks. Rows that are cleared or cut off go to a queue that a
 * zero-delay timer frees in time-limited slices; header texts, heights, spans, colours and fonts
 * are announced through headerDataChanged.
 */
#include "CSpreadGridModel.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

// The header index fills the high 32 bits and the column the low ones, so (col 3, index 1) and
// (col 1, index 3) get different keys.
quint64 HeaderKey(int col, int index) { return (quint64(quint32(index)) << 32) | quint32(col); }

constexpr int kDefaultHeaderHeight = 24;
constexpr int kMaxHeaderRows = 8;
// Retired rows are freed in slices of this many rows, for as long as one step between events
// may take.
constexpr size_t kRetiredRowsPerSlice = 256;
constexpr qint64 kReleaseStepMs = 5;

}  // namespace

CSpreadGridModel::CSpreadGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // The model starts with one header row of the default height and no texts.
    m_headerHeights = {kDefaultHeaderHeight};
    m_headerText = {QList<QString>()};
}

int CSpreadGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_maxRows;
}

int CSpreadGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_maxCols + 1;
}

QVariant CSpreadGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    const int col = index.column();
    const int row = index.row() + 1;
    switch (role) {
        case Qt::DisplayRole:
            return DisplayText(col, row);
        case Qt::EditRole:
            return Text(col, row);
        case Qt::CheckStateRole:
            // CheckStateRole answers only for check-box cells, with the same "1" test the delegate
            // uses.
            if (TypeAt(col, row).kind == CSpreadGridCellType::CheckBox)
                return Text(col, row).trimmed() == u"1" ? Qt::Checked : Qt::Unchecked;
            return QVariant();
        default:
            return QVariant();
    }
}

Qt::ItemFlags CSpreadGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The editable flag follows IsEditable, so the row-header column is never editable.
    if (IsEditable(index.column(), index.row() + 1)) f |= Qt::ItemIsEditable;
    return f;
}

void CSpreadGridModel::SetMaxCols(int count) {
    // Negative counts clamp to zero. Growing announces the new view columns m_maxCols+1 through
    // count.
    count = qMax(0, count);
    if (count == m_maxCols) return;
    if (count > m_maxCols) {
        beginInsertColumns(QModelIndex(), m_maxCols + 1, count);
        m_maxCols = count;
        endInsertColumns();
    } else {
        // Shrinking happens between the begin and end notices. Row lists and header-text lists
        // longer than count+1 are cut, and the attribute layers are truncated so that columns
        // added again start plain.
        beginRemoveColumns(QModelIndex(), count + 1, m_maxCols);
        m_maxCols = count;
        for (auto& r : m_data)
            if (r.size() > count + 1) r.resize(count + 1);
        for (auto& h : m_headerText)
            if (h.size() > count + 1) h.resize(count + 1);
        m_types.Truncate(count, m_maxRows);
        m_colors.Truncate(count, m_maxRows);
        m_fonts.Truncate(count, m_maxRows);
        m_borders.Truncate(count, m_maxRows);
        endRemoveColumns();
    }
}

void CSpreadGridModel::SetMaxRows(int count) {
    count = qMax(0, count);
    if (count == m_maxRows) return;
    if (count > m_maxRows) {
        // View rows are zero-based, so the new rows are m_maxRows through count−1.
        beginInsertRows(QModelIndex(), m_maxRows, count - 1);
        m_maxRows = count;
        m_data.resize(size_t(count));
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count, m_maxRows - 1);
        m_maxRows = count;
        // Nonempty rows beyond the new count are moved to the release queue before the resize, so
        // a large cut does not free all their strings at once.
        for (size_t r = size_t(count); r < m_data.size(); ++r)
            if (!m_data[r].isEmpty()) RetireRow(m_data[r]);
        m_data.resize(size_t(count));
        m_types.Truncate(m_maxCols, count);
        m_colors.Truncate(m_maxCols, count);
        m_fonts.Truncate(m_maxCols, count);
        m_borders.Truncate(m_maxCols, count);
        endRemoveRows();
    }
}

QString CSpreadGridModel::Text(int col, int row) const {
    // Non-data cells, and columns beyond a row's stored list, read as empty.
    if (!IsDataCell(col, row)) return QString();
    const QList<QString>& r = m_data[size_t(row - 1)];
    return col < r.size() ? r.at(col) : QString();
}

bool CSpreadGridModel::SetText(int col, int row, const QString& text) {
    if (!IsDataCell(col, row)) return false;
    QList<QString>& r = m_data[size_t(row - 1)];
    // An empty text for a column not yet stored needs no storage and counts as success. Otherwise
    // the row is widened once to the full column count.
    if (col >= r.size()) {
        if (text.isEmpty()) return true;
        r.resize(m_maxCols + 1);
    }
    // Unchanged text returns true without emitting anything.
    if (r.at(col) == text) return true;
    r[col] = text;
    // A list written whole tells its views once at the end: the notice of each cell would cost
    // more than its text.
    if (signalsBlocked()) return true;
    // Views use zero-based rows, hence row − 1.
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QString CSpreadGridModel::DisplayText(int col, int row) const {
    const QString t = Text(col, row);
    // An empty row header shows its row number, so row 7 reads "7".
    if (col == 0) return t.isEmpty() ? QString::number(row) : t;
    const CSpreadGridCellType& type = TypeAt(col, row);
    switch (type.kind) {
        case CSpreadGridCellType::Currency:
            return type.FormatCurrency(t);
        case CSpreadGridCellType::CheckBox:
            return type.text;
        case CSpreadGridCellType::Button:
            return type.text;
        default:
            return t;
    }
}

void CSpreadGridModel::ClearRange(int col1, int row1, int col2, int row2) {
    // A negative start means the whole axis. A negative end means up to the last column or row.
    // For example, ClearRange(2, -1, 3, 5) clears columns 2–3 of every row. After that the bounds
    // are clamped to the grid.
    if (col1 < 0) col1 = 0, col2 = m_maxCols;
    if (row1 < 0) row1 = 1, row2 = m_maxRows;
    if (col2 < 0) col2 = m_maxCols;
    if (row2 < 0) row2 = m_maxRows;
    col1 = qMax(0, col1);
    row1 = qMax(1, row1);
    col2 = qMin(col2, m_maxCols);
    row2 = qMin(row2, m_maxRows);
    if (col1 > col2 || row1 > row2) return;
    for (int r = row1; r <= row2; ++r) {
        QList<QString>& cells = m_data[size_t(r - 1)];
        if (cells.isEmpty()) continue;
        // When any cell outside the range still holds text, only the range's cells are emptied.
        // Otherwise the whole list is retired, leaving an empty row, which reads the same as a row
        // of empty cells.
        bool keepsText = false;
        for (int c = 0; c < cells.size() && !keepsText; ++c)
            keepsText = (c < col1 || c > col2) && !cells.at(c).isEmpty();
        if (keepsText) {
            for (int c = col1; c <= col2 && c < cells.size(); ++c) cells[c].clear();
        } else {
            RetireRow(cells);
        }
    }
    // Only single-cell settings inside the range are dropped. Column, row and grid-wide settings
    // stay in force.
    m_types.ClearCells(col1, row1, col2, row2);
    m_colors.ClearCells(col1, row1, col2, row2);
    m_fonts.ClearCells(col1, row1, col2, row2);
    m_borders.ClearCells(col1, row1, col2, row2);
    NotifyChanged(col1, row1, col2, row2);
}

// The swap moves the strings into the queue and leaves the caller's list empty, without freeing
// anything now. m_releaseQueued keeps at most one release pending.
void CSpreadGridModel::RetireRow(QList<QString>& cells) {
    m_retired.emplace_back();
    m_retired.back().swap(cells);
    if (!m_releaseQueued) {
        m_releaseQueued = true;
        QTimer::singleShot(0, this, &CSpreadGridModel::ReleaseRetiredRows);
    }
}

// Each pass drops the last 256 queued rows, and passes repeat until the queue is empty or 5 ms
// have gone by. For example, 1000 rows go in passes of 256, 256, 256 and 232. Leftovers reschedule
// another step, so events are handled in between. Once the queue is empty, swapping with a
// temporary also frees the vector's own buffer.
void CSpreadGridModel::ReleaseRetiredRows() {
    m_releaseQueued = false;
    QElapsedTimer clock;
    clock.start();
    do {
        const size_t keep =
            m_retired.size() > kRetiredRowsPerSlice ? m_retired.size() - kRetiredRowsPerSlice : 0;
        m_retired.resize(keep);
    } while (!m_retired.empty() && clock.elapsed() < kReleaseStepMs);
    if (m_retired.empty()) {
        std::vector<QList<QString>>().swap(m_retired);
    } else {
        m_releaseQueued = true;
        QTimer::singleShot(0, this, &CSpreadGridModel::ReleaseRetiredRows);
    }
}

void CSpreadGridModel::SetHeaderRows(int count) {
    // The count is clamped to 0–8 header rows. New rows get the default height and no texts, and
    // spans anchored in removed rows are erased.
    count = qBound(0, count, kMaxHeaderRows);
    while (m_headerHeights.size() < count) {
        m_headerHeights.append(kDefaultHeaderHeight);
        m_headerText.append(QList<QString>());
    }
    m_headerHeights.resize(count);
    m_headerText.resize(count);
    for (auto it = m_headerSpans.begin(); it != m_headerSpans.end();)
        it = it->row >= count ? m_headerSpans.erase(it) : std::next(it);
    emit headerDataChanged(Qt::Horizontal, 0, m_maxCols);
}

// Grid row 0, and the rows starting at kFirstHeaderRow, map to header indices. Any result at or
// beyond the current number of header rows gives −1.
int CSpreadGridModel::HeaderIndex(int row) const {
    int index = -1;
    if (row == 0)
        index = 0;
    else if (row >= kFirstHeaderRow && row < kFirstHeaderRow + kMaxHeaderRows)
        index = row - kFirstHeaderRow;
    return index >= 0 && index < HeaderRows() ? index : -1;
}

QString CSpreadGridModel::HeaderText(int col, int index) const {
    if (index < 0 || index >= HeaderRows() || col < 0) return QString();
    const QList<QString>& h = m_headerText.at(index);
    return col < h.size() ? h.at(col) : QString();
}

bool CSpreadGridModel::SetHeaderText(int col, int index, const QString& text) {
    // A header-text list is widened to the full column count on its first write past its end. The
    // change is announced even when the text is the same.
    if (index < 0 || index >= HeaderRows() || col < 0 || col > m_maxCols) return false;
    QList<QString>& h = m_headerText[index];
    if (col >= h.size()) h.resize(m_maxCols + 1);
    h[col] = text;
    emit headerDataChanged(Qt::Horizontal, col, col);
    return true;
}

int CSpreadGridModel::HeaderHeight(int index) const {
    return index >= 0 && index < HeaderRows() ? m_headerHeights.at(index) : 0;
}

void CSpreadGridModel::SetHeaderHeight(int index, int pixels) {
    if (index < 0 || index >= HeaderRows()) return;
    // Negative heights clamp to 0. A zero-height row makes SpanRect return an empty rect for spans
    // lying only in it.
    m_headerHeights[index] = qMax(0, pixels);
    emit headerDataChanged(Qt::Horizontal, 0, m_maxCols);
}

int CSpreadGridModel::HeaderTotalHeight() const {
    int sum = 0;
    for (int h : m_headerHeights) sum += h;
    return sum;
}

bool CSpreadGridModel::AddHeaderSpan(const Span& span) {
    // Spans with no size, a negative anchor or an anchor beyond the last header row are rejected.
    if (span.cols < 1 || span.rows < 1 || span.col < 0 || span.row < 0 || span.row >= HeaderRows())
        return false;
    // A span set again on the same anchor replaces the old one (pages rebuild their grids).
    for (auto it = m_headerSpans.begin(); it != m_headerSpans.end();)
        it = (it->col == span.col && it->row == span.row) ? m_headerSpans.erase(it) : std::next(it);
    // The old span on the same anchor has already been erased at this point, so a span rejected
    // below still removes it.
    Span s = span;
    // Rows are clipped to the last header row: anchor row 1 with 5 rows over 3 header rows keeps
    // 2. Columns are not clipped.
    s.rows = qMin(s.rows, HeaderRows() - s.row);
    for (const Span& o : m_headerSpans) {
        // Extents are half-open, so a span over columns 0–1 and one starting at column 2 are
        // apart. Any overlap rejects the new span.
        const bool apart = s.col + s.cols <= o.col || o.col + o.cols <= s.col ||
                           s.row + s.rows <= o.row || o.row + o.rows <= s.row;
        if (!apart) return false;
    }
    m_headerSpans.append(s);
    emit headerDataChanged(Qt::Horizontal, s.col, s.col + s.cols - 1);
    return true;
}

// Returns the first span covering the cell. Otherwise it returns a one-cell span anchored at the
// cell itself, so callers always get a usable span.
CSpreadGridModel::Span CSpreadGridModel::HeaderSpanAt(int col, int index) const {
    for (const Span& s : m_headerSpans)
        if (s.Contains(col, index)) return s;
    return Span{col, index, 1, 1};
}

std::optional<CSpreadGridModel::Colors> CSpreadGridModel::HeaderColors(int col, int index) const {
    auto it = m_headerColors.constFind(HeaderKey(col, index));
    if (it == m_headerColors.cend()) return std::nullopt;
    return *it;
}

void CSpreadGridModel::SetHeaderColors(int col, int index, const Colors& colors) {
    m_headerColors.insert(HeaderKey(col, index), colors);
    emit headerDataChanged(Qt::Horizontal, col, col);
}

std::optional<QFont> CSpreadGridModel::HeaderFont(int col, int index) const {
    auto it = m_headerFonts.constFind(HeaderKey(col, index));
    if (it == m_headerFonts.cend()) return std::nullopt;
    return *it;
}

void CSpreadGridModel::SetHeaderFont(int col, int index, const QFont& font) {
    m_headerFonts.insert(HeaderKey(col, index), font);
    emit headerDataChanged(Qt::Horizontal, col, col);
}

const CSpreadGridCellType& CSpreadGridModel::TypeAt(int col, int row) const {
    const CSpreadGridCellType* t = m_types.Find(col, row);
    // Cells with no type setting share m_defaultType. The returned reference stays valid as long
    // as the model and the layer's setting do.
    return t ? *t : m_defaultType;
}

bool CSpreadGridModel::IsEditable(int col, int row) const {
    // A read-only model, column 0 and any non-data cell are never editable, whatever their type
    // says.
    return !m_readOnly && col >= 1 && IsDataCell(col, row) && TypeAt(col, row).IsEditable();
}

void CSpreadGridModel::NotifyChanged(int col1, int row1, int col2, int row2) {
    // Nothing is emitted while there are no rows. Negative starts and ends widen to the whole
    // axis, as in ClearRange, and all bounds are clamped before being turned into zero-based view
    // rows.
    if (m_maxRows == 0) return;
    col1 = qBound(0, col1 < 0 ? 0 : col1, m_maxCols);
    col2 = qBound(0, col2 < 0 ? m_maxCols : col2, m_maxCols);
    row1 = qBound(1, row1 < 1 ? 1 : row1, m_maxRows);
    row2 = qBound(1, row2 < 1 ? m_maxRows : row2, m_maxRows);
    if (col1 > col2 || row1 > row2) return;
    emit dataChanged(index(row1 - 1, col1), index(row2 - 1, col2));
}
