#pragma once

#include <QHash>

#include <array>
#include <memory>
#include <optional>
#include <type_traits>

// One attribute of the grid's data cells (cell type, colours, font, borders) set on a cell, a
// whole column (row -1), a whole row (column -1) or the whole grid (-1, -1). The latest setting
// that covers a cell wins, as it does when a range is painted over: setting a column after some
// of its cells overrides them, and a cell set afterwards overrides the column again. Settings of
// a column or a row also cover rows and columns added later.
//
// Large values (cell types) are kept once for every cell given an equal one: a page that sets
// the same few types on each row of a list of tens of thousands of rows holds a few copies, not
// one per cell.
template <class T>
class CSpreadGridLayer {
public:
    void Set(int col, int row, const T& value) {
        const quint64 seq = ++m_seq;
        const Entry entry{Store(value), seq};
        if (col < 0 && row < 0) {
            m_all = entry;
            m_cols.clear();
            m_rows.clear();
            m_cells.clear();
        } else if (row < 0) {
            m_cols.insert(col, entry);
        } else if (col < 0) {
            m_rows.insert(row, entry);
        } else {
            m_cells.insert(Key(col, row), entry);
        }
    }

    // The setting at exactly this level (no inheritance), for read-modify-write callers.
    const T* Exact(int col, int row) const {
        const Entry* e = nullptr;
        if (col < 0 && row < 0)
            e = m_all ? &*m_all : nullptr;
        else if (row < 0)
            e = Lookup(m_cols, col);
        else if (col < 0)
            e = Lookup(m_rows, row);
        else
            e = Lookup(m_cells, Key(col, row));
        return e ? &e->Value() : nullptr;
    }

    // The setting that covers the cell, or null when nothing was ever set for it.
    const T* Find(int col, int row) const {
        const Entry* best = m_all ? &*m_all : nullptr;
        auto take = [&best](const Entry* e) {
            if (e && (!best || e->seq > best->seq)) best = e;
        };
        if (!m_cols.isEmpty()) take(Lookup(m_cols, col));
        if (!m_rows.isEmpty()) take(Lookup(m_rows, row));
        if (!m_cells.isEmpty()) take(Lookup(m_cells, Key(col, row)));
        return best ? &best->Value() : nullptr;
    }

    // Forgets the settings of single cells inside the range (inclusive); column, row and grid
    // settings stay.
    void ClearCells(int col1, int row1, int col2, int row2) {
        if (m_cells.isEmpty()) return;
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            const int c = int(it.key() & 0xFFFFFFFFu);
            const int r = int(it.key() >> 32);
            if (c >= col1 && c <= col2 && r >= row1 && r <= row2)
                it = m_cells.erase(it);
            else
                ++it;
        }
    }

    // Drops what lies beyond a smaller grid, so that cells added again start plain.
    void Truncate(int maxCol, int maxRow) {
        for (auto it = m_cols.begin(); it != m_cols.end();)
            it = it.key() > maxCol ? m_cols.erase(it) : std::next(it);
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = it.key() > maxRow ? m_rows.erase(it) : std::next(it);
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            const int c = int(it.key() & 0xFFFFFFFFu);
            const int r = int(it.key() >> 32);
            it = (c > maxCol || r > maxRow) ? m_cells.erase(it) : std::next(it);
        }
    }

private:
    static constexpr bool kShared = sizeof(T) > 64;
    using Stored = std::conditional_t<kShared, std::shared_ptr<const T>, T>;

    struct Entry {
        Stored value;
        quint64 seq;
        const T& Value() const {
            if constexpr (kShared)
                return *value;
            else
                return value;
        }
    };

    // A shared copy of a large value: one of the last few distinct values set when it equals
    // one of them (a list's rows take turns with a handful of types), else a new one.
    Stored Store(const T& value) {
        if constexpr (kShared) {
            for (const std::shared_ptr<const T>& recent : m_recent)
                if (recent && *recent == value) return recent;
            auto made = std::make_shared<const T>(value);
            m_recent[m_nextRecent] = made;
            m_nextRecent = (m_nextRecent + 1) % int(m_recent.size());
            return made;
        } else {
            return value;
        }
    }

    static quint64 Key(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }
    template <class K>
    static const Entry* Lookup(const QHash<K, Entry>& h, const K& k) {
        auto it = h.constFind(k);
        return it == h.cend() ? nullptr : &it.value();
    }

    std::optional<Entry> m_all;
    QHash<int, Entry> m_cols;
    QHash<int, Entry> m_rows;
    QHash<quint64, Entry> m_cells;
    quint64 m_seq = 0;
    std::array<std::shared_ptr<const T>, kShared ? 8 : 0> m_recent{};
    int m_nextRecent = 0;
};
