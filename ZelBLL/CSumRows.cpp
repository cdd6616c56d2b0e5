#include "CSumRows.h"

#include "CSafeQuery.h"

namespace {

// SQLite's kinds of values, as CppSQLite3Query::fieldDataType answers them.
constexpr int kInteger = 1, kFloat = 2, kNull = 5;

// The memory of the last rows that went on this thread, for the next rows read on it. The
// views read their rows anew on every change, tens of thousands of them; memory returned to
// the system and asked for again comes back as fresh pages that it must map and clear one by
// one, which cost the month's statistics a third of the statement's own time. Kept is at most
// what the largest list needed.
struct Spare {
    CSumRows::Cells cells;
    ~Spare();
};
thread_local Spare t_spare;
// Whether t_spare is gone (at the thread's end), so that rows going after it keep their own.
thread_local bool t_spareGone = false;
Spare::~Spare() { t_spareGone = true; }

// Cells without rows, with the memory of the spare cells when they have more.
void TakeSpare(CSumRows::Cells& cells) {
    if (!t_spareGone && t_spare.cells.numbers.capacity() > cells.numbers.capacity())
        std::swap(cells, t_spare.cells);
    cells.utf8.resize(0);  // keeps its memory, as clear() would not
    cells.starts.assign(1, 0);
    cells.numbers.clear();
}

// Keeps the memory of cells that go for the next rows, when it is more than the spare's.
void GiveBack(CSumRows::Cells& cells) {
    if (!t_spareGone && cells.numbers.capacity() > t_spare.cells.numbers.capacity())
        std::swap(cells, t_spare.cells);
}

}  // namespace

CSumRows& CSumRows::operator=(CSumRows&& other) noexcept {
    if (this != &other) {
        GiveBack(m_cells);
        m_columns = std::move(other.m_columns);
        m_nColumns = other.m_nColumns;
        m_cells = std::move(other.m_cells);
    }
    return *this;
}

CSumRows::~CSumRows() { GiveBack(m_cells); }

int CSumRows::Column(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void CSumRows::Reserve(qsizetype rows, qsizetype textBytesPerRow) {
    const size_t cells = size_t(RowCount() + rows) * size_t(m_nColumns);
    m_cells.numbers.reserve(cells);
    m_cells.starts.reserve(cells + 1);
    // The texts of a row vary a little: room for half as much again as the first row's.
    m_cells.utf8.reserve(m_cells.utf8.size() + rows * (textBytesPerRow + textBytesPerRow / 2));
}

void CSumRows::Read(CppSQLite3Query& q, qsizetype rowsAtMost) {
    if (q.isNull()) return;
    if (m_cells.starts.empty()) TakeSpare(m_cells);
    if (m_columns.isEmpty()) {
        m_nColumns = q.numFields();
        for (int i = 0; i < m_nColumns; ++i) m_columns << q.fieldName(i);
    }
    for (bool first = true; !q.eof(); q.nextRow(), first = false) {
        const qsizetype rowStart = m_cells.utf8.size();
        for (int i = 0; i < m_nColumns; ++i) {
            // The number first: reading a number as text may leave only the text behind.
            const int type = q.fieldDataType(i);
            const bool number = type == kInteger || type == kFloat;
            m_cells.numbers.push_back(number ? q.getFloatField(i) : 0.0);
            if (type != kNull) m_cells.utf8 += q.fieldUtf8(i);
            m_cells.starts.push_back(m_cells.utf8.size());
        }
        if (first && rowsAtMost > 1) Reserve(rowsAtMost - 1, m_cells.utf8.size() - rowStart);
    }
}

CSumRows ReadSumRows(CppSQLite3DB& db, const QString& sql, const QString& head, const QString& tail,
                     qsizetype rowsAtMost) {
    CSumRows rows;
    CppSQLite3Query q = CSafeQuery::Run(db, sql, nullptr, head, tail);
    try {
        rows.Read(q, rowsAtMost);
    } catch (const CppSQLite3Exception&) {
        // A failure between rows leaves the rows read until then, as a list read row by row.
    }
    return rows;
}
