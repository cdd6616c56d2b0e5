/*
 * Builds the "其它设置" page at fixed positions, fills it from the host's decimal places, TQBMain.ini
 * and the autostart file, and writes all of them back on OK or Enter. LoadSettings is the one
 * reader: it refills the two decimal lists, clamps stored values into their ranges and remembers
 * the exit choice and autostart state in m_nExitIndex and m_nAutoRun. OnButtonOK compares against
 * those remembered values to decide which use records to write. It gathers every failure into one
 * message box and emits StatusText only when nothing failed. The static autostart helpers work on
 * the file alone and need no page.
 */
#include "COtherSetDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

#include "CCommonUtil.h"
#include "CFieldHint.h"
#include "CGrapChexBox.h"
#include "CIconComboBox.h"
#include "CImageTextBtn.h"
#include "CIniFile.h"
#include "CPlatform.h"
#include "CSkinMessageBox.h"
#include "CSkinStatic.h"
#include "CSysBLL.h"
#include "CommonHelpers.h"
#include "CppSQLite3DB.h"
#include "IPageHost.h"
#include "ProductTitle.h"
#include "RecordFuncUse.h"

namespace {

// Quoting of an argument of the Exec key of a desktop entry.
QString quotedExec(const QString& path) {
    // Backslash is escaped first so the backslashes added for the later characters are not doubled
    // again; for example a"b$c becomes "a\"b\$c" with the outer quotes.
    QString out = path;
    for (const char* c : {"\\", "\"", "`", "$"})
        out.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return u'"' + out + u'"';
}

}  // namespace

COtherSetDlg::COtherSetDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("COtherSetDlg"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(600, 430);
    m_labelCount = new CSkinStatic(QStringLiteral("数量小数位"), this);
    m_comboCount = new CIconComboBox(this);
    m_labelCountExample = new CSkinStatic(this);
    m_labelPrice = new CSkinStatic(QStringLiteral("单价小数位"), this);
    m_comboPrice = new CIconComboBox(this);
    m_labelPriceExample = new CSkinStatic(this);
    m_labelExit = new CSkinStatic(QStringLiteral("关闭软件时"), this);
    m_comboExit = new CIconComboBox(this);
    m_chkAutoRun = new CGrapChexBox(0, this);
    m_chkAutoRun->setText(QStringLiteral("开机自动运行%1").arg(ProductTitle()));
    m_btnOK = new CImageTextBtn(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("btnOK"));
    m_comboExit->AddItem(QStringLiteral("最小化到托盘"));
    m_comboExit->AddItem(QStringLiteral("直接退出软件"));

    m_labelCount->setGeometry(30, 41, 80, 20);
    m_comboCount->setGeometry(110, 40, 120, 24);
    m_labelCountExample->setGeometry(250, 41, 150, 20);
    m_labelPrice->setGeometry(30, 71, 80, 20);
    m_comboPrice->setGeometry(110, 70, 120, 24);
    m_labelPriceExample->setGeometry(250, 70, 150, 20);
    m_labelExit->setGeometry(30, 101, 80, 20);
    m_comboExit->setGeometry(110, 100, 120, 24);
    m_chkAutoRun->setGeometry(110, 140, 220, 16);
    m_btnOK->setGeometry(140, 180, 80, 24);
    for (CSkinStatic* s :
         {m_labelCount, m_labelCountExample, m_labelPrice, m_labelPriceExample, m_labelExit})
        s->SetTextColor(QColor(0x33, 0x33, 0x33));

    // Changing either decimal list redraws the sample texts at once, before anything is stored.
    connect(m_comboCount, &QComboBox::currentIndexChanged, this, &COtherSetDlg::UpdateExamples);
    connect(m_comboPrice, &QComboBox::currentIndexChanged, this, &COtherSetDlg::UpdateExamples);
    // The check box flips its own state on click; OnButtonOK later reads it with GetCheck.
    connect(m_chkAutoRun, &QPushButton::clicked, m_chkAutoRun, &CSkinBtn::ToggleCheck);
    connect(m_btnOK, &QPushButton::clicked, this, &COtherSetDlg::OnButtonOK);
    LoadSettings();
}

COtherSetDlg::~COtherSetDlg() = default;

QString COtherSetDlg::IniPath() const {
    return CPlatform::ProgramFolder() + QStringLiteral("TQBMain.ini");
}

