/*
 * Runs the data backup and restore page. Backup copies the open business SQLite database into an
 * MT-timestamped .bak file in the chosen folder and stores that path in TQBMain.ini. Restore takes
 * a file from the file box or from the list of automatic backups and puts it in place of data.info
 * through a verified temporary copy and a safety copy, then restarts the host. m_nMode (0 both
 * restore rows closed, 1 file row open, 2 automatic list open) drives both LayoutRows and
 * paintEvent, so the two must agree on the 155 and 195 pixel growth of an open row. paintEvent
 * records the click rectangles of the listed backups and the page link in m_slots and
 * m_rcPageLink, and the mouse handlers hit-test against them, so clicks only work on what was last
 * painted.
 */
#include "CDataBackupDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "CSkinCanvas.h"
#include "CAppDatabase.h"
#include "CClock.h"
#include "CCommonUtil.h"
#include "CDataFileCopy.h"
#include "CFieldHint.h"
#include "CFileChooser.h"
#include "CGrapRadioBox.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CInfoPopupDlg.h"
#include "CPlatform.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CSkinEdit.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CppSQLite3DB.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

// Shared by the link-styled buttons and by the [恢复] and page links that paintEvent draws itself.
const QColor kLinkColour(28, 96, 212);
const QColor kBackground(245, 245, 245);

// Makes a CSkinBtn look like flat, left-aligned link text with a hand cursor; only the
// change-folder link is underlined.
void styleLink(CSkinBtn* b, bool underline) {
    b->SetTextAlignLeft(1);
    b->SetTextColors(kLinkColour, kLinkColour);
    b->SetFontStyle(400, underline ? 1 : 0);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
}

}  // namespace

