/*
 * Builds one worksheet in memory as a map of text and number cells, together with a list of merged
 * blocks, and saves it as an .xlsx file through libxlsxwriter. Callers fill cells with SetText,
 * SetNumber and SetValue and add merges with Merge, then call Save. Save writes to a temporary
 * file next to the target, syncs it and renames it over the target. writeFile lays out the cells,
 * the merges and, in grid look, the borders around the written extent. The three Write*Table
 * helpers each fill a writer from one kind of source: a grid table, a database query or a list of
 * rows.
 */
#include "CSheetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "CppSQLite3Query.h"

namespace {

// The longest text a cell of the format holds.
constexpr qsizetype kMaxCellText = 32767;

// The number a numeric column's text stands for, once the separators and currency signs the
// pages show are gone.
bool readNumber(const QString& text, double* value) {
    // Separators, dollar signs and the other currency sign are removed before parsing: "1,234.50"
    // gives 1234.5. Empty text, text that is not a number and infinite results give false.
    QString bare = text;
    bare.remove(u',');
    bare.remove(u'$');
    bare.remove(QChar(0xFFE5));
    bare = bare.trimmed();
    if (bare.isEmpty()) return false;
    bool ok = false;
    const double number = bare.toDouble(&ok);
    if (!ok || !std::isfinite(number)) return false;
    *value = number;
    return true;
}

// A new file gets the permissions the user's mask allows, not the owner-only ones of a
// temporary file.
QFileDevice::Permissions defaultPermissions() {
    // umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this gives 0644: the owner may read and write, while group and others may
    // only read.
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR) p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP) p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH) p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) p |= QFileDevice::WriteOther;
    return p;
}

QString lxwErrorText(lxw_error error) { return QString::fromUtf8(lxw_strerror(error)); }

}  // namespace

CSheetWriter::ColumnKind CSheetWriter::KindOf(const QString& entry, bool rowNumbers) {
    bool ok = false;
    // "2" or more makes a Number column. "1" makes a RowNumber column only when row numbers are
    // asked for. Zero, negative values and text that is not an integer all give Text.
    const int value = entry.trimmed().toInt(&ok);
    if (!ok) return ColumnKind::Text;
    if (value == 1) return rowNumbers ? ColumnKind::RowNumber : ColumnKind::Text;
    return value > 1 ? ColumnKind::Number : ColumnKind::Text;
}

QList<CSheetWriter::ColumnKind> CSheetWriter::KindsOf(const QStringList& entries, qsizetype count,
                                                      bool rowNumbers) {
    QList<ColumnKind> kinds;
    // Entries missing past the end of the list make Text columns, so the result always has count
    // entries.
    for (qsizetype k = 0; k < count; ++k)
        kinds << (k < entries.size() ? KindOf(entries[k], rowNumbers) : ColumnKind::Text);
    return kinds;
}

QString CSheetWriter::DefaultFileName(const QString& title, const QString& timeText) {
    QString name = title + u'_' + timeText + QStringLiteral(".xlsx");
    // Separators are removed from the title as well as from the time: "A-B" and "10:30:05" give
    // "AB_103005.xlsx".
    for (QChar c : {QChar(u'-'), QChar(u':'), QChar(u' '), QChar(u'/'), QChar(u'\\')})
        name.remove(c);
    return name;
}

void CSheetWriter::SetText(int row, int column, const QString& text) {
    Cell cell;
    // Text is cut to the longest a cell holds. A later call at the same place replaces the earlier
    // cell.
    cell.text = text.left(kMaxCellText);
    m_cells.insert(qMakePair(row, column), cell);
}

void CSheetWriter::SetNumber(int row, int column, double value) {
    Cell cell;
    cell.isNumber = true;
    cell.number = value;
    m_cells.insert(qMakePair(row, column), cell);
}

void CSheetWriter::SetValue(int row, int column, const QString& value, ColumnKind kind) {
    double number = 0.0;
    // A Number column whose text does not parse is kept as text. Empty text writes nothing and
    // leaves any earlier cell in place.
    if (kind == ColumnKind::Number && readNumber(value, &number))
        SetNumber(row, column, number);
    else if (!value.isEmpty())
        SetText(row, column, value);
}

void CSheetWriter::Merge(int row1, int column1, int row2, int column2) {
    // Coordinates are 1-based and inclusive. Nothing is checked until writeFile.
    m_merges << Block{row1, column1, row2, column2};
}

