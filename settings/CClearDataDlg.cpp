/*
 * Runs the data-wipe page of the settings centre: ticking the confirm box enables the clear
 * button. The button first copies the business database into the safety-copy folder, then clears
 * it through CSaleBill. On success it flags a restart in the program's ini file and asks the host
 * to restart. m_bBusy is set around the slow part so paintEvent shows the waiting text, and Reset
 * puts the box and button back each time the page is shown.
 */
#include "CClearDataDlg.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>

#include "CClock.h"
#include "CDataBackupDlg.h"
#include "CDataFileCopy.h"
#include "CGrapChexBox.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CSaleBill.h"
#include "CSkinImage.h"
#include "CSkinImageCache.h"
#include "CSkinMessageBox.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

QFont songFont(int pixels, bool bold) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

}  // namespace

CClearDataDlg::CClearDataDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CClearDataDlg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(600, 430);
    m_chkConfirm = new CGrapChexBox(0, this);
    m_chkConfirm->setText(QStringLiteral("我已了解清空数据功能"));
    m_chkConfirm->setObjectName(QStringLiteral("chkConfirm"));
    m_btnClear = new CImageTextBtn(QStringLiteral("清空数据"), this);
    m_btnClear->setObjectName(QStringLiteral("btnClear"));
    // The template's dialog units at the usual 6 x 8 pixel base: 78, 96 and 79, 121.
    m_chkConfirm->setGeometry(150, 200, 180, 16);
    m_btnClear->setGeometry(150, 228, 85, 24);
    connect(m_chkConfirm, &QPushButton::clicked, this, &CClearDataDlg::OnTick);
    connect(m_btnClear, &QPushButton::clicked, this, &CClearDataDlg::OnButtonClear);
    Reset();
}

CClearDataDlg::~CClearDataDlg() = default;

void CClearDataDlg::Reset() {
    m_btnClear->setEnabled(false);
    m_chkConfirm->SetChecked(0);
}

// The state is read before ToggleCheck flips it, so a box at 0 means this click ticks it: the
// button enables and the use is recorded. A second click disables the button again.
void CClearDataDlg::OnTick() {
    const bool ticked = m_chkConfirm->GetCheck() == 0;
    m_btnClear->setEnabled(ticked);
    m_chkConfirm->ToggleCheck();
    if (ticked) RecordFuncUse(QStringLiteral("3017"));
}

void CClearDataDlg::OnButtonClear() {
    IPageHost* host = PageHost();
    if (!host) return;
    const QString title = ProductTitle() + QStringLiteral("提示");
    // The button hides, and repaint (not update) draws the waiting text at once, because the copy
    // and the wipe below run on this thread before events are processed again.
    m_bBusy = true;
    m_btnClear->hide();
    repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wipe cannot be undone from within the program; the data as it was stays on disk.
    QString error;
    QDir().mkpath(CDataBackupDlg::SafetyCopyFolder());
    const QString safety = CDataBackupDlg::SafetyCopyFolder() +
                           CClock::Now().toString(QStringLiteral("'/CL'yyyyMMddHHmmss'.bak'"));
    // -2 marks a failed copy so the message below can tell it apart from a failed wipe. The wipe
    // runs only when the copy succeeded, and its own result, 0 on success, replaces result.
    int result = CDataFileCopy::Backup(host->BusinessDatabase(), safety, &error) ? 0 : -2;
    if (result == 0) result = CSaleBill().ClearCustomDateInfo(host->BusinessDatabase(), error);
    QApplication::restoreOverrideCursor();
    m_bBusy = false;
    m_btnClear->show();
    repaint();
    if (result != 0) {
        SkinMessageBox(
            title,
            result == -2
                ? QStringLiteral("无法保存当前数据的安全副本，数据没有清空！\r\n%1").arg(error)
                : QStringLiteral("数据清空失败，原来的数据没有改变！\r\n%1").arg(error),
            0x30, 0, QString(), QString(), this);
        return;
    }
    // Reached only after a success: the restart flag goes into TQBMain.ini and the page hides
    // before the host restarts.
    RecordFuncUse(QStringLiteral("3018"));
    SkinMessageBox(title, QStringLiteral("数据清空成功！\r\n\r\n\r\n需要重新登录软件才能使用！"),
                   0x10, -1, QStringLiteral("重新登录"), QString(), this);
    CIniFile(CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini"))
        .WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("RESTART"), QStringLiteral("1"));
    hide();
    host->Restart();
}

void CClearDataDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(245, 245, 245));
    CSkinImageCache::GetInstance()
        ->GetImage(QStringLiteral("\\picfile\\Picture\\cleardata_logo.png"))
        ->DrawImage(&p, 56, 70);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    p.setFont(songFont(14, true));
    p.setPen(QColor(189, 8, 8));
    p.drawText(QRect(QPoint(150, 78), QPoint(450, 98)), flags,
               QStringLiteral("数据清空将删除以下资料:"));
    p.drawText(QRect(QPoint(150, 101), QPoint(450, 121)), flags,
               QStringLiteral("收入与支出记录、报表、客户资料、商品资料"));
    p.setFont(songFont(13, false));
    p.setPen(QColor(0x32, 0x32, 0x32));
    p.drawText(QRect(QPoint(150, 161), QPoint(450, 181)), flags,
               QStringLiteral("*您的用户名以及密码不会被删除"));
    if (m_bBusy)
        p.drawText(QRect(QPoint(150, 266), QPoint(450, 286)), flags,
                   QStringLiteral("正在清空数据,请稍候..."));
}

// Return, Enter and Escape are swallowed so they never reach the button or the parent widget.
void CClearDataDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        return event->accept();
    QWidget::keyPressEvent(event);
}
