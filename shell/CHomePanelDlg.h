#pragma once

#include <QWidget>

// The place of the page area while no tab is current; it shows nothing and stays hidden while
// the four fixed tabs exist.
class CHomePanelDlg : public QWidget {
    Q_OBJECT
public:
    explicit CHomePanelDlg(QWidget* parent = nullptr);
};