void COtherSetDlg::LoadSettings() {
    // The blockers keep UpdateExamples from running while the lists are cleared and refilled; it
    // is called once by hand after the indexes are set. The count list offers 0 to 6 places at
    // indexes 0 to 6, the price list 2 to 6 at indexes 0 to 4.
    QSignalBlocker blockCount(m_comboCount);
    QSignalBlocker blockPrice(m_comboPrice);
    m_comboCount->clear();
    for (int i = 0; i <= 6; ++i) m_comboCount->AddItem(QString::number(i));
    m_comboPrice->clear();
    for (int i = 2; i <= 6; ++i) m_comboPrice->AddItem(QString::number(i));
    const QFont font = HostFont(IMainWindowHost::FontSong14);
    for (CIconComboBox* c : {m_comboCount, m_comboPrice, m_comboExit}) c->setFont(font);

    IPageHost* host = PageHost();
    // Without a host both lists fall back to 2 places.
    const int count = host ? host->CountDecimal() : 2;
    const int price = host ? host->PriceDecimal() : 2;
    // A stored value the lists do not offer is shown as the nearest one they do, and said so:
    // a store then writes that one rather than an empty text.
    const int shownCount = std::clamp(count, 0, 6);
    // For example a stored count of 8 shows as 6 at index 6, and a stored price of 1 shows as 2 at
    // index 0.
    const int shownPrice = std::clamp(price, 2, 6);
    m_comboCount->setCurrentIndex(shownCount);
    m_comboPrice->setCurrentIndex(shownPrice - 2);
    UpdateExamples();
    if (shownCount != count || shownPrice != price) {
        // When both are out of range only the count list gets the hint.
        QWidget* at = shownCount != count ? m_comboCount : m_comboPrice;
        const QString text =
            shownCount != count
                ? QStringLiteral("数量小数位%1不在可选范围内，已改用%2，请点击确定保存")
                      .arg(count)
                      .arg(shownCount)
                : QStringLiteral("单价小数位%1不在可选范围内，已改用%2，请点击确定保存")
                      .arg(price)
                      .arg(shownPrice);
        // The hint needs the page on the screen; the settings centre shows it right after.
        QTimer::singleShot(0, this, [at, text] {
            // The hint is skipped if the list is still hidden when the queued call runs.
            if (at->isVisible()) ShowFieldHint(at, text, FieldHintSpot::BottomLeft(20, 10, 2000));
        });
    }

    const int exitValue =
        CIniFile(IniPath()).GetInt(QStringLiteral("SYSCONFIG"), QStringLiteral("ExitValue"), 0);
    // Any nonzero ExitValue selects "直接退出软件"; a missing key reads as 0 and selects "最小化到托盘".
    m_nExitIndex = exitValue != 0 ? 1 : 0;
    m_comboExit->setCurrentIndex(m_nExitIndex);

    const int autoRun = IsAutoRunSet();
    m_chkAutoRun->SetChecked(autoRun);
    // Remembered so that OnButtonOK can tell whether the box was changed.
    m_nAutoRun = autoRun;
    // An entry written by a copy of the program in another folder now starts this one.
    if (autoRun) SetAutoRun(1);
}

void COtherSetDlg::UpdateExamples() {
    // A list with no current item reports -1; std::max turns that into index 0, so the price still
    // maps to 2 places.
    const int count = std::max(0, m_comboCount->currentIndex());
    const int price = std::max(0, m_comboPrice->currentIndex()) + 2;
    m_labelCountExample->setText(QStringLiteral("实例 香皂 %1块").arg(FormatDecimal(2, count)));
    m_labelPriceExample->setText(QStringLiteral("实例 牙刷 %1元").arg(FormatDecimal(2, price)));
    update();
}

