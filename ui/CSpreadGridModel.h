#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

#include "CSpreadGridCellType.h"
#include "CSpreadGridLayer.h"

// What a CSpreadGrid shows: the cell texts, the column-header rows and every per-cell attribute.
// Model row r-1 is grid row r; model column c is grid column c, column 0 being the row header.
class CSpreadGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Background and text colour, each a Windows COLORREF (0x00BBGGRR).
    struct Colors {
        quint32 back = 0xFFFFFF;
        quint32 fore = 0x000000;
    };
    // Borders drawn over a cell's edges; sides 0 left, 1 right, 2 top, 3 bottom. A style of 0
    // means the grid's own line.
    struct Borders {
        quint8 style[4] = {0, 0, 0, 0};
        quint32 color[4] = {0, 0, 0, 0};
    };
    // A block of cells shown as one; header spans use header-row indexes (0 the first).
    struct Span {
        int col = 0;
        int row = 0;
        int cols = 1;
        int rows = 1;
        bool Contains(int c, int r) const {
            return c >= col && c < col + cols && r >= row && r < row + rows;
        }
    };

    static constexpr int kFirstHeaderRow = -32767;  // row number of the first column-header row

    explicit CSpreadGridModel(QObject* parent = nullptr);

    // A Windows COLORREF (0x00BBGGRR) as a colour, and back.
    static QColor ToColor(quint32 ref) {
        return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
    }
    static quint32 ToRef(const QColor& c) {
        return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int MaxCols() const { return m_maxCols; }
    int MaxRows() const { return m_maxRows; }
    void SetMaxCols(int count);
    void SetMaxRows(int count);

    // Data cells: column 0..MaxCols, row 1..MaxRows.
    bool IsDataCell(int col, int row) const {
        return col >= 0 && col <= m_maxCols && row >= 1 && row <= m_maxRows;
    }
    QString Text(int col, int row) const;
    bool SetText(int col, int row, const QString& text);
    // What the cell shows: currency cells formatted, the row header its number when empty.
    QString DisplayText(int col, int row) const;
    // Empties texts and forgets the single-cell settings inside the range (inclusive).
    void ClearRange(int col1, int row1, int col2, int row2);

    // Column-header rows.
    int HeaderRows() const { return int(m_headerHeights.size()); }
    void SetHeaderRows(int count);
    // Header-row index of a row number (0 and -32767 the first, -32766 the second), or -1.
    int HeaderIndex(int row) const;
    QString HeaderText(int col, int index) const;
    bool SetHeaderText(int col, int index, const QString& text);
    int HeaderHeight(int index) const;
    void SetHeaderHeight(int index, int pixels);
    int HeaderTotalHeight() const;
    const QList<Span>& HeaderSpans() const { return m_headerSpans; }
    bool AddHeaderSpan(const Span& span);
    // The span that covers a header cell, or a one-cell span of the cell itself.
    Span HeaderSpanAt(int col, int index) const;
    std::optional<Colors> HeaderColors(int col, int index) const;
    void SetHeaderColors(int col, int index, const Colors& colors);
    std::optional<QFont> HeaderFont(int col, int index) const;
    void SetHeaderFont(int col, int index, const QFont& font);

    // Attributes of data cells (see CSpreadGridLayer for how -1 and later settings combine).
    const CSpreadGridCellType& TypeAt(int col, int row) const;
    CSpreadGridLayer<CSpreadGridCellType>& Types() { return m_types; }
    CSpreadGridLayer<Colors>& ColorLayer() { return m_colors; }
    const CSpreadGridLayer<Colors>& ColorLayer() const { return m_colors; }
    CSpreadGridLayer<QFont>& FontLayer() { return m_fonts; }
    const CSpreadGridLayer<QFont>& FontLayer() const { return m_fonts; }
    CSpreadGridLayer<Borders>& BorderLayer() { return m_borders; }
    const CSpreadGridLayer<Borders>& BorderLayer() const { return m_borders; }

    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsEditable(int col, int row) const;

    // Tells the views that attributes changed somewhere inside the range.
    void NotifyChanged(int col1, int row1, int col2, int row2);

private:
    // Hands a row's storage over to be freed later, leaving the row empty.
    void RetireRow(QList<QString>& cells);
    void ReleaseRetiredRows();

    int m_maxCols = 0;
    int m_maxRows = 0;
    // Rows are stored lazily: an empty list is a row with no text at all.
    std::vector<QList<QString>> m_data;
    // Rows that a clear emptied whole or a smaller grid gave up, their texts freed a slice at a
    // time between events: a list of a hundred thousand rows holds about a million texts, and
    // freeing them at once (and the allocator gathering up the freed blocks afterwards) would hold
    // the window.
    std::vector<QList<QString>> m_retired;
    bool m_releaseQueued = false;

    QList<int> m_headerHeights;
    QList<QList<QString>> m_headerText;
    QList<Span> m_headerSpans;
    QHash<quint64, Colors> m_headerColors;
    QHash<quint64, QFont> m_headerFonts;

    CSpreadGridLayer<CSpreadGridCellType> m_types;
    CSpreadGridLayer<Colors> m_colors;
    CSpreadGridLayer<QFont> m_fonts;
    CSpreadGridLayer<Borders> m_borders;
    CSpreadGridCellType m_defaultType;
    bool m_readOnly = false;
};