// The backup section uses fixed coordinates. The restore rows depend on height and mode, so
// LayoutRows places them, both here through InitBackupDir and on every resize.
CDataBackupDlg::CDataBackupDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CDataBackupDlg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without mouse tracking, mouseMoveEvent would only arrive while a button is held, and the
    // hand cursor over painted links would not follow the pointer.
    setMouseTracking(true);
    setMinimumSize(600, 430);
    resize(600, 430);

    m_labelFolder = new CSkinStatic(QStringLiteral("数据备份至"), this);
    m_editFolder = new CSkinEdit(this);
    m_editFolder->setObjectName(QStringLiteral("editFolder"));
    m_btnChangeDir = new CSkinBtn(QStringLiteral("[更改备份目录]"), this);
    m_btnBackup = new CImageTextBtn(QStringLiteral("数据备份"), this);
    m_btnBackup->setObjectName(QStringLiteral("btnBackup"));
    m_labelFile = new CSkinStatic(QStringLiteral("备份文件："), this);
    m_btnFileIcon = new CSkinBtn(this);
    m_labelFileName = new CSkinStatic(QStringLiteral("文件名"), this);
    m_btnViewFile = new CSkinBtn(QStringLiteral("[查看文件]"), this);
    m_radioFile = new CGrapRadioBox(this);
    m_radioFile->setText(QStringLiteral("导入备份文件"));
    m_radioFile->setObjectName(QStringLiteral("radioFile"));
    m_labelChoose = new CSkinStatic(QStringLiteral("请选择文件"), this);
    m_editFile = new CSkinEdit(this);
    m_editFile->setObjectName(QStringLiteral("editFile"));
    m_btnChoose = new CSkinBtn(QStringLiteral("选择"), this);
    m_btnRestore = new CImageTextBtn(QStringLiteral("数据恢复"), this);
    m_btnRestore->setObjectName(QStringLiteral("btnRestore"));
    m_radioAuto = new CGrapRadioBox(this);
    m_radioAuto->setText(QStringLiteral("使用系统自动备份文件"));
    m_radioAuto->setObjectName(QStringLiteral("radioAuto"));
    m_btnExplain = new CSkinBtn(QStringLiteral("什么是系统自动备份?"), this);

    // The result row shares the strip above the folder row and stays hidden until a backup
    // succeeds.
    m_labelFile->hide();
    m_labelFileName->hide();
    m_btnViewFile->hide();
    m_btnFileIcon->hide();
    m_btnFileIcon->SetCursor(nullptr);
    m_btnFileIcon->SetBitmaps(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Button\\file.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Picture\\file.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Picture\\file.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\Picture\\file.bmp")));
    m_btnChoose->SetBitmaps(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\activenote\\btn_normal.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\activenote\\btn_on.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\activenote\\btn_press.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\activenote\\btn_normal.bmp")));
    styleLink(m_btnChangeDir, true);
    styleLink(m_btnViewFile, false);
    styleLink(m_btnExplain, false);
    const QFont small = HostFont(IMainWindowHost::FontSong12);
    m_editFolder->setFont(small);
    m_editFile->setFont(small);
    // The folder box is display only; its text changes only through InitBackupDir and
    // OnButtonChangeDir.
    m_editFolder->setEnabled(false);
    for (CSkinStatic* s : {m_labelFolder, m_labelFile, m_labelFileName, m_labelChoose})
        s->SetTextColor(QColor(0x33, 0x33, 0x33));

    m_labelFolder->setGeometry(40, 57, 65, 20);
    m_editFolder->setGeometry(110, 55, 340, 24);
    m_btnChangeDir->setGeometry(455, 55, 100, 24);
    m_btnBackup->setGeometry(240, 95, 85, 24);
    m_labelFile->setGeometry(110, 23, 70, 20);
    m_btnFileIcon->setGeometry(180, 27, 10, 12);
    m_labelFileName->setGeometry(192, 23, 158, 20);
    m_btnViewFile->setGeometry(360, 23, 80, 20);

    // The calendar image marks each listed automatic backup; paintEvent skips drawing it when the
    // load gave a null pixmap.
    m_bmpCalendar = CSkinImageCache::GetInstance()->GetBitmap(
        QStringLiteral("\\picfile\\SourceFile\\Calenter.png"));

    connect(m_btnBackup, &QPushButton::clicked, this, &CDataBackupDlg::OnButtonBackup);
    connect(m_btnChangeDir, &QPushButton::clicked, this, &CDataBackupDlg::OnButtonChangeDir);
    connect(m_radioFile, &QPushButton::clicked, this, [this] { OnOpenRow(1); });
    connect(m_radioAuto, &QPushButton::clicked, this, [this] { OnOpenRow(2); });
    connect(m_btnChoose, &QPushButton::clicked, this, &CDataBackupDlg::OnButtonChooseFile);
    connect(m_btnRestore, &QPushButton::clicked, this, &CDataBackupDlg::OnButtonRestore);
    connect(m_btnExplain, &QPushButton::clicked, this, &CDataBackupDlg::OnExplain);
    connect(m_btnViewFile, &QPushButton::clicked, this, &CDataBackupDlg::OnOpenFolder);
    // Application-wide, so a mouse release anywhere can close the explanation popup; the
    // destructor removes the filter.
    qApp->installEventFilter(this);

    InitBackupDir();
}

CDataBackupDlg::~CDataBackupDlg() {
    qApp->removeEventFilter(this);
    delete m_pExplain;
}

QString CDataBackupDlg::IniPath() const {
    return CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini");
}

QString CDataBackupDlg::DataFilePath() const {
    return CPlatform::ProgramFolder() + QStringLiteral("data.info");
}

QString CDataBackupDlg::AutoBackupFolder() {
    return CPlatform::ProgramFolder() + QStringLiteral("Backup/Auto");
}

QString CDataBackupDlg::SafetyCopyFolder() {
    return CPlatform::ProgramFolder() + QStringLiteral("Backup/Safe");
}

QString CDataBackupDlg::BackupFolderText() const { return m_editFolder->text(); }

// Puts the page back to its start: no restore row open, no backup running, an empty automatic list
// on page one, and the folder box showing where the last backup went.
void CDataBackupDlg::InitBackupDir() {
    m_nMode = 0;
    m_radioFile->SetChecked(0);
    m_radioAuto->SetChecked(0);
    for (QWidget* w : {static_cast<QWidget*>(m_labelChoose), static_cast<QWidget*>(m_editFile),
                       static_cast<QWidget*>(m_btnChoose), static_cast<QWidget*>(m_btnRestore)})
        w->hide();
    m_nBackupState = -1;
    m_nPageStart = 0;
    m_nListedCount = 0;
    m_rcPageLink = QRect();
    for (AutoBackupEntry& slot : m_slots) slot = AutoBackupEntry();

    // The ini holds the full path of the last backup file, capped here at 256 characters. For
    // example, C:/Back/MT1.bak gives the folder C:/Back. A value with no slash gives an empty
    // folder, because lastIndexOf's -1 is clamped to 0.
    const QString last = CIniFile(IniPath())
                             .GetString(QStringLiteral("DataBackup"), QStringLiteral("PATH"))
                             .left(256);
    QString folder;
    if (!last.isEmpty()) {
        folder = last.left(std::max(0, int(last.lastIndexOf(u'/'))));
    } else {
        // With no saved path, the default is Backup/Self under the program folder. If Backup
        // cannot be made, the box keeps Backup, and OnButtonBackup's isDir check reports it.
        folder = CPlatform::ProgramFolder() + QStringLiteral("Backup");
        if (QDir().mkpath(folder)) {
            folder += QStringLiteral("/Self");
            QDir().mkpath(folder);
        }
    }
    // The trailing slash is only for display; OnButtonBackup and OnButtonChooseFile both account
    // for it.
    m_editFolder->setText(folder + u'/');
    m_editFile->clear();
    LayoutRows();
    update();
}

// Validates the folder, asks before overwriting, shows a waiting state, copies the database and
// reports the outcome. The ini path and the result row change only on success.
void CDataBackupDlg::OnButtonBackup() {
    RecordFuncUse(QStringLiteral("3013"));
    HideFieldHint();
    QString folder = m_editFolder->text();
    // C:/Back/ becomes C:/Back; a single "/" is left as it is and then fails the length check
    // below.
    if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    m_strLastFolder = folder;
    // The name is MT, fourteen digits of local time down to the second, and .bak. Two backups in
    // the same second get the same name and lead to the overwrite question.
    const QString name = CClock::Now().toString(QStringLiteral("'MT'yyyyMMddHHmmss'.bak'"));
    const QString target = folder + u'/' + name;
    if (folder.size() < 2 || !QFileInfo(folder).isDir()) {
        ShowFieldHint(m_editFolder, QStringLiteral("您选择的数据备份路径不存在！"),
                      FieldHintSpot::TopLeft(3, 0, 3000));
        m_editFolder->setFocus();
        m_editFolder->selectAll();
        return;
    }
    // Any answer other than 1 leaves the existing file untouched.
    if (QFileInfo::exists(target) &&
        SkinMessageBox(QStringLiteral("备份恢复"),
                       QStringLiteral("该目录下已存在同名备份文件，是否覆盖？"), 0x20, 4, QString(),
                       QString(), this) != 1)
        return;

    IPageHost* host = PageHost();
    // repaint rather than update, because the copy below blocks the event loop. The waiting text
    // must reach the screen before the copy starts, not after it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_btnBackup->hide();
    m_nBackupState = 1;
    repaint(QRect(220, 95, 200, 20));
    QString error;
    bool ok = host != nullptr;
    if (ok) {
        CppSQLite3DB& db = host->BusinessDatabase();
        // VACUUM failures are swallowed so that only the copy decides success.
        try {
            // Compacting is a nicety; a backup of the uncompacted file is as good.
            db.execDML(QStringLiteral("VACUUM;"));
        } catch (const CppSQLite3Exception&) {
        }
        ok = CDataFileCopy::Backup(db, target, &error);
    } else {
        error = QStringLiteral("数据文件没有打开");
    }
    // The button, state and cursor are put back before either message, so a failed backup leaves
    // the page usable.
    m_btnBackup->show();
    m_nBackupState = 0;
    QApplication::restoreOverrideCursor();
    if (!ok) {
        update();
        SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       QStringLiteral("数据备份失败！\r\n%1").arg(error), 0x30, 0, QString(),
                       QString(), this);
        return;
    }
    // The full file path is stored, and InitBackupDir later cuts the folder back out of it.
    CIniFile(IniPath()).WriteString(QStringLiteral("DataBackup"), QStringLiteral("PATH"), target);
    m_strLastFile = target;
    m_labelFileName->setText(name);
    for (QWidget* w :
         {static_cast<QWidget*>(m_labelFile), static_cast<QWidget*>(m_btnFileIcon),
          static_cast<QWidget*>(m_labelFileName), static_cast<QWidget*>(m_btnViewFile)})
        w->show();
    update();
    emit StatusText(QStringLiteral("备份成功"));
}

