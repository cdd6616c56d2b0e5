#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The workbook stream of an .xls file (BIFF5 or BIFF8 inside its OLE2 container), walked record
// by record: its sheets and which one was active when the file was saved, the cells of a sheet
// (texts, numbers, booleans, error cells and the results of formulas) and the number formats
// that tell a date or a boolean from a number. Every read is bounded by the stream, so a
// damaged or hostile file gives wrong or missing cells, never a read outside it.
class CXlsWorkbookStream {
public:
    struct Sheet {
        QString name;
        quint32 offset = 0;  // where its records begin in the stream
        int type = 0;        // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    };
    struct Cell {
        enum Kind { Number, Text, Boolean, Error, Empty };
        int row = 0;  // from 0, as in the file
        int column = 0;
        Kind kind = Empty;
        double number = 0.0;   // Number; Boolean 1 or 0
        QString text;          // Text
        int xf = 0;            // the cell's style, for its number format
        bool formula = false;  // the result of a formula
    };

    // Reads the stream into memory; false with the reason when the file has no workbook stream
    // or is too large to be a workbook a user imports.
    bool Open(const QString& path, QString* error);

    const QList<Sheet>& Sheets() const { return m_sheets; }
    // The index in Sheets() of the sheet shown when the file was saved (0 when not recorded).
    int ActiveTab() const { return m_nActiveTab; }
    bool Is1904() const { return m_b1904; }
    // The number format of a cell style, and the code of a format the file defines (empty for
    // the built-in ones).
    int FormatOfStyle(int xf) const { return m_xfFormats.value(xf, 0); }
    QString FormatCode(int format) const { return m_formats.value(format); }

    // The cells of a sheet of Sheets() that hold a value, in file order; with the number of rows
    // and columns up to the last of them.
    QList<Cell> ScanCells(int sheet, int* rows = nullptr, int* columns = nullptr) const;

private:
    struct Record {
        quint16 type = 0;
        qsizetype data = 0;  // offset of its data in the stream
        quint16 size = 0;
    };
    bool recordAt(qsizetype pos, Record* record) const;
    uchar u8(qsizetype pos) const;
    quint16 u16(qsizetype pos) const;
    quint32 u32(qsizetype pos) const;
    QString bytesText(qsizetype pos, qsizetype count) const;
    // A text of count characters from a record's data on, with its option byte first in
    // BIFF8; continued into the CONTINUE records that follow when it does not fit.
    QString unicodeText(const Record& record, qsizetype at, qsizetype count, bool flags,
                        qsizetype streamEnd) const;
    void readGlobals();
    void readSst(const Record& sst);

    QByteArray m_data;
    bool m_bBiff8 = true;
    bool m_b1904 = false;
    int m_nCodePage = 1252;
    int m_nActiveTab = 0;
    QList<Sheet> m_sheets;
    QList<int> m_xfFormats;
    QHash<int, QString> m_formats;
    QStringList m_sst;  // the texts the cells share
};
