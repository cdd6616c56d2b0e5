/*
 * Reads one worksheet of an .xls or .xlsx file into a map from (row, column) to display text. Open
 * resets all state, picks the reader from the file's first bytes, sets that format's row and
 * column limits, and hands over to openXls or openXlsx. Both readers turn each cell into text with
 * the same helpers for numbers, dates and booleans, and store it through put, which drops cells
 * beyond the limits and removes empty ones. Only after a successful read does measure derive the
 * used range from the stored cells.
 */
#include "CSheetReader.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

#include "CXlsWorkbookStream.h"

namespace {

// A part larger than this is not a worksheet anyone imports by hand; it is refused rather
// than unpacked into memory.
constexpr zip_uint64_t kMaxPartBytes = 64u * 1024 * 1024;
// A few bytes of a compressed part can name millions of cells; far more than any list kept
// by hand is refused before it takes the memory.
constexpr qsizetype kMaxCells = 1000000;

// The message names kMaxCells itself, so it stays in step with the limit the readers check.
QString tooManyCellsText() {
    return QString::fromUtf8("工作表的单元格超过%1个，文件过大").arg(kMaxCells);
}

// Fifteen significant digits, with exponent notation only when needed: 12.5 gives "12.5",
// 13800000000 gives "13800000000" and 0.1 + 0.2 gives "0.3".
QString numberText(double value) { return QString::number(value, 'G', 15); }

// A serial day number of the spreadsheet (days since 1899-12-30, or since 1904-01-01 in the
// 1904 system) as text.
QString serialDateText(double serial, bool system1904) {
    // The value is rounded to whole seconds before it is split, so a serial such as 1.99999999
    // lands on the next day at 00:00:00 rather than 23:59:59. Example: 1.25 gives 108000 seconds,
    // that is 1 day and 21600 seconds, so "1899-12-31 06:00:00".
    const QDate base = system1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const qint64 totalSeconds = qint64(std::llround(serial * 86400.0));
    const qint64 days = totalSeconds / 86400;
    const int seconds = int(totalSeconds % 86400);
    const QTime time = QTime(0, 0).addSecs(seconds);
    // In the 1900 system a serial below 1 has no real day, so only the time is shown: 0.5 gives
    // "12:00:00".
    if (serial < 1.0 && !system1904) return time.toString(QStringLiteral("HH:mm:ss"));
    const QString date = base.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    return seconds == 0 ? date : date + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

// Whether a number format shows a date or a time: the built-in date formats, or a custom
// code with date or time letters outside its quoted texts and bracketed parts.
bool isDateFormat(int id, const QString& code) {
    // Built-in format ids count as dates whatever their code is.
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty()) return false;
    QString bare;
    bool quoted = false;
    int bracket = 0;
    // Quoted text, the character after a backslash and bracketed parts such as colours or
    // conditions are skipped. What remains is lowered, so "[Red]0.00" leaves "0.00" and shows no
    // date. A code like 0"d" also shows no date, because its d is quoted.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'[')
            ++bracket;
        else if (c == u']')
            bracket = qMax(0, bracket - 1);
        else if (bracket == 0)
            bare += c.toLower();
    }
    // Only these five letters decide. "General" and "0.00E+00" hold none of them and stay numbers,
    // while "yyyy-mm-dd" holds several.
    for (QChar c : bare)
        if (c == u'y' || c == u'd' || c == u'h' || c == u's' || c == u'm') return true;
    return false;
}

// Whether a number format shows TRUE and FALSE, as LibreOffice saves its booleans:
// "TRUE";"TRUE";"FALSE".
bool isBooleanFormat(const QString& code) {
    // Quotes are removed before comparing, so the quoted form "TRUE";"TRUE";"FALSE" matches, in
    // any case. An empty code never matches.
    QString bare = code;
    bare.remove(u'"');
    return bare.compare(QLatin1String("TRUE;TRUE;FALSE"), Qt::CaseInsensitive) == 0;
}

