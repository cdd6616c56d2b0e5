#include "CHomePanelDlg.h"

#include <QPalette>

// A blank placeholder: autoFillBackground paints the palette's white Window colour, and the widget
// starts hidden.
CHomePanelDlg::CHomePanelDlg(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homePanel"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    hide();
}