// An empty result means the chooser was cancelled and the box keeps its text. A trailing slash is
// dropped, so the box may show a folder with or without one.
void CDataBackupDlg::OnButtonChangeDir() {
    const QString dir =
        CFileChooser::GetExistingDirectory(this, QStringLiteral("选择备份数据的目录:"));
    if (dir.isEmpty()) return;
    QString shown = dir;
    if (shown.size() > 1 && shown.endsWith(u'/')) shown.chop(1);
    m_editFolder->setText(shown);
    m_editFolder->selectAll();
    RecordFuncUse(QStringLiteral("3012"));
}

// Opening one restore row closes the other, and the automatic list is reread each time it opens.
// Clicking the radio of the row already open only re-ticks it, so a row cannot be closed this way.
void CDataBackupDlg::OnOpenRow(int mode) {
    if (m_nMode == mode) {
        (mode == 1 ? m_radioFile : m_radioAuto)->SetChecked(1);
        return;
    }
    m_nMode = mode;
    const bool fileRow = mode == 1;
    for (QWidget* w : {static_cast<QWidget*>(m_labelChoose), static_cast<QWidget*>(m_editFile),
                       static_cast<QWidget*>(m_btnChoose), static_cast<QWidget*>(m_btnRestore)})
        w->setVisible(fileRow);
    m_radioFile->SetChecked(fileRow ? 1 : 0);
    m_radioAuto->SetChecked(fileRow ? 0 : 1);
    if (!fileRow) LoadAutoBackups();
    LayoutRows();
    update();
}

