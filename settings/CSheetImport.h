#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CppSQLite3DB;

// Adds or updates products or customers from the rows of a spreadsheet file, all in one
// transaction. The first row of the sheet's used range is the header (the template's); the
// columns follow the template's order from the used range's first column.
class CSheetImport {
public:
    enum Mode { Customers = 1, Products = 2 };

    struct Result {
        bool ok = false;  // false: the file could not be read or the database failed; nothing kept
        bool unreadable = false;  // the file was refused before anything was written
        QString error;            // why nothing was kept
        int added = 0;
        int updated = 0;
        // Rejected rows: the cleaned fields of the row, then the reason.
        QList<QStringList> failed;
        int Total() const { return added + updated + int(failed.size()); }
    };

    // Characters kept of each column (longer texts are cut), the same as the page's edits.
    static QList<int> Limits(int mode);
    static QString Header(int mode);
    static QString FailedHeader(int mode);

    // More data rows than any shop keeps in one list: such a sheet is refused whole.
    enum { MaxRows = 100000 };

    static Result Run(CppSQLite3DB& db, const QString& path, int mode);
};