QString booleanText(double value) {
    // Any non-zero value reads as TRUE, including negative numbers and fractions.
    return value != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// "B12" as (12, 2); (0, 0) when the text is not a cell reference within the limits given.
QPair<int, int> cellRef(QStringView ref, int maxRow, int maxColumn) {
    // Letters build a base-26 column, with A as 1: "AA1" gives column 26 + 1 = 27. Each step is
    // checked against the limits, so a long run of letters or digits stops before it can overflow
    // an int.
    int column = 0, row = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const int letter = ref[i].toUpper().unicode() - u'A' + 1;
        // isLetter accepts any Unicode letter, so letters outside A to Z are turned away here.
        if (letter < 1 || letter > 26) return {0, 0};
        column = column * 26 + letter;
        if (column > maxColumn) return {0, 0};
    }
    for (; i < ref.size() && ref[i].isDigit(); ++i) {
        row = row * 10 + ref[i].digitValue();
        if (row > maxRow) return {0, 0};
    }
    // A reference must be letters then digits with nothing after them: "1A", "B" and "B0" all give
    // (0, 0).
    if (i != ref.size() || column <= 0 || row <= 0) return {0, 0};
    return {row, column};
}

class ZipArchive {
public:
    // A file that libzip cannot open leaves m_zip null, and isOpen reports it. The error code is
    // not kept.
    explicit ZipArchive(const QString& path) {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    }
    ~ZipArchive() {
        // zip_discard closes the archive without writing anything back.
        if (m_zip) zip_discard(m_zip);
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool isOpen() const { return m_zip != nullptr; }
    // The part's bytes; ok false when it is missing, too large or cannot be read.
    QByteArray part(const QString& name, bool* ok) const {
        *ok = false;
        zip_stat_t st;
        zip_stat_init(&st);
        const QByteArray n = name.toUtf8();
        // The size comes from the zip's directory. Parts without a known size, or larger than
        // kMaxPartBytes, are refused before any memory is taken.
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxPartBytes)
            return {};
        zip_file_t* f = zip_fopen(m_zip, n.constData(), 0);
        if (!f) return {};
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        // A short read means a damaged part. It fails instead of returning bytes that are only
        // partly filled.
        if (got != zip_int64_t(st.size)) return {};
        *ok = true;
        return data;
    }

private:
    zip_t* m_zip = nullptr;
};

bool isRelationshipId(const QXmlStreamAttribute& a) {
    // Matches an attribute whose local name is "id" in any relationships namespace, so r:id is
    // found whatever prefix the file gives the namespace.
    return a.name() == QLatin1String("id") && a.namespaceUri().contains(u"relationships");
}

}  // namespace

bool CSheetReader::Open(const QString& path, int sheet) {
    // Everything is reset first, so a failed Open never leaves the previous file's cells, names or
    // range behind.
    m_cells.clear();
    m_unsolved.clear();
    m_sheetNames.clear();
    m_nSheet = 0;
    m_nFirstRow = m_nFirstColumn = m_nRows = m_nColumns = 0;
    m_strError.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_strError = QString::fromUtf8("无法打开文件%1").arg(path);
        return false;
    }
    // The format is told by the first eight bytes, not by the extension, so a renamed file still
    // opens with the right reader.
    const QByteArray magic = file.read(8);
    file.close();
    bool opened = false;
    if (magic.startsWith("PK\x03\x04")) {
        // The limits must be set before either reader runs, because put checks every cell against
        // them.
        m_nMaxRow = 1048576;
        m_nMaxColumn = 16384;
        opened = openXlsx(path, sheet);
    } else if (magic.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        m_nMaxRow = 65536;
        m_nMaxColumn = 256;
        opened = openXls(path, sheet);
    } else {
        m_strError = QString::fromUtf8("%1不是电子表格文件").arg(path);
        return false;
    }
    if (!opened) {
        // Cells read before the failure are discarded. The sheet names and the sheet index are
        // kept, so a caller can still list the sheets after a bad index.
        m_cells.clear();
        m_unsolved.clear();
        return false;
    }
    // The range is only measured after a full read, so it always matches what CellText can return.
    measure();
    return true;
}

QString CSheetReader::CellText(int row, int column) const {
    // A cell that was never stored, including any outside the limits, gives an empty text.
    return m_cells.value(qMakePair(row, column));
}