void CDataBackupDlg::OnButtonChooseFile() {
    QString start;
    const QString folder = m_editFolder->text();
    // The start folder is everything up to and including the last slash: C:/Back/ stays C:/Back/,
    // while C:/Back gives C:/. No slash gives an empty start.
    if (!folder.isEmpty()) start = folder.left(folder.lastIndexOf(u'/') + 1);
    const QString path = CFileChooser::GetOpenFileName(
        nullptr, QString(), start, ProductTitle() + QStringLiteral("数据文件(*.bak *.db *.info)"));
    if (path.isEmpty()) return;
    RecordFuncUse(QStringLiteral("3014"));
    m_editFile->setText(path);
}

// Surrounding spaces are trimmed, so a pasted path with stray blanks still resolves.
void CDataBackupDlg::OnButtonRestore() { RestoreFrom(m_editFile->text().trimmed(), false); }

// Anchors the hint to the file box when it is showing; otherwise the restore came from the
// automatic list and the hint goes on its radio.
void CDataBackupDlg::ShowRestoreHint(const QString& text) {
    // A wrong path points at the box's top edge, the other answers into the box.
    const FieldHintSpot spot = text == QLatin1String("数据文件路径错误")
                                   ? FieldHintSpot::TopLeft(3, 0, 3000)
                                   : FieldHintSpot::TopLeft(5, 5, 3000);
    ShowFieldHint(m_editFile->isVisible() ? static_cast<QWidget*>(m_editFile)
                                          : static_cast<QWidget*>(m_radioAuto),
                  text, spot);
}

