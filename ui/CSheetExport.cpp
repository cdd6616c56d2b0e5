/*
 * Writes grid rows, query results or lists of fields to a new .xlsx file that the user places
 * through a save dialog, and then opens that file. Each export first calls askPath, which offers a
 * folder (the last export's folder, then Documents, then home) and a name built from the title and
 * the current time. The sheet is then written under a wait cursor, and finish either logs the
 * failure and shows a message or hands the file to OpenSavedFile. Two function-local statics carry
 * state across calls: the replaceable file opener and the folder of the last export.
 */
#include "CSheetExport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "CFileChooser.h"
#include "CGridUtil.h"
#include "CSheetWriter.h"
#include "CSkinMessageBox.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CommonHelpers.h"
#include "CppSQLite3Query.h"

namespace {

// Empty until SetExportFileOpener stores a function; while it is empty, OpenSavedFile asks the
// desktop instead.
std::function<bool(const QString&)>& fileOpener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}

// The folder the last export went to, offered again during this run.
QString& lastFolder() {
    static QString folder;
    return folder;
}

// Comma-separated text to its parts through SplitString, e.g. "a,b,c" gives three parts.
QStringList split(const QString& text) {
    QStringList parts;
    SplitString(text, u',', &parts);
    return parts;
}

// The path the user chose, or empty when the dialog was cancelled or no path was given.
QString askPath(const QString& caption, const QString& title, QWidget* parent) {
    // Each candidate folder is used only if it names an existing directory; otherwise the next one
    // is tried.
    QString folder = lastFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
    const QString name = CSheetWriter::DefaultFileName(title, CSysBLL().GetTimeNowLong());
    QFileDialog dialog(parent, caption, QDir(folder).filePath(name),
                       QString::fromUtf8("Excel 文件(*.xlsx)"));
    CFileChooser::Prepare(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(QDir(folder).filePath(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    QString path = dialog.selectedFiles().constFirst();
    // Every '*' is removed from the chosen path, and a path with no file name part left counts as
    // no path at all.
    path.remove(u'*');
    if (QFileInfo(path).fileName().isEmpty()) return QString();
    // The suffix is compared without letter case, so "Report.XLSX" stays as it is and "Report"
    // becomes "Report.xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The folder is remembered as soon as a path is chosen, even if writing the file later fails.
    lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

// The absolute path of a file as the system writes it, for messages.
QString NativePath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Sets the wait cursor on construction and restores it on destruction; copying is deleted so each
// override is restored exactly once.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The end of every export once the path is chosen: the failure message, or the saved file
// opened.
int finish(bool saved, const QString& path, const QString& error, QWidget* parent) {
    // A failed write logs the path and the writer's error text before the message box is shown,
    // and answers -1.
    if (!saved) {
        CZazizIva::WriteLog(QStringLiteral("ExportToExcel %1: %2").arg(path, error),
                            CZazizIva::enLogError, true);
        SkinMessageBox(QString::fromUtf8("导出提示"), QString::fromUtf8("导出失败,请稍候再试..."),
                       0x30, 0, QString(), QString(), parent);
        return -1;
    }
    // After a successful save the answer is 1 when a program opened the file and 0 when none did.
    const bool opened = OpenSavedFile(
        path, QString::fromUtf8("导出提示"), QString::fromUtf8("文件"),
        QString::fromUtf8("不能打开%1，\r\n 请确认该文件是否存在？").arg(NativePath(path)), parent);
    return opened ? 1 : 0;
}

}  // namespace

void SetExportFileOpener(std::function<bool(const QString&)> opener) {
    fileOpener() = std::move(opener);
}

bool OpenSavedFile(const QString& path, const QString& caption, const QString& what,
                   const QString& missingText, QWidget* parent) {
    const auto& opener = fileOpener();
    // An installed opener replaces the desktop entirely; when it answers false, the messages below
    // are shown.
    if (opener ? opener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return true;
    // A desktop without a program for the file is no reason to doubt that it was saved.
    if (QFileInfo(path).isFile())
        SkinMessageBox(caption,
                       QString::fromUtf8("%1已保存到“%2”，但没有找到可以打开它的程序。")
                           .arg(what, NativePath(path)),
                       0x60, 0, QString(), QString(), parent);
    else
        SkinMessageBox(caption, missingText, 0x20, 0, QString(), QString(), parent);
    return false;
}

int ExportGridToExcel(const QString& title, CSpreadGrid* grid, const QString& header,
                      const QString& header2, int rowCount, const QString& kinds, int layout,
                      int firstRowOffset, int totalsFlag, CSpreadGrid* totalsGrid,
                      QWidget* parent) {
    // A null grid answers -1 before any dialog is shown.
    if (!grid) return -1;
    const QString caption = QString::fromUtf8("请选择%1文件保存位置").arg(title);
    const QString path = askPath(caption, title, parent);
    if (path.isEmpty()) return -2;

    bool saved = false;
    QString error;
    {
        WaitCursor wait;
        CSheetWriter::GridTable table;
        table.header = split(header);
        table.header2 = split(header2);
        table.kinds = split(kinds);
        table.layout = layout;
        table.firstRowOffset = firstRowOffset;
        // Only the first header row sets the column count; the second header row and the kinds add
        // no columns.
        const qsizetype columns = table.header.size();
        // Grid rows 1 to rowCount are read and row 0 never is; rowCount 3 reads rows 1, 2 and 3,
        // and 0 or less reads none.
        for (int r = 1; r <= rowCount; ++r) {
            QStringList cells;
            for (int k = 0; k < columns; ++k) cells << grid->GetCellData(k, r);
            table.rows << cells;
        }
        if (totalsFlag == 1 && totalsGrid) {
            table.hasTotals = true;
            // Totals are read only when totalsFlag is exactly 1 and a totals grid is given, from
            // its row 1 over max(columns, second-row captions + 4) cells; 5 columns and 3
            // second-row captions read 7 cells.
            const int last = int(qMax(columns, table.header2.size() + 4));
            for (int k = 0; k < last; ++k) table.totals << totalsGrid->GetCellData(k, 1);
        }
        saved = CSheetWriter::WriteGridTable(path, table, &error);
    }
    return finish(saved, path, error, parent);
}

int ExportQueryToExcel(const QString& title, CppSQLite3Query query, const QString& header,
                       const QString& fields, const QString& kinds, QWidget* parent) {
    const QString caption = QString::fromUtf8("请选择%1文件保存位置").arg(title);
    const QString path = askPath(caption, title, parent);
    if (path.isEmpty()) {
        // When the dialog is cancelled the writer never sees the query, so it is finalized here.
        query.finalize();
        return -2;
    }
    bool saved = false;
    QString error;
    {
        WaitCursor wait;
        saved = CSheetWriter::WriteQueryTable(path, query, split(header), split(fields),
                                              split(kinds), &error);
    }
    return finish(saved, path, error, parent);
}

int ExportArrayToExcel(const QString& title, const QString& header, const QList<QStringList>& rows,
                       const QString& kinds, QWidget* parent) {
    // An empty list is rejected before the save dialog is shown.
    if (rows.isEmpty()) {
        SkinMessageBox(QString::fromUtf8("导出提示"),
                       QString::fromUtf8("导出的数据为空，无法本次的导出操作，请确认!"), 0x60, 0,
                       QString(), QString(), parent);
        return -1;
    }
    const QString path = askPath(QString::fromUtf8("请选择文件保存位置"), title, parent);
    // A cancelled dialog answers -1 here, not -2 as the grid and query exports do.
    if (path.isEmpty()) return -1;
    bool saved = false;
    QString error;
    {
        WaitCursor wait;
        saved = CSheetWriter::WriteListTable(path, split(header), rows, split(kinds), &error);
    }
    return finish(saved, path, error, parent);
}
