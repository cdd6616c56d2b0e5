#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "ISetCenterPage.h"

class CGrapRadioBox;
class CImageTextBtn;
class CInfoPopupDlg;
class CSkinBtn;
class CSkinEdit;
class CSkinStatic;

// The page "数据备份与恢复" of the settings centre: a backup of the business database by hand,
// and a restore from a chosen file or from one of the automatic backups in Backup/Auto, after
// which the program starts again. Works on the page host's databases (IPageHost).
class CDataBackupDlg : public QWidget, public ISetCenterPage {
    Q_OBJECT
public:
    // One automatic backup as listed: name (file name before ".bak"), time text, and the
    // rectangle of its "[恢复]" link as last painted.
    struct AutoBackupEntry {
        QString name;
        QString time;
        QRect link;
    };

    explicit CDataBackupDlg(QWidget* parent = nullptr);
    ~CDataBackupDlg() override;

    // Called by the settings centre after making the page and every time it shows it: back to
    // the resting state, the backup folder from TQBMain.ini.
    void InitBackupDir();
    // The settings centre refreshes the page at each showing.
    void Refresh() override { InitBackupDir(); }

    void OnButtonBackup();
    void OnButtonRestore();
    // Restores the business database from path (fromAuto: picked in the automatic list).
    void RestoreFrom(const QString& path, bool fromAuto);
    // Fills the slots from Backup/Auto, newest first.
    void LoadAutoBackups();

    // What the page shows, for the settings centre and the tests.
    int Mode() const { return m_nMode; }
    int PageStart() const { return m_nPageStart; }
    int ListedCount() const { return m_nListedCount; }
    const AutoBackupEntry& Slot(int i) const { return m_slots[i]; }
    QRect PageLinkRect() const { return m_rcPageLink; }
    QString BackupFolderText() const;
    QString LastBackupFile() const { return m_strLastFile; }
    CSkinEdit* FolderEdit() const { return m_editFolder; }
    CSkinEdit* FileEdit() const { return m_editFile; }
    CImageTextBtn* BackupButton() const { return m_btnBackup; }
    CImageTextBtn* RestoreButton() const { return m_btnRestore; }
    CSkinBtn* ChooseButton() const { return m_btnChoose; }
    CGrapRadioBox* FileRadio() const { return m_radioFile; }
    CGrapRadioBox* AutoRadio() const { return m_radioAuto; }
    CSkinStatic* FileNameLabel() const { return m_labelFileName; }
    CSkinBtn* ViewFileLink() const { return m_btnViewFile; }

    // The folder of the automatic backups and of the safety copies made before a restore.
    static QString AutoBackupFolder();
    static QString SafetyCopyFolder();

signals:
    // A finished action's text for the settings centre's title band ("备份成功").
    void StatusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnButtonChangeDir();
    void OnButtonChooseFile();
    void OnOpenRow(int mode);
    void OnExplain();
    void OnOpenFolder();
    void SortAutoBackups(QStringList& records);
    void LayoutRows();
    void ShowRestoreHint(const QString& text);
    QString IniPath() const;
    QString DataFilePath() const;

    CSkinStatic* m_labelFolder;
    CSkinEdit* m_editFolder;
    CSkinBtn* m_btnChangeDir;
    CImageTextBtn* m_btnBackup;
    CSkinStatic* m_labelFile;
    CSkinBtn* m_btnFileIcon;
    CSkinStatic* m_labelFileName;
    CSkinBtn* m_btnViewFile;
    CGrapRadioBox* m_radioFile;
    CSkinStatic* m_labelChoose;
    CSkinEdit* m_editFile;
    CSkinBtn* m_btnChoose;
    CImageTextBtn* m_btnRestore;
    CGrapRadioBox* m_radioAuto;
    CSkinBtn* m_btnExplain;
    QPointer<CInfoPopupDlg> m_pExplain;

    int m_nMode = 0;
    int m_nBackupState = -1;
    AutoBackupEntry m_slots[10];
    int m_nListedCount = 0;
    int m_nPageStart = 0;
    QRect m_rcPageLink;
    QString m_strLastFolder;
    QString m_strLastFile;
    QPixmap m_bmpCalendar;
};