// Each check before the replace step returns without touching data.info. Once a file passes, the
// steps run in order: copy it to a temp beside the real book, make it self-contained and verify
// it, check the book is in place, make a safety copy, close, swap, reopen and restart.
void CDataBackupDlg::RestoreFrom(const QString& path, bool fromAuto) {
    HideFieldHint();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowRestoreHint(QStringLiteral("数据文件路径错误"));
        m_editFile->setFocus();
        m_editFile->selectAll();
        return;
    }
    // The file passes if one of the three extensions appears anywhere in the path.
    if (!path.contains(QLatin1String(".bak")) && !path.contains(QLatin1String(".db")) &&
        !path.contains(QLatin1String(".info"))) {
        ShowRestoreHint(QStringLiteral("数据文件格式错误！"));
        return;
    }
    const QString dataFile = DataFilePath();
    // Read as a backup, a file the program has open (the book, or the usage counters beside
    // it) would be opened and closed outside SQLite, which drops SQLite's locks on it.
    if (CDataFileCopy::IsFileOfBook(path, dataFile) ||
        CDataFileCopy::IsFileOfBook(path,
                                    CPlatform::ProgramFolder() + QStringLiteral("web.info"))) {
        ShowRestoreHint(QStringLiteral("所选文件是正在使用的数据文件，不能用来恢复！"));
        return;
    }
    // Only answer 1 goes on; after this point a usage code is recorded for the source the file
    // came from.
    if (SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       QStringLiteral("本次操作将覆盖原来的数据！请确认是否进行恢复数据操作？"),
                       0x30, 1, QString(), QString(), this) != 1)
        return;
    RecordFuncUse(fromAuto ? QStringLiteral("3016") : QStringLiteral("3015"));

    // The chosen file is checked as the copy that will take data.info's place, so a file that
    // changes or breaks between the check and the swap cannot slip through.
    QString error;
    // Beside the file the book really is (data.info may be a link to it): the swap is a rename.
    const QString folder = QFileInfo(CDataFileCopy::RealFile(dataFile)).absolutePath();
    // A book copied while it was open has its latest entries in its log: the file alone
    // would bring back an older state without a word.
    const bool withLog = CDataFileCopy::HasLogBeside(path);
    // Both copy routines get this prefix to name the temporary file they create in the book's
    // folder.
    const QString prefix = QStringLiteral("data.info.restore");
    const QString temp = withLog ? CDataFileCopy::CopyBookToTemp(path, folder, prefix, &error)
                                 : CDataFileCopy::CopyToTemp(path, folder, prefix, &error);
    if (temp.isEmpty()) {
        SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       withLog
                           ? QStringLiteral("数据恢复失败：所选文件旁有它的日志文件“%1”，"
                                            "其中的账目无法和它一起读出，原来的数据没有改变！"
                                            "\r\n%2")
                                 .arg(QFileInfo(path).fileName() + QStringLiteral("-wal"), error)
                           : QStringLiteral("数据恢复失败：无法复制所选文件，原来的数据没有"
                                            "改变！\r\n%1")
                                 .arg(error),
                       0x30, 0, QString(), QString(), this);
        return;
    }
    // A file taken from a running book's folder may say it has a write-ahead log; opened as
    // it is, SQLite would make one beside the copy and later beside data.info.
    const CDataFileCopy::Verdict verdict =
        CDataFileCopy::MakeSelfContained(temp, &error)
            ? CDataFileCopy::VerifyBackupFile(temp, CPlatform::BuildVersion(), &error)
            : CDataFileCopy::Unreadable;
    // The temp copy is removed for every verdict but Valid. Read errors get a message box with the
    // error text; problems with the file's content get a hint at the field.
    if (verdict != CDataFileCopy::Valid) {
        QFile::remove(temp);
        // A disk that failed while the file was read says nothing about the file.
        if (verdict == CDataFileCopy::Unreadable)
            SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                           QStringLiteral("数据恢复失败：读取所选文件时出错，原来的数据没有改变！"
                                          "\r\n%1")
                               .arg(error),
                           0x30, 0, QString(), QString(), this);
        else if (verdict == CDataFileCopy::ForeignFile)
            ShowRestoreHint(QStringLiteral("所选文件不是%1备份文件！").arg(ProductTitle()));
        else if (verdict == CDataFileCopy::NewerVersion)
            ShowRestoreHint(QStringLiteral("所选备份文件来自较新版本的%1，当前版本无法恢复！")
                                .arg(ProductTitle()));
        else
            ShowRestoreHint(QStringLiteral("请选择有效备份文件还原数据！"));
        return;
    }

    IPageHost* host = PageHost();
    // A file put in the book's place while the program runs is not the book: it is neither
    // replaced nor is its log deleted, and the safety copy would be of the book set aside.
    // The host tells the owner and ends the run.
    if (!host || !host->CheckBookInPlace()) {
        QFile::remove(temp);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The data being replaced stays recoverable.
    QDir().mkpath(SafetyCopyFolder());
    // The safety copy is named BR plus the time, under Backup/Safe. Failing to write it aborts
    // before the databases are closed, so a restore never runs without one.
    const QString safety =
        SafetyCopyFolder() + CClock::Now().toString(QStringLiteral("'/BR'yyyyMMddHHmmss'.bak'"));
    bool ok = CDataFileCopy::Backup(host->BusinessDatabase(), safety, &error);
    if (!ok) {
        QApplication::restoreOverrideCursor();
        QFile::remove(temp);
        SkinMessageBox(
            ProductTitle() + QStringLiteral("提示"),
            QStringLiteral("数据恢复失败：无法保存当前数据的安全副本！\r\n%1").arg(error), 0x30, 0,
            QString(), QString(), this);
        return;
    }
    // The databases are closed before the swap and reopened whatever its result, so a failed swap
    // reopens the unchanged book.
    host->CloseDatabases();
    ok = CDataFileCopy::ReplaceBook(temp, dataFile, &error);
    if (!ok) QFile::remove(temp);
    CCommonUtil().ClearReadOnly(dataFile);
    const bool reopened = host->ReopenDatabases();
    QApplication::restoreOverrideCursor();
    // If the swap failed, the program reports it and stays on the old data. If the swap worked but
    // the reopen failed, the program reports that and still goes on to the restart below, as a
    // full success does.
    if (!ok || !reopened) {
        SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       ok ? QStringLiteral("数据已恢复，但数据文件无法打开，请重新启动软件！")
                          : QStringLiteral("数据恢复失败，原来的数据没有改变！\r\n%1").arg(error),
                       0x30, 0, QString(), QString(), this);
        if (!ok) return;
    } else {
        SkinMessageBox(ProductTitle() + QStringLiteral("提示"),
                       QStringLiteral("数据恢复成功！\r\n\r\n\r\n 需要重新登录软件才能使用！"),
                       0x10, -1, QStringLiteral("重新登录"), QString(), this);
    }
    // Both flags are written before the host restarts, for the next run to read.
    CIniFile ini(IniPath());
    ini.WriteString(QStringLiteral("USERDATA"), QStringLiteral("DROPTB"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("RESTART"), QStringLiteral("1"));
    hide();
    host->Restart();
}

