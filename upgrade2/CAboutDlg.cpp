/*
 * Builds the fixed-size about box of the upgrade program, placed in dialog units: an icon, two
 * plain-text lines naming the program and its build version, and a default OK button that accepts.
 */
#include "CAboutDlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "CPlatform.h"
#include "CSkinDlg.h"
#include "ProductTitle.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(QString::fromUtf8("关于 upgrade"));
    // Sizes and positions come from dialog units, so they follow the dialog font; only the icon
    // label stays 32 by 32 pixels.
    setFixedSize(CSkinDlg::DialogUnits(235, 55));
    QFont font(QString::fromUtf8("宋体"));
    font.setPointSize(9);
    setFont(font);
    auto* icon = new QLabel(this);
    icon->setGeometry(CSkinDlg::DialogUnits(11, 17).width(), CSkinDlg::DialogUnits(11, 17).height(),
                      32, 32);
    // With a parent, the box takes the parent's icon, so it shows the same mark as the window that
    // opened it; it also sets that icon on itself.
    const QIcon mark = parent ? parent->windowIcon() : windowIcon();
    setWindowIcon(mark);
    icon->setPixmap(mark.pixmap(32, 32));
    const QSize at1 = CSkinDlg::DialogUnits(40, 10);
    const QSize at2 = CSkinDlg::DialogUnits(40, 25);
    const QSize line = CSkinDlg::DialogUnits(119, 8);
    m_pName = new QLabel(QString::fromUtf8("upgrade 1.0 版"), this);
    // Plain text keeps the label from interpreting the name or the version as markup.
    m_pName->setTextFormat(Qt::PlainText);
    m_pName->setGeometry(QRect(QPoint(at1.width(), at1.height()), line));
    m_pDetail = new QLabel(
        QString::fromUtf8("%1在线升级程序 V%2").arg(ProductTitle(), CPlatform::BuildVersion()),
        this);
    m_pDetail->setTextFormat(Qt::PlainText);
    m_pDetail->setGeometry(QRect(QPoint(at2.width(), at2.height()), line));
    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    const QSize okAt = CSkinDlg::DialogUnits(178, 7);
    ok->setGeometry(QRect(QPoint(okAt.width(), okAt.height()), CSkinDlg::DialogUnits(50, 14)));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
