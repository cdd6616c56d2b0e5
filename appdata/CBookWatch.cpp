#include "CBookWatch.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include "CBookAdmission.h"
#include "CPlatform.h"
#include "CZazizIva.h"

CBookWatch::CBookWatch(CppSQLite3DB& book, const QString& dataFile)
    : m_db(book), m_strDataFile(dataFile) {}

void CBookWatch::Opened() {
    sqlite3_commit_hook(m_db.handle(), &CBookWatch::onCommitCheck, this);
    ++m_nOpened;
}

void CBookWatch::Closed() {
    m_bReplaced = false;
    m_bReplacedTold = false;
}

bool CBookWatch::BookInPlace() const {
    return m_db.isOpen() && CPlatform::FileIdOf(m_strDataFile) == m_db.fileId() &&
           CppSQLite3DB::StillNames(m_db.fileName(), m_db.fileId(), m_db.logId());
}

int CBookWatch::onCommitCheck(void* self) {
    // The commit becomes a rollback: a save is never reported done that would end in a file
    // that is no longer the book.
    return static_cast<CBookWatch*>(self)->CheckBookInPlace() ? 0 : 1;
}

bool CBookWatch::CheckBookInPlace() {
    if (!m_bReplaced && BookInPlace()) return true;
    if (!m_bReplaced.exchange(true)) ReportReplaced(m_nOpened);
    return false;
}

void CBookWatch::ReportReplaced(quint64 opened) {
    QMetaObject::invokeMethod(
        &m_context, [this, opened] { bookReplaced(opened); }, Qt::QueuedConnection);
}

void CBookWatch::bookReplaced(quint64 opened) {
    // A report about a book closed since (and perhaps opened again) is no longer true.
    if (!m_db.isOpen() || opened != m_nOpened || m_bReplacedTold) return;
    m_bReplaced = true;
    m_bReplacedTold = true;
    CZazizIva::WriteLog(
        QStringLiteral("CAppDatabase 数据文件 %1 在程序运行时被替换或移走，不再保存")
            .arg(m_strDataFile),
        CZazizIva::enLogLevel1, true);
    if (m_fnReplaced) m_fnReplaced();
}

QString CBookWatch::ReplacedText() const {
    // The book in its place beside a log put there since: the next start would read that log
    // into the book, so it has to go first.
    if (m_db.isOpen() && CPlatform::FileIdOf(m_strDataFile) == m_db.fileId()) {
        const QString wal = m_db.fileName() + QStringLiteral("-wal");
        // Deleted, it leaves nothing to move away: the book is whole once this program closes.
        if (!QFileInfo::exists(wal) && m_db.logId().IsValid())
            return QStringLiteral(
                       "数据文件“%1”旁边的日志文件“%2”在本程序运行时被删除了。"
                       "为了不丢失账目，本程序从现在起不再保存任何改动；"
                       "已保存的账目在本程序关闭时全部写进数据文件。\r\n"
                       "点击“确定”后本程序将关闭。请重新启动本程序，并查看最后录入的内容是否"
                       "已经保存，没有的请重新录入。")
                .arg(QDir::toNativeSeparators(m_strDataFile), QDir::toNativeSeparators(wal));
        const QStringList logs = CBookAdmission::QuotedLogsBeside(m_db.fileName());
        return QStringLiteral(
                   "数据文件“%1”旁边的日志文件“%2”在本程序运行时被换成了另一个文件，"
                   "它不是这个账本的。本程序没有改动它，从现在起也不再保存任何改动；"
                   "已保存的账目在本程序关闭时全部写进数据文件。\r\n"
                   "点击“确定”后本程序将关闭。请先把文件%3移到别的文件夹中保存（不要删除；"
                   "留在原处，它会被写进数据文件，损坏账本），然后重新启动本程序。")
            .arg(QDir::toNativeSeparators(m_strDataFile), QDir::toNativeSeparators(wal),
                 logs.join(u'、'));
    }
    return QStringLiteral(
               "数据文件“%1”在本程序运行时被换成了另一个文件，或者被移走、删除了。"
               "为了不把账目保存到别的文件里，本程序从现在起不再保存任何改动。\r\n"
               "点击“确定”后本程序将关闭。请重新启动本程序，它会打开现在位于该位置的数据文件。")
        .arg(QDir::toNativeSeparators(m_strDataFile));
}
