#pragma once

#include <QDialog>

class QLabel;

// The upgrade program's about box: its icon, name and version, and an OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    QLabel* m_pName = nullptr;
    QLabel* m_pDetail = nullptr;
};