// Clears the ten slots first so a reopened list never shows files that are gone. Only names of the
// form AT, eight digits, .bak are kept, each as "name~shown time~sort key" from its local
// modification time.
void CDataBackupDlg::LoadAutoBackups() {
    for (AutoBackupEntry& slot : m_slots) slot = AutoBackupEntry();
    const QDir dir(AutoBackupFolder());
    const QFileInfoList files = dir.entryInfoList(QDir::Files);
    // With no files at all, SortAutoBackups is not called and m_nListedCount keeps its last value.
    if (files.isEmpty()) return;
    // Only the files the program's own automatic backup writes, one a day.
    static const QRegularExpression form(QStringLiteral("^AT\\d{8}\\.bak$"));
    QStringList records;
    for (const QFileInfo& f : files) {
        if (!form.match(f.fileName()).hasMatch()) continue;
        const QDateTime t = f.lastModified().toLocalTime();
        records.append(QStringLiteral("%1~%2~%3")
                           .arg(f.fileName().left(f.fileName().indexOf(QLatin1String(".bak"))),
                                t.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                t.toString(QStringLiteral("yyyyMMddHHmm"))));
    }
    SortAutoBackups(records);
}

// Orders the records newest first by the minute-resolution key in the third field and fills at
// most ten slots with name and shown time. A missing key counts as 0 and sorts last.
void CDataBackupDlg::SortAutoBackups(QStringList& records) {
    if (records.isEmpty()) return;
    CSysBLL sys;
    auto key = [&sys](const QString& r) {
        QStringList parts;
        sys.splitString(r, '~', parts);
        return parts.size() < 3 ? qint64(0) : parts[2].toLongLong();
    };
    // Equal times: the later name (the later day) first.
    std::stable_sort(records.begin(), records.end(), [&](const QString& a, const QString& b) {
        const qint64 ka = key(a), kb = key(b);
        // Equal keys fall back to comparing the whole record in descending order, which is a
        // strict ordering as stable_sort requires.
        return ka != kb ? ka > kb : a > b;
    });
    int n = 0;
    for (; n < records.size() && n < 10; ++n) {
        QStringList parts;
        sys.splitString(records[n], '~', parts);
        // A record with fewer than two fields leaves its slot empty but still takes its place in
        // the count.
        if (parts.size() < 2) continue;
        m_slots[n].name = parts[0];
        m_slots[n].time = parts[1];
    }
    // The count is stored one above the number listed. Seven records give 8, above the 6 that
    // shows the page link; five give 6, so no link; and one record gives 2, which clears the "暂无"
    // text that paintEvent draws for 1 or less.
    m_nListedCount = n + 1;
}