void COtherSetDlg::OnButtonOK() {
    HideFieldHint();
    IPageHost* host = PageHost();
    // Without a host nothing is stored, not even the ini or autostart settings, and no message is
    // shown.
    if (!host) return;
    QStringList failures;
    CSysBLL sys;
    const QString count = m_comboCount->currentText();
    const QString price = m_comboPrice->currentText();
    // Both decimal settings share one try: if the first update throws, the second is not attempted
    // and one failure line covers both.
    try {
        sys.UpdateSysSetting(host->BusinessDatabase(), QStringLiteral("CountDecimalDot"), count);
        // Use records are written only when the chosen value differs from what the host still
        // holds, which is why these checks come before LoadDecimalSettings rereads them.
        if (count.toInt() != host->CountDecimal()) RecordFuncUse(QStringLiteral("3019"));
        sys.UpdateSysSetting(host->BusinessDatabase(), QStringLiteral("PriceDecimalDot"), price);
        if (price.toInt() != host->PriceDecimal()) RecordFuncUse(QStringLiteral("3020"));
    } catch (const CppSQLite3Exception& e) {
        failures << QStringLiteral("小数位数没有保存（%1）").arg(e.errorMessage());
    }

    CIniFile ini(IniPath());
    // Only index 1 is stored as 1; any other index, including -1, stores 0.
    const int exitIndex = m_comboExit->currentIndex() == 1 ? 1 : 0;
    if (exitIndex != m_nExitIndex)
        RecordFuncUse(exitIndex == 1 ? QStringLiteral("3022") : QStringLiteral("3021"));
    if (!ini.WriteString(QStringLiteral("SYSCONFIG"), QStringLiteral("ExitValue"),
                         QString::number(exitIndex)))
        failures << QStringLiteral("关闭软件时的设置没有保存");
    // The remembered index moves even when the write failed, so a second OK writes the same value
    // without a second use record.
    m_nExitIndex = exitIndex;

    // The host rereads the decimal places after both updates, whether or not they succeeded.
    host->LoadDecimalSettings();
    for (const char* key : {"Report", "Funincome", "Payout"})
        ini.WriteString(QStringLiteral("OTHERSET"), QString::fromLatin1(key), QStringLiteral("1"));

    const int autoRun = m_chkAutoRun->GetCheck() ? 1 : 0;
    QString error;
    // On success m_nAutoRun follows the box; on failure the box is reset to what the autostart
    // file really says and m_nAutoRun keeps its old value.
    if (SetAutoRun(autoRun, &error)) {
        if (autoRun != m_nAutoRun)
            RecordFuncUse(autoRun ? QStringLiteral("3023") : QStringLiteral("3024"));
        m_nAutoRun = autoRun;
    } else {
        failures << QStringLiteral("开机自动运行没有设置成功（%1）").arg(error);
        m_chkAutoRun->SetChecked(IsAutoRunSet());
    }

    // Any failure shows one message box with a line for each and leaves out the "设置成功" status
    // text.
    if (!failures.isEmpty()) {
        SkinMessageBox(
            ProductTitle() + QStringLiteral("提示"),
            QStringLiteral("部分设置保存失败：\r\n") + failures.join(QStringLiteral("\r\n")), 0x30,
            0, QString(), QString(), this);
        return;
    }
    emit StatusText(QStringLiteral("设置成功"));
}

QString COtherSetDlg::AutoRunFile() {
    // As the XDG base directory rules say, an unset or relative XDG_CONFIG_HOME falls back to
    // ~/.config; cleanPath removes doubled slashes.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart/TQBMain.desktop"));
}

int COtherSetDlg::IsAutoRunSet() {
    QFile f(AutoRunFile());
    // A missing or unreadable file counts as not set.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    const QString text = QString::fromUtf8(f.readAll());
    // An entry switched off by the desktop's own settings stays as a file.
    if (text.contains(QLatin1String("\nHidden=true")) ||
        text.contains(QLatin1String("X-GNOME-Autostart-enabled=false")))
        return 0;
    return 1;
}

bool COtherSetDlg::SetAutoRun(int flag, QString* error) {
    const QString path = AutoRunFile();
    if (!flag) {
        // Removing an entry that is not there counts as success.
        if (!QFileInfo::exists(path) || QFile::remove(path)) return true;
        if (error) *error = QStringLiteral("无法删除 %1").arg(path);
        return false;
    }
    // The autostart folder may not exist yet; mkpath creates every missing level and also returns
    // true when it already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error) *error = QStringLiteral("无法创建文件夹 %1").arg(QFileInfo(path).absolutePath());
        return false;
    }
    // Exec starts the program by its quoted absolute path, and Path makes the program folder the
    // working directory.
    const QString program = CCommonUtil().GetExeDir() + QStringLiteral("/TQBMain");
    const QString text = QStringLiteral(
                             "[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n"
                             "Path=%3\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
                             .arg(ProductTitle(), quotedExec(program), CCommonUtil().GetExeDir());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any old entry as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

void COtherSetDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(245, 245, 245));
}

void COtherSetDlg::keyPressEvent(QKeyEvent* event) {
    // Enter from any child that passes the key up stores the page; Escape is accepted so it
    // travels no further up the parent chain.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnButtonOK();
        return event->accept();
    }
    if (event->key() == Qt::Key_Escape) return event->accept();
    QWidget::keyPressEvent(event);
}