bool CSheetReader::IsUnsolvedFormula(int row, int column) const {
    return m_unsolved.contains(qMakePair(row, column));
}

void CSheetReader::put(int row, int column, const QString& text) {
    // Out-of-range cells are dropped here. Both readers rely on this by passing a row or column
    // one past the limit for cells they mean to skip.
    if (row <= 0 || column <= 0 || row > m_nMaxRow || column > m_nMaxColumn) return;
    // An empty text removes the cell, so an empty cell later in the file erases an earlier one at
    // the same place, and empty cells never count towards the range or kMaxCells.
    if (text.isEmpty())
        m_cells.remove(qMakePair(row, column));
    else
        m_cells.insert(qMakePair(row, column), text);
}

void CSheetReader::measure() {
    m_nFirstRow = m_nFirstColumn = m_nRows = m_nColumns = 0;
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it) {
        const int row = it.key().first, column = it.key().second;
        // Zero means "not set yet", which works because stored rows and columns are always at
        // least 1.
        m_nFirstRow = m_nFirstRow == 0 ? row : qMin(m_nFirstRow, row);
        m_nFirstColumn = m_nFirstColumn == 0 ? column : qMin(m_nFirstColumn, column);
        m_nRows = qMax(m_nRows, row);
        m_nColumns = qMax(m_nColumns, column);
    }
}

bool CSheetReader::openXls(const QString& path, int sheet) {
    CXlsWorkbookStream stream;
    QString streamError;
    if (!stream.Open(path, &streamError)) {
        m_strError = QString::fromUtf8("无法读取电子表格：%1").arg(streamError);
        return false;
    }
    const QList<CXlsWorkbookStream::Sheet>& sheets = stream.Sheets();
    for (const CXlsWorkbookStream::Sheet& s : sheets) m_sheetNames << s.name;
    // The active tab is taken from the stream unchecked, so an out-of-range value fails with the
    // message below.
    if (sheet == kActiveSheet) sheet = stream.ActiveTab();
    m_nSheet = sheet;
    if (sheet < 0 || sheet >= sheets.size()) {
        m_strError = QString::fromUtf8("找不到第%1个工作表").arg(sheet + 1);
        return false;
    }
    for (const CXlsWorkbookStream::Cell& cell : stream.ScanCells(sheet)) {
        // The limit counts stored cells only. Empty cells do not use it up, since put never stores
        // them.
        if (m_cells.size() >= kMaxCells) {
            m_strError = tooManyCellsText();
            return false;
        }
        QString text;
        switch (cell.kind) {
            case CXlsWorkbookStream::Cell::Number: {
                // A number's display depends on the format of its cell style. A boolean format is
                // checked before a date format, because a boolean code holds no date letters.
                const int format = stream.FormatOfStyle(cell.xf);
                const QString code = stream.FormatCode(format);
                if (isBooleanFormat(code))
                    text = booleanText(cell.number);
                else if (isDateFormat(format, code))
                    text = serialDateText(cell.number, stream.Is1904());
                else
                    text = numberText(cell.number);
                break;
            }
            case CXlsWorkbookStream::Cell::Text:
                text = cell.text;
                break;
            case CXlsWorkbookStream::Cell::Boolean:
                text = booleanText(cell.number);
                break;
            // Other kinds, such as errors or blanks, keep an empty text, and put then removes any
            // cell there.
            default:
                break;
        }
        // The stream counts from zero. The reader counts from one, as the spreadsheet shows it.
        put(cell.row + 1, cell.column + 1, text);
    }
    return true;
}