// Rows are anchored to the bottom edge, and an open row pushes the rows above it up by 155. With
// height 430: mode 0 puts the file radio at 340 and the automatic radio at 380; mode 1 moves the
// file radio to 185; mode 2 puts the file radio at 185 and the automatic radio at 225, leaving the
// list room below.
void CDataBackupDlg::LayoutRows() {
    const int b = height();
    const int r = width();
    const int e1 = m_nMode == 1 ? 155 : 0;
    const int e2 = m_nMode == 2 ? 155 : 0;
    const int y1 = b - 90 - e1 - e2;
    m_radioAuto->setGeometry(QRect(QPoint(25, b - 50 - e2), QPoint(175, b - 30 - e2)));
    m_btnExplain->setGeometry(QRect(QPoint(r - 165, b - 50 - e2), QPoint(r - 10, b - 30 - e2)));
    m_radioFile->setGeometry(QRect(QPoint(25, y1), QPoint(125, y1 + 20)));
    m_labelChoose->setGeometry(QRect(QPoint(40, y1 + 35), QPoint(105, y1 + 55)));
    m_editFile->setGeometry(QRect(QPoint(110, y1 + 35), QPoint(450, y1 + 59)));
    // A step apart from the file box and wide enough that its caption keeps off its frame.
    const int chooseWidth =
        qMax(30, QFontMetrics(m_btnChoose->TextFont()).horizontalAdvance(m_btnChoose->text()) + 16);
    m_btnChoose->setGeometry(QRect(QPoint(454, y1 + 35), QSize(chooseWidth, 24)));
    m_btnRestore->setGeometry(QRect(QPoint(240, y1 + 84), QPoint(325, y1 + 108)));
}

void CDataBackupDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutRows();
}