bool CSheetWriter::Save(const QString& path) {
    m_strError.clear();
    const QFileInfo target(path);
    if (path.isEmpty() || target.fileName().isEmpty()) {
        m_strError = QString::fromUtf8("没有指定文件");
        return false;
    }
    if (target.isDir()) {
        m_strError = QString::fromUtf8("%1是一个文件夹").arg(path);
        return false;
    }
    // The temporary file sits in the target's folder, so the rename stays on one file system and
    // replaces the target in a single step. The leading dot keeps it hidden while it is written.
    QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    // The file must outlive this object, because it is renamed or removed by hand below.
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_strError =
            QString::fromUtf8("无法在%1中写文件：%2")
                .arg(QDir::toNativeSeparators(target.absolutePath()), reserve.errorString());
        return false;
    }
    const QString temp = reserve.fileName();
    // The file is closed so that libxlsxwriter can create it again by name.
    reserve.close();
    if (!writeFile(temp)) {
        QFile::remove(temp);
        return false;
    }
    // The data must be on the disk before the name points at it.
    QFile written(temp);
    if (!written.open(QIODevice::ReadWrite) || !written.flush() || ::fsync(written.handle()) != 0) {
        m_strError = QString::fromUtf8("无法写入文件：%1").arg(written.errorString());
        written.close();
        QFile::remove(temp);
        return false;
    }
    written.close();
    // A temporary file is made owner-only, so it is given the usual permissions before it takes
    // the target's name.
    QFile::setPermissions(temp, defaultPermissions());
    // rename replaces an existing target, and the old file stays whole until this succeeds.
    if (std::rename(QFile::encodeName(temp).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        m_strError = QString::fromUtf8("无法保存文件%1").arg(QDir::toNativeSeparators(path));
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool CSheetWriter::writeFile(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    lxw_workbook* book = workbook_new(name.constData());
    if (!book) {
        m_strError = QString::fromUtf8("无法建立工作簿");
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Sheet1");
    // Once error is set, every later step is skipped, but the workbook is still closed below.
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    // The extent of what is written, for the border around it.
    int lastRow = 0, lastColumn = 0;
    // The extent includes merged blocks, so a merge that reaches beyond the last cell still gets
    // the outer border.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        lastRow = qMax(lastRow, it.key().first);
        lastColumn = qMax(lastColumn, it.key().second);
    }
    for (const Block& b : m_merges) {
        lastRow = qMax(lastRow, b.row2);
        lastColumn = qMax(lastColumn, b.column2);
    }

    // One format per combination of the border's sides: left 1, right 2, top 4, bottom 8.
    lxw_format* formats[16] = {};
    // The border depends on where a cell or block touches the extent. For example, the top-left
    // cell of the sheet gets 1 | 4 = 5, which means left and top lines. Each combination is made
    // once and then reused. Without grid look no format is used.
    auto formatFor = [&](int row1, int column1, int row2, int column2) -> lxw_format* {
        if (!m_bGridLook) return nullptr;
        const int sides = (column1 == 1 ? 1 : 0) | (column2 == lastColumn ? 2 : 0) |
                          (row1 == 1 ? 4 : 0) | (row2 == lastRow ? 8 : 0);
        if (!formats[sides]) {
            lxw_format* f = workbook_add_format(book);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            if (sides & 1) format_set_left(f, LXW_BORDER_THIN);
            if (sides & 2) format_set_right(f, LXW_BORDER_THIN);
            if (sides & 4) format_set_top(f, LXW_BORDER_THIN);
            if (sides & 8) format_set_bottom(f, LXW_BORDER_THIN);
            formats[sides] = f;
        }
        return formats[sides];
    };
    auto inMerge = [&](int row, int column) {
        for (const Block& b : m_merges)
            if (row >= b.row1 && row <= b.row2 && column >= b.column1 && column <= b.column2)
                return true;
        return false;
    };
    // Rows and columns are 1-based here and 0-based in the library, hence the minus one.
    auto writeCell = [&](int row, int column, const Cell& cell, lxw_format* format) {
        if (cell.isNumber)
            return worksheet_write_number(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                          cell.number, format);
        const QByteArray text = cell.text.toUtf8();
        return worksheet_write_string(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                      text.constData(), format);
    };
    auto valid = [](int row, int column) {
        return row >= 1 && row <= LXW_ROW_MAX && column >= 1 && column <= LXW_COL_MAX;
    };

    if (error == LXW_NO_ERROR && m_bGridLook) {
        lxw_format* centred = workbook_add_format(book);
        format_set_align(centred, LXW_ALIGN_CENTER);
        format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);
        // Every column is 15 wide and centred, so cells that are written without a format still
        // look like the grid.
        error = worksheet_set_column(sheet, 0, LXW_COL_MAX - 1, 15, centred);
    }
    for (auto it = m_cells.cbegin(); error == LXW_NO_ERROR && it != m_cells.cend(); ++it) {
        const int row = it.key().first, column = it.key().second;
        if (!valid(row, column)) {
            error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
        // Cells inside a merge are skipped. Only the block's top-left cell is written, below, and
        // the others are lost.
        if (inMerge(row, column)) continue;
        error = writeCell(row, column, it.value(), formatFor(row, column, row, column));
    }
    for (const Block& b : m_merges) {
        if (error != LXW_NO_ERROR) break;
        if (!valid(b.row1, b.column1) || !valid(b.row2, b.column2)) {
            error = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            break;
        }
        lxw_format* format = formatFor(b.row1, b.column1, b.row2, b.column2);
        // The merge is written with an empty text, and then the top-left cell is written again
        // with its content and the block's format.
        error = worksheet_merge_range(sheet, lxw_row_t(b.row1 - 1), lxw_col_t(b.column1 - 1),
                                      lxw_row_t(b.row2 - 1), lxw_col_t(b.column2 - 1), "", format);
        const auto first = m_cells.constFind(qMakePair(b.row1, b.column1));
        if (error == LXW_NO_ERROR && first != m_cells.cend())
            error = writeCell(b.row1, b.column1, first.value(), format);
    }
    // The edge cells nobody wrote still carry their side of the border.
    if (m_bGridLook) {
        for (int row = 1; error == LXW_NO_ERROR && row <= lastRow; ++row) {
            for (int column = 1; error == LXW_NO_ERROR && column <= lastColumn; ++column) {
                const bool edge = row == 1 || row == lastRow || column == 1 || column == lastColumn;
                if (!edge) {
                    // Inside rows only the first and last columns need a blank. For example, with
                    // lastColumn 10, column 2 jumps to 9, and the ++ then brings it to 10.
                    column = qMax(column, lastColumn - 1);
                    continue;
                }
                if (m_cells.contains(qMakePair(row, column)) || inMerge(row, column)) continue;
                error = worksheet_write_blank(sheet, lxw_row_t(row - 1), lxw_col_t(column - 1),
                                              formatFor(row, column, row, column));
            }
        }
    }
    // The workbook is always closed, which also frees it. Its error is reported only when nothing
    // failed before.
    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) {
        m_strError = QString::fromUtf8("无法写入电子表格：%1").arg(lxwErrorText(error));
        return false;
    }
    return true;
}

bool CSheetWriter::WriteGridTable(const QString& path, const GridTable& table, QString* error) {
    CSheetWriter writer;
    writer.SetGridLook(true);
    // The header decides the number of columns. Row cells beyond it are ignored.
    const qsizetype columns = table.header.size();
    for (qsizetype i = 0; i < columns; ++i) writer.SetText(1, int(i) + 1, table.header[i]);
    // Layouts 1 and 2 have a second header row, whose texts start under column 5.
    const bool twoRows = table.layout == 1 || table.layout == 2;
    if (twoRows)
        for (qsizetype j = 0; j < table.header2.size(); ++j)
            writer.SetText(2, int(j) + 5, table.header2[j]);

    const QList<ColumnKind> kinds = KindsOf(table.kinds, columns, true);
    // Data starts on the row after firstRowOffset. With an offset of 2, the first data row is row
    // 3.
    const int firstRow = table.firstRowOffset + 1;
    for (qsizetype r = 0; r < table.rows.size(); ++r) {
        const QStringList& cells = table.rows[r];
        for (qsizetype k = 0; k < columns; ++k) {
            const int row = firstRow + int(r), column = int(k) + 1;
            // A row-number column gets the 1-based position of the row, whatever the row holds.
            if (kinds[k] == ColumnKind::RowNumber)
                writer.SetNumber(row, column, double(r + 1));
            else if (k < cells.size())
                writer.SetValue(row, column, cells[k], kinds[k]);
        }
    }
    if (table.hasTotals) {
        const int row = firstRow + int(table.rows.size());
        writer.SetText(row, 1, QString::fromUtf8("合计"));
        if (twoRows) {
            for (qsizetype j = 0; j < table.header2.size(); ++j) {
                // Totals are written from column 5 on, one for each second-row header. Their
                // values come from the same positions in table.totals.
                const qsizetype k = j + 4;
                const QString value = k < table.totals.size() ? table.totals[k] : QString();
                const ColumnKind kind = k < columns ? kinds[k] : ColumnKind::Text;
                writer.SetValue(row, int(k) + 1, value,
                                kind == ColumnKind::RowNumber ? ColumnKind::Text : kind);
            }
        }
    }
    if (twoRows) {
        // Columns 1 to 4 span both header rows. Two groups follow in row 1, each as wide as its
        // sub-columns: layout 1 merges 5–6 and 7–8, and layout 2 merges 5–7 and 8–10.
        for (int c = 1; c <= 4; ++c) writer.Merge(1, c, 2, c);
        const int group = table.layout == 1 ? 2 : 3;
        writer.Merge(1, 5, 1, 4 + group);
        writer.Merge(1, 5 + group, 1, 4 + 2 * group);
    }
    const bool saved = writer.Save(path);
    if (!saved && error) *error = writer.ErrorText();
    return saved;
}

bool CSheetWriter::WriteQueryTable(const QString& path, CppSQLite3Query query,
                                   const QStringList& header, const QStringList& fields,
                                   const QStringList& kinds, QString* error) {
    CSheetWriter writer;
    const qsizetype columns = fields.size();
    // Headers are written only for columns that have a field. Extra header texts are dropped.
    for (qsizetype i = 0; i < columns && i < header.size(); ++i)
        writer.SetText(1, int(i) + 1, header[i]);
    const QList<ColumnKind> kindList = KindsOf(kinds, columns, false);
    QList<int> indexes;
    // Field names are resolved once. A name the query does not have gives a negative index, and
    // its column stays empty.
    for (const QString& field : fields) indexes << query.fieldIndex(field);
    int row = 2;
    // The query is read from its current row to the end, and its rows go from sheet row 2 on.
    for (; !query.eof(); query.nextRow(), ++row) {
        for (qsizetype k = 0; k < columns; ++k) {
            const int index = indexes[k];
            if (index < 0 || query.fieldIsNull(index)) continue;
            const int type = query.fieldDataType(index);
            // Numbers the database holds as numbers go out exactly, not through their text.
            if (kindList[k] == ColumnKind::Number && (type == 1 || type == 2))
                writer.SetNumber(row, int(k) + 1, query.getFloatField(index));
            else if (kindList[k] == ColumnKind::Number)
                writer.SetValue(row, int(k) + 1, query.fieldValue(index), kindList[k]);
            else
                writer.SetText(row, int(k) + 1, query.fieldValue(index));
        }
    }
    // The query is finalized before saving, whether or not the save then succeeds.
    query.finalize();
    const bool saved = writer.Save(path);
    if (!saved && error) *error = writer.ErrorText();
    return saved;
}

bool CSheetWriter::WriteListTable(const QString& path, const QStringList& header,
                                  const QList<QStringList>& rows, const QStringList& kinds,
                                  QString* error) {
    CSheetWriter writer;
    const qsizetype columns = header.size();
    for (qsizetype i = 0; i < columns; ++i) writer.SetText(1, int(i) + 1, header[i]);
    const QList<ColumnKind> kindList = KindsOf(kinds, columns, false);
    for (qsizetype n = 0; n < rows.size(); ++n) {
        for (qsizetype k = 0; k < columns && k < rows[n].size(); ++k) {
            const QString& field = rows[n][k];
            // A leading apostrophe forces text and is removed: "'007" is written as the text
            // "007", not as the number 7.
            if (field.startsWith(u'\''))
                writer.SetText(int(n) + 2, int(k) + 1, field.mid(1));
            else
                writer.SetValue(int(n) + 2, int(k) + 1, field, kindList[k]);
        }
    }
    const bool saved = writer.Save(path);
    if (!saved && error) *error = writer.ErrorText();
    return saved;
}