bool CSheetReader::openXlsx(const QString& path, int sheet) {
    ZipArchive zip(path);
    if (!zip.isOpen()) {
        m_strError = QString::fromUtf8("无法读取电子表格");
        return false;
    }
    bool ok = false;

    // The sheets in their order, with the parts that hold them.
    const QByteArray workbook = zip.part(QStringLiteral("xl/workbook.xml"), &ok);
    if (!ok) {
        m_strError = QString::fromUtf8("文件中没有工作簿");
        return false;
    }
    QStringList sheetIds;
    bool system1904 = false;
    int activeTab = 0;
    {
        QXmlStreamReader xml(workbook);
        while (!xml.atEnd()) {
            // Only three elements of the workbook are used: each sheet's name and relationship id,
            // the first non-zero activeTab of a workbookView, and the date system.
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("sheet")) {
                m_sheetNames << xml.attributes().value(QLatin1String("name")).toString();
                QString id;
                for (const QXmlStreamAttribute& a : xml.attributes())
                    if (isRelationshipId(a)) id = a.value().toString();
                sheetIds << id;
            } else if (xml.name() == QLatin1String("workbookView") && activeTab == 0) {
                activeTab = xml.attributes().value(QLatin1String("activeTab")).toInt();
            } else if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView v = xml.attributes().value(QLatin1String("date1904"));
                system1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
    }
    if (sheet == kActiveSheet)
        sheet = activeTab >= 0 && activeTab < sheetIds.size() ? activeTab : 0;
    m_nSheet = sheet;
    if (sheet < 0 || sheet >= sheetIds.size()) {
        m_strError = QString::fromUtf8("找不到第%1个工作表").arg(sheet + 1);
        return false;
    }
    QString sheetPart;
    {
        // A missing relationships part leaves the reader with no content. The loop then ends at
        // once, and the fallback part name below is used.
        const QByteArray rels = zip.part(QStringLiteral("xl/_rels/workbook.xml.rels"), &ok);
        QXmlStreamReader xml(rels);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement ||
                xml.name() != QLatin1String("Relationship"))
                continue;
            if (xml.attributes().value(QLatin1String("Id")) != sheetIds[sheet]) continue;
            const QString target = xml.attributes().value(QLatin1String("Target")).toString();
            // A target starting with '/' is relative to the package root. Any other target is
            // relative to "xl/": "worksheets/sheet2.xml" gives "xl/worksheets/sheet2.xml".
            sheetPart = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    // The fallback part name follows the sheet's position: sheet index 1 gives
    // "xl/worksheets/sheet2.xml".
    if (sheetPart.isEmpty()) sheetPart = QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet + 1);

    // Texts shared by the cells; the phonetic runs of a text are not part of it.
    QStringList shared;
    {
        const QByteArray sst = zip.part(QStringLiteral("xl/sharedStrings.xml"), &ok);
        QXmlStreamReader xml(sst);
        QString current;
        int phonetic = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            // Plain texts and rich-text runs both arrive as t elements inside si, so both are
            // appended. The phonetic counter keeps t elements inside rPh out of the text.
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == QLatin1String("si"))
                    current.clear();
                else if (xml.name() == QLatin1String("rPh"))
                    ++phonetic;
                else if (xml.name() == QLatin1String("t") && phonetic == 0)
                    current += xml.readElementText();
            } else if (token == QXmlStreamReader::EndElement) {
                // Each si adds exactly one entry, even an empty one, so positions in the list
                // match the indexes that cells use.
                if (xml.name() == QLatin1String("si"))
                    shared << current;
                else if (xml.name() == QLatin1String("rPh"))
                    --phonetic;
            }
        }
    }

    // Which cell styles show dates, and which booleans.
    QSet<int> dateStyles, booleanStyles;
    {
        const QByteArray styles = zip.part(QStringLiteral("xl/styles.xml"), &ok);
        QXmlStreamReader xml(styles);
        // Custom formats are collected as they are met. An xf finds its code only if the numFmt
        // came before it in the part, and the built-in ids need no code.
        QHash<int, QString> customFormats;
        bool inCellXfs = false;
        int xfIndex = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const auto attrs = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    customFormats.insert(attrs.value(QLatin1String("numFmtId")).toInt(),
                                         attrs.value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                    const int id = attrs.value(QLatin1String("numFmtId")).toInt();
                    if (isBooleanFormat(customFormats.value(id)))
                        booleanStyles.insert(xfIndex);
                    else if (isDateFormat(id, customFormats.value(id)))
                        dateStyles.insert(xfIndex);
                    ++xfIndex;
                }
            } else if (token == QXmlStreamReader::EndElement &&
                       xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }

    const QByteArray data = zip.part(sheetPart, &ok);
    if (!ok) {
        m_strError = QString::fromUtf8("无法读取第%1个工作表").arg(sheet + 1);
        return false;
    }
    QXmlStreamReader xml(data);
    int row = 0, column = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("row")) {
            bool numbered = false;
            // A row's r number is capped at one past the limit, so its cells are dropped by put. A
            // row without r follows the previous one: after row 7 comes row 8.
            const qint64 r = xml.attributes().value(QLatin1String("r")).toLongLong(&numbered);
            row = numbered && r > 0 ? int(qMin<qint64>(r, m_nMaxRow + 1))
                                    : qMin(row + 1, m_nMaxRow + 1);
            column = 0;
            continue;
        }
        if (xml.name() != QLatin1String("c")) continue;
        if (m_cells.size() >= kMaxCells) {
            m_strError = tooManyCellsText();
            return false;
        }
        const auto attrs = xml.attributes();
        const QStringView refText = attrs.value(QLatin1String("r"));
        // A valid reference sets both row and column. A cell without one takes the next column.
        // Any other reference, such as one past the limits, sends the column past the limit so the
        // cell is not stored.
        const QPair<int, int> ref = cellRef(refText, m_nMaxRow, m_nMaxColumn);
        if (ref.first > 0) {
            row = ref.first;
            column = ref.second;
        } else if (refText.isEmpty() && column < m_nMaxColumn) {
            ++column;
        } else {
            // A reference beyond the sheet's limits: the cell is not read.
            column = m_nMaxColumn + 1;
        }
        const QString type = attrs.value(QLatin1String("t")).toString();
        const int style = attrs.value(QLatin1String("s")).toInt();
        QString value, inlineText;
        bool formula = false, hasValue = false;
        // Only f, v and is are read. Every other child is skipped as a whole, so the reader stays
        // at the end of this c element.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("f")) {
                formula = true;
                xml.skipCurrentElement();
            } else if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                // An inline text is either a plain t or runs of r, each holding a t. Run
                // properties and phonetic parts are skipped.
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("t")) {
                        inlineText += xml.readElementText();
                    } else if (xml.name() == QLatin1String("r")) {
                        while (xml.readNextStartElement()) {
                            if (xml.name() == QLatin1String("t"))
                                inlineText += xml.readElementText();
                            else
                                xml.skipCurrentElement();
                        }
                    } else {
                        xml.skipCurrentElement();
                    }
                }
            } else {
                xml.skipCurrentElement();
            }
        }
        QString text;
        // A shared text index that is not a number, or that lies outside the list, leaves the cell
        // empty.
        if (type == QLatin1String("s")) {
            bool isIndex = false;
            const int index = value.toInt(&isIndex);
            if (isIndex && index >= 0 && index < shared.size()) text = shared.at(index);
        } else if (type == QLatin1String("inlineStr")) {
            text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("d")) {
            text = value;
        } else if (type == QLatin1String("b")) {
            text = value.isEmpty() ? QString()
                                   : (value == QLatin1String("1") ? QStringLiteral("TRUE")
                                                                  : QStringLiteral("FALSE"));
        } else if (type != QLatin1String("e") && !value.isEmpty()) {
            bool isNumber = false;
            const double number = value.toDouble(&isNumber);
            if (!isNumber)
                text = value;
            else if (booleanStyles.contains(style))
                text = booleanText(number);
            else if (dateStyles.contains(style))
                text = serialDateText(number, system1904);
            else
                text = numberText(number);
        }
        put(row, column, text);
        // A formula counts as unsolved only when the file stores no cached value at all. An empty
        // cached value is a value, so it does not count.
        if (formula && !hasValue && row > 0 && column > 0 && row <= m_nMaxRow &&
            column <= m_nMaxColumn)
            m_unsolved.insert({row, column});
    }
    // A parse error anywhere fails the whole read, even though the cells before it were stored.
    // Open then clears them.
    if (xml.hasError()) {
        m_strError =
            QString::fromUtf8("第%1个工作表已损坏：%2").arg(sheet + 1).arg(xml.errorString());
        return false;
    }
    return true;
}