// Draws the restore frame so that it matches LayoutRows. t is its top, and each half is 195 high
// when open and 40 when closed. With height 430, mode 0 gives t 325 and a frame from 325 to 405;
// mode 1 gives t 170 and the divider at 365.
void CDataBackupDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect c = rect();
    p.fillRect(c, kBackground);
    p.setFont(HostFont(IMainWindowHost::FontSong14Bold));
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.drawText(QRect(QPoint(20, 25), QPoint(90, 47)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("数据备份"));
    const int h1 = m_nMode == 1 ? 195 : 40;
    const int h2 = m_nMode == 2 ? 195 : 40;
    const int t = c.height() - (m_nMode == 0 ? 105 : 260);
    p.drawText(QRect(QPoint(20, t - 30), QPoint(90, t - 10)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("数据恢复"));
    p.setPen(QPen(QColor(153, 153, 153), 1));
    p.setBrush(Qt::NoBrush);
    CSkinCanvas::HairRect(&p, QRect(QPoint(c.left() + 8, t), QPoint(c.right() - 5, t + h1 + h2)));
    CSkinCanvas::HairLine(&p, c.left() + 8, t + h1, c.right() - 5, t + h1);

    if (m_nMode == 2) {
        p.setFont(HostFont(IMainWindowHost::FontSong13));
        const int bx = c.left() + 8;
        int n = 0;
        // Paints at most five slots of the current page. Empty slots are skipped without using up
        // a line, and each painted slot's [恢复] rectangle is stored for the mouse handlers.
        for (int i = m_nPageStart; i < m_nPageStart + 5 && i < 10; ++i) {
            AutoBackupEntry& slot = m_slots[i];
            if (slot.name.isEmpty()) continue;
            const int y = t + h1 + 50 + 30 * n;
            if (!m_bmpCalendar.isNull()) p.drawPixmap(QRect(bx + 40, y - 2, 16, 15), m_bmpCalendar);
            p.setPen(Qt::black);
            p.drawText(QRect(QPoint(bx + 60, y), QPoint(bx + 170, y + 20)),
                       Qt::AlignLeft | Qt::AlignVCenter, slot.name);
            p.drawText(QRect(QPoint(bx + 230, y), QPoint(bx + 410, y + 20)),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("备份于 %1").arg(slot.time));
            p.setPen(kLinkColour);
            slot.link = QRect(QPoint(bx + 450, y), QPoint(bx + 490, y + 20));
            p.drawText(slot.link, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("[恢复]"));
            ++n;
        }
        // Only two pages exist (starts 0 and 5), so the one link reads "next" on the first page
        // and "previous" on the second.
        if (m_nListedCount > 6) {
            m_rcPageLink =
                QRect(QPoint(c.left() + 520, t + h1 + 168), QPoint(c.left() + 570, t + h1 + 188));
            p.setPen(kLinkColour);
            p.drawText(m_rcPageLink, Qt::AlignLeft | Qt::AlignVCenter,
                       m_nPageStart == 0 ? QStringLiteral("[下一页]") : QStringLiteral("[上一页]"));
        } else {
            m_rcPageLink = QRect();
        }
        if (m_nListedCount <= 1) {
            p.setPen(QColor(0x66, 0x66, 0x66));
            p.drawText(QRect(bx + 40, t + h1 + 50, 400, 20), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("暂无系统自动备份文件"));
        }
    }
    // Shown while m_nBackupState is 1 in the strip the backup button leaves empty; OnButtonBackup
    // repaints exactly this rectangle.
    if (m_nBackupState == 1) {
        p.setFont(HostFont(IMainWindowHost::FontSong12));
        p.setPen(QColor(0x33, 0x33, 0x33));
        p.drawText(QRect(220, 95, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("正在备份数据，请稍候..."));
    }
}

// Shows the hand cursor over the page link or a [恢复] link of the current page. Outside mode 2 the
// arrow cursor is always set.
void CDataBackupDlg::mouseMoveEvent(QMouseEvent* event) {
    bool overLink = false;
    if (m_nMode == 2) {
        const QPoint pt = event->position().toPoint();
        overLink = m_rcPageLink.contains(pt);
        for (int i = m_nPageStart; i < m_nPageStart + 5 && i < 10 && !overLink; ++i)
            overLink = !m_slots[i].name.isEmpty() && m_slots[i].link.contains(pt);
    }
    setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// Any press on the page closes the explanation popup. In mode 2, a left click on the page link
// flips the page, and one on a listed backup restores it.
void CDataBackupDlg::mousePressEvent(QMouseEvent* event) {
    if (m_pExplain) m_pExplain->hide();
    if (m_nMode != 2 || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint pt = event->position().toPoint();
    if (m_rcPageLink.contains(pt)) {
        // Clears every stored [恢复] rectangle before the flip. The search below tests all ten
        // slots, and without this the page just left would stay clickable at the same spots.
        for (AutoBackupEntry& slot : m_slots) slot.link = QRect();
        m_nPageStart = m_nPageStart == 0 ? 5 : 0;
        repaint();
        return;
    }
    // Only slots painted since the last flip have non-empty rectangles, so only visible entries
    // respond.
    for (int i = 0; i < 10; ++i) {
        if (m_slots[i].name.isEmpty() || !m_slots[i].link.contains(pt)) continue;
        // The file path is rebuilt from the listed name, so a file removed after listing fails the
        // path check in RestoreFrom.
        RestoreFrom(AutoBackupFolder() + u'/' + m_slots[i].name + QStringLiteral(".bak"), true);
        return;
    }
}

void CDataBackupDlg::keyPressEvent(QKeyEvent* event) {
    // Enter and Esc never end a page.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return event->accept();
    QWidget::keyPressEvent(event);
}

// Closes the explanation popup on any mouse release in the application, except a release on the
// explain button or while it has focus, so the click that opens the popup does not shut it. Events
// are never consumed here.
bool CDataBackupDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && m_pExplain && m_pExplain->isVisible() &&
        QApplication::focusWidget() != m_btnExplain && watched != m_btnExplain)
        m_pExplain->hide();
    return QWidget::eventFilter(watched, event);
}

// Builds a fresh popup on each click, placed from the button's global rectangle with its top
// raised by 110 and its bottom by 30.
void CDataBackupDlg::OnExplain() {
    delete m_pExplain;
    m_pExplain = new CInfoPopupDlg(this);
    const QRect r(m_btnExplain->mapToGlobal(QPoint(0, 0)), m_btnExplain->size());
    m_pExplain->SetContent(
        r.left(), r.top() - 110, r.right(), r.bottom() - 30, QStringLiteral("系统自动备份"),
        QStringLiteral("系统自动备份是指您每次运行软件时，系统会为您自动备份数据；"
                       "一天一份，并且只保留最近10份备份文件。"));
    m_pExplain->show();
}

// Opens the folder of the last backup attempt in the system's file handler; nothing happens before
// any backup has been tried.
void CDataBackupDlg::OnOpenFolder() {
    if (m_strLastFolder.isEmpty()) return;
    CCommonUtil().OpenUrl(QUrl::fromLocalFile(m_strLastFolder).toString());
}
