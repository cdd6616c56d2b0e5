#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CSpreadGrid;
class CppSQLite3Query;
class QWidget;

// Exports of the program's lists to a new .xlsx file: the user picks where to save it (the
// name offered is the title and the time), the sheet is written, and the saved file is opened
// with the desktop's program for it. Every list text ("header", "fields", "kinds") is
// comma-separated; kinds as CSheetWriter::KindOf reads them.
//
// Results: 1 saved and opened; 0 saved, but no program would open it (a message has said so and
// where the file is); -1 nothing exported
// (no grid, an empty list, no path, or the file could not be written: then "导出失败,请稍候再试..."
// has been shown and no file was opened); -2 the user cancelled the save dialog (grid and
// query exports; the list export answers -1 for that).

// Rows 1 to rowCount of a grid under a one- or two-row header (layout 1 or 2: two rows with
// merged captions; other values one row), the first data row in sheet row firstRowOffset + 1,
// and with totalsFlag 1 a "合计" row from the first row of the totals grid. Column k of the
// sheet reads grid column k, except a kind "1" column, which numbers the rows.
int ExportGridToExcel(const QString& title, CSpreadGrid* grid, const QString& header,
                      const QString& header2, int rowCount, const QString& kinds, int layout,
                      int firstRowOffset, int totalsFlag, CSpreadGrid* totalsGrid,
                      QWidget* parent = nullptr);

// The rows of a result set, column k reading the field named in fields; the query is
// walked to its end and finalized.
int ExportQueryToExcel(const QString& title, CppSQLite3Query query, const QString& header,
                       const QString& fields, const QString& kinds, QWidget* parent = nullptr);

// Rows given as lists of fields, one cell per caption; a leading "'" marks a field as text and
// is not written. An empty list shows "导出的数据为空，无法本次的导出操作，请确认!" and answers -1.
int ExportArrayToExcel(const QString& title, const QString& header, const QList<QStringList>& rows,
                       const QString& kinds = QString(), QWidget* parent = nullptr);

// Opens a file the program has just saved (an export, a template) with the desktop's program
// for it; true when one took it. Otherwise a message box with the caption says that the file
// was saved and where ("<what>已保存到“<full path>”…"), or, when the file is not there at all,
// shows missingText.
bool OpenSavedFile(const QString& path, const QString& caption, const QString& what,
                   const QString& missingText, QWidget* parent = nullptr);

// How a saved file is opened; true when it was. The default asks the desktop. Tests put
// their own here; an empty function restores the default.
void SetExportFileOpener(std::function<bool(const QString& path)> opener);
