/*
 * Runs the modal dialog that imports customer or product records from an Excel file into the
 * host's business database. The constructor builds the controls and wires the buttons.
 * OnInitDialog writes every text that depends on m_nMode, so the caller sets the mode before the
 * dialog is shown, and LayoutControls places the controls again on each resize. "导入" passes
 * through OnButtonImport to DoImport, which refuses the program's own data files, hands the file
 * to CSheetImport and reports the counts. m_bImported and m_bRefused carry that outcome back to
 * the import button and to the close box; the template link copies the template from the program
 * folder to a place the user picks and opens it.
 */
#include "CImportDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QSaveFile>

#include "CDataFileCopy.h"
#include "CFieldHint.h"
#include "CFileChooser.h"
#include "CImageTextBtn.h"
#include "CPlatform.h"
#include "CSheetExport.h"
#include "CSheetImport.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CppSQLite3DB.h"
#include "IPageHost.h"

namespace {

// Takes a colour written as 0xBBGGRR: 0xD4601C gives red 0x1C, green 0x60 and blue 0xD4.
QColor Bgr(quint32 c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

CImportDlg::CImportDlg(QWidget* parent) : CSkinDlg(1, 253, parent) {
    setObjectName(QStringLiteral("importDlg"));
    resize(450, 200);
    m_pLabel = new CSkinStatic(this);
    m_pLabel->setText(QStringLiteral("请选择要导入的Excel文件："));
    m_pLabel->SetTextColor(Bgr(0xFF0000));
    m_pPath = new CSkinEdit(this);
    m_pPath->setObjectName(QStringLiteral("pathEdit"));
    m_pPath->setFont(HostFont(IMainWindowHost::FontSong12));
    m_pBrowse = new CImageTextBtn(QStringLiteral("浏览"), this);
    m_pBrowse->setObjectName(QStringLiteral("btnBrowse"));
    m_pTip = new CSkinStatic(this);
    m_pTip->setText(QStringLiteral("温馨提示："));
    m_pTip1 = new CSkinStatic(this);
    m_pTip1->setText(QStringLiteral("您导入的Excel文件字段名称和顺序必须与\""));
    m_pTemplateName = new CSkinBtn(this);
    m_pTemplateName->SetCursor(nullptr);
    m_pTemplateName->SetTextColors(Bgr(0xD4601C), Bgr(0xD4601C));
    m_pTip2 = new CSkinStatic(this);
    m_pTip2->setText(QStringLiteral("\"相符合"));
    m_pTemplateLink = new CSkinBtn(this);
    m_pTemplateLink->setObjectName(QStringLiteral("templateLink"));
    m_pTemplateLink->SetTextColors(Bgr(0xD4601C), Bgr(0xD4601C));
    m_pTemplateLink->SetFontStyle(0, 1);
    m_pTemplateLink->SetTextAlignLeft(1);
    m_pImport = new CImageTextBtn(QStringLiteral("导入"), this);
    m_pImport->setObjectName(QStringLiteral("btnImport"));
    m_pCancel = new CImageTextBtn(QStringLiteral("取消"), this);
    m_pCancel->setObjectName(QStringLiteral("btnCancel"));
    m_pClose = new CSkinBtn(this);
    m_pClose->setObjectName(QStringLiteral("btnClose"));
    m_pClose->SetCloseBitmaps();
    connect(m_pBrowse, &QPushButton::clicked, this, &CImportDlg::OnButtonBrowse);
    connect(m_pTemplateLink, &QPushButton::clicked, this, &CImportDlg::OnButtonTemplate);
    connect(m_pImport, &QPushButton::clicked, this, &CImportDlg::OnButtonImport);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The close box reports success when the last import changed a row; otherwise it behaves like
    // "取消".
    connect(m_pClose, &QPushButton::clicked, this, [this] {
        if (m_bImported)
            accept();
        else
            reject();
    });
}

CImportDlg::~CImportDlg() { HideFieldHint(); }

QWidget* CImportDlg::ImportButton() const { return m_pImport; }
QWidget* CImportDlg::CancelButton() const { return m_pCancel; }
QWidget* CImportDlg::TemplateLink() const { return m_pTemplateLink; }

// Any other mode gives an empty name, which also empties the template's name and the captions that
// OnInitDialog builds from it.
QString CImportDlg::DataName() const {
    if (m_nMode == ModeCustomers) return QStringLiteral("客户资料");
    if (m_nMode == ModeProducts) return QStringLiteral("商品资料");
    return {};
}

// For example, mode 1 gives ProgramFolder() followed by "template/客户资料导入模板.xlsx".
QString CImportDlg::TemplatePath() const {
    return CPlatform::ProgramFolder() + QStringLiteral("template/") + TemplateName() +
           QStringLiteral(".xlsx");
}

// The captions are written here rather than in the constructor because they depend on m_nMode.
// Layout runs after them because the hint's pieces are sized from their text.
bool CImportDlg::OnInitDialog() {
    CSkinDlg::OnInitDialog();
    const QString name = DataName();
    setWindowTitle(QStringLiteral("%1导入").arg(name));
    m_pTemplateName->setText(QStringLiteral("%1导入模板").arg(name));
    m_pTemplateLink->setText(QStringLiteral("点此下载%1导入模板").arg(name));
    LayoutControls();
    return true;
}

void CImportDlg::resizeEvent(QResizeEvent* event) {
    CSkinDlg::resizeEvent(event);
    LayoutControls();
}

// place takes exclusive right and bottom edges. place(m_pClose, R - 29, 1, R - 1, 22) on a
// 450-wide dialog gives x 421, width 28 and height 21.
void CImportDlg::LayoutControls() {
    const int R = width();
    const int B = height();
    auto place = [](QWidget* w, int l, int t, int r, int b) {
        w->setGeometry(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
    };
    place(m_pClose, R - 29, 1, R - 1, 22);
    place(m_pLabel, 20, 30, 200, 55);
    place(m_pPath, 20, 58, 340, 83);
    place(m_pBrowse, 350, 58, 410, 83);
    place(m_pTip, 20, 88, 90, 108);
    // The hint reads as one sentence of three pieces, each exactly as wide as its text, so that
    // the quotes close round the template's name without gaps; when the font makes it longer
    // than the dialog, the template's name and the end of the sentence go on to a line of
    // their own and the link below moves down.
    auto textWidth = [](const QFont& font, const QString& text) {
        // Adds 2 pixels to the measured text; the template's name gets 2 more at its call.
        return QFontMetrics(font).horizontalAdvance(text) + 2;
    };
    const int tip1 = textWidth(m_pTip1->TextFont(), m_pTip1->text());
    const int name = textWidth(m_pTemplateName->TextFont(), m_pTemplateName->text()) + 2;
    const int tip2 = textWidth(m_pTip2->TextFont(), m_pTip2->text());
    int x = 20 + tip1;
    int y = 108;
    // Worked example with R = 450, which sets the limit at 440. With tip1 = 260, name = 110 and
    // tip2 = 50, the sentence ends at 280 + 160 = 440 and stays on one line. With name = 120 it
    // would end at 450, so the name and tip2 start at x 20, y 133, and the link moves from 133
    // down to 158.
    if (x + name + tip2 > R - 10) {
        x = 20;
        y += 25;
    }
    // The first piece always keeps the first line, whether or not the rest wraps.
    place(m_pTip1, 20, 108, 20 + tip1, 133);
    place(m_pTemplateName, x, y, x + name, y + 25);
    place(m_pTip2, x + name, y, x + name + tip2, y + 25);
    place(m_pTemplateLink, 20, y + 25, 220, y + 50);
    // Both buttons hang from the bottom-right corner, so they follow any resize.
    place(m_pCancel, R - 80, B - 30, R - 10, B - 5);
    place(m_pImport, R - 160, B - 30, R - 90, B - 5);
}

void CImportDlg::keyPressEvent(QKeyEvent* event) {
    // Enter does not import and Esc does not close.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        // The key is accepted and never reaches CSkinDlg::keyPressEvent; every other key still
        // does.
        event->accept();
        return;
    }
    CSkinDlg::keyPressEvent(event);
}

void CImportDlg::OnButtonBrowse() {
    const QString path = CFileChooser::GetOpenFileName(
        this, QStringLiteral("请选择文件"), QString(),
        QStringLiteral(
            "Excel 文件(*.xls *.xlsx);;Excel 97-2003文件(*.xls);;Excel 2007文件(*.xlsx)"));
    // A cancelled chooser returns an empty path, which keeps whatever path was already typed.
    if (path.isEmpty()) return;
    m_pPath->SetValueText(path);
}

// Asterisks are removed first, so "a*.xlsx" becomes "a.xlsx". A target left empty returns false
// without writing to error.
bool CImportDlg::CopyTemplateTo(QString target, QString* error) const {
    target.remove(u'*');
    if (target.isEmpty()) return false;
    if (!target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        target += QStringLiteral(".xlsx");
    QFile source(TemplatePath());
    if (!source.open(QIODevice::ReadOnly)) {
        if (error) *error = source.errorString();
        return false;
    }
    QSaveFile out(target);
    // The whole template is read into memory before the target is opened, so a read error stops
    // before anything is written.
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        if (error) *error = source.errorString();
        return false;
    }
    // Open, a write of the full length and commit must all succeed. The byte count is compared
    // with the size, so a short write counts as a failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

void CImportDlg::OnButtonTemplate() {
    const QString name = TemplateName();
    // This check comes before the save dialog, so a missing template gets its own message and no
    // place is asked for.
    if (!QFileInfo::exists(TemplatePath())) {
        SkinMessageBox(QStringLiteral("导入"),
                       QStringLiteral("不能打开%1，请确认指定的文件是否存在？").arg(name), 0x20, 0,
                       {}, {}, this);
        return;
    }
    // The suggested name is the template's name, an underscore and fourteen digits of the current
    // time.
    const QString suggested =
        name + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
        QStringLiteral(".xlsx");
    QString target = CFileChooser::GetSaveFileName(this, QStringLiteral("请选择模板保存位置"),
                                                   suggested, QStringLiteral("Excel 文件(*.xlsx)"));
    if (target.isEmpty()) return;
    // ".xlsx" is added here as well, so the failure message and OpenSavedFile name the same path
    // that CopyTemplateTo writes.
    if (!target.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        target += QStringLiteral(".xlsx");
    if (QString why; !CopyTemplateTo(target, &why)) {
        SkinMessageBox(QStringLiteral("导入"),
                       QStringLiteral("不能把%1保存到“%2”：%3")
                           .arg(name, QDir::toNativeSeparators(target), why),
                       0x30, 0, {}, {}, this);
        return;
    }
    OpenSavedFile(target, QStringLiteral("导入"), QStringLiteral("模板"),
                  QStringLiteral("不能打开%1，请确认指定文件是否存在？").arg(name), this);
}

void CImportDlg::OnButtonImport() {
    // The text is trimmed, so a path made only of spaces counts as empty.
    const QString path = m_pPath->text().trimmed();
    if (path.isEmpty()) {
        ShowFieldHint(m_pPath, QStringLiteral("请选择需要导入的数据"),
                      FieldHintSpot::TopRight(3000));
        m_pPath->setFocus();
        return;
    }
    // isFile is false for a folder as well as for a missing path.
    if (!QFileInfo(path).isFile()) {
        SkinMessageBox(QStringLiteral("导入"),
                       QStringLiteral("不能打开%1，\r\n 请确认该文件是否存在？").arg(path), 0x20, 0,
                       {}, {}, this);
        return;
    }
    // The dialog closes with accept whatever DoImport returned, unless it marked the file as
    // refused.
    DoImport(path);
    // A file that could not be read leaves the dialog open for another choice.
    if (m_bRefused) return;
    accept();
}

bool CImportDlg::DoImport(const QString& path) {
    IPageHost* host = PageHost();
    // Without a host or a valid mode it returns false, shows nothing and leaves both flags as they
    // were.
    if (!host || (m_nMode != ModeCustomers && m_nMode != ModeProducts)) return false;
    // Read as a sheet, the program's own database would be opened and closed outside SQLite,
    // which drops the locks that keep other programs from deleting its log.
    for (const QString& database : {host->BusinessDatabase().fileName(),
                                    CPlatform::ProgramFolder() + QStringLiteral("web.info")}) {
        // The two paths checked are the business database's file and web.info in the program
        // folder; a name that is empty is skipped.
        if (database.isEmpty() || !CDataFileCopy::IsFileOfBook(path, database)) continue;
        // Marked refused, so OnButtonImport keeps the dialog open for another file.
        m_bRefused = true;
        m_bImported = 0;
        SkinMessageBox(QStringLiteral("系统提示"),
                       QStringLiteral("不能导入“%1”：它是本程序正在使用的数据文件，不是 Excel "
                                      "文件。\r\n请选择要导入的 Excel 文件。")
                           .arg(QDir::toNativeSeparators(path)),
                       0x30, 0, {}, {}, this);
        return false;
    }
    // The cursor is restored before any message box is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CSheetImport::Result r = CSheetImport::Run(host->BusinessDatabase(), path, m_nMode);
    QApplication::restoreOverrideCursor();
    // Only an unreadable file counts as refused. A file that reads but fails to import closes the
    // dialog after its message.
    m_bRefused = r.unreadable;
    if (!r.ok) {
        m_bImported = 0;
        if (r.unreadable)
            SkinMessageBox(QStringLiteral("系统提示"),
                           QStringLiteral("导入资料失败，请重试！\r\n不能导入“%1”：%2。")
                               .arg(QFileInfo(path).fileName(), r.error),
                           0x30, 0, {}, {}, this);
        else
            SkinMessageBox(QStringLiteral("系统提示"), QStringLiteral("导入资料失败，请重试！"),
                           0x30, 0, {}, {}, this);
        return false;
    }
    // Rows that were only processed or rejected do not count. The path is emptied only when some
    // row changed.
    m_bImported = (r.added > 0 || r.updated > 0) ? 1 : 0;
    if (m_bImported) m_pPath->SetValueText(QString());
    // Without rejected rows the summary shows only the counts. With them it also asks whether to
    // export them, and answer 1 exports them.
    if (r.failed.isEmpty()) {
        SkinMessageBox(QStringLiteral("系统提示"),
                       QStringLiteral("您共处理%1条记录,其中：%2条增加，%3条更新！")
                           .arg(r.Total())
                           .arg(r.added)
                           .arg(r.updated),
                       0x60, 0, {}, {}, this);
    } else {
        const int answer = SkinMessageBox(
            QStringLiteral("导入提示"),
            QStringLiteral("您共处理%1条记录,其中：%2条增加，%3条更新,%4条无效,是否导出失败项")
                .arg(r.Total())
                .arg(r.added)
                .arg(r.updated)
                .arg(r.failed.size()),
            0x20, 4, {}, {}, this);
        if (answer == 1) {
            // Names, barcodes and telephones stay text in the file.
            QList<QStringList> rows;
            // f is taken by value, so r.failed keeps its texts. Only the first field of each row
            // gets the apostrophe.
            for (QStringList f : r.failed) {
                f[0].prepend(u'\'');
                rows << f;
            }
            // Every field as it stood in the file: a rejected figure need not be a number.
            const QString kinds;
            // The header comes from CSheetImport::FailedHeader for the same mode, so its columns
            // line up with the rejected rows.
            ExportArrayToExcel(QStringLiteral("导入失败的货品"),
                               CSheetImport::FailedHeader(m_nMode), rows, kinds, this);
        }
    }
    return m_bImported != 0;
}
