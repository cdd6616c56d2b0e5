#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class CClockTimer;
class CImageTextBtn;
class QVariantAnimation;

// The small notification window in the lower right corner of the screen: a title, a text and
// two buttons. The title picks the mode: the upgrade reminder (product title + "升级提醒"),
// "应用中心消息", "库存预警提醒", or any other title for a paged list of "~"-joined messages
// (identifier ~ text ~ further text). It registers with the main window (AddPopup) so the
// open popups stack, and frees itself when its window closes.
class CNotifyPopupDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { kList = 0, kUpgrade = 1, kAppCentre = 2, kStock = 3 };
    enum Control {
        kLeft = 1192,
        kRight = 1193,
        kNext = 1194,
        kCounter = 1195,
        kPrev = 1196,
    };

    // Opens a popup (closing previous first); null when messages is null. The popup keeps
    // its own copy of the list.
    static CNotifyPopupDlg* ShowNotifyPopup(const QString& title, const QStringList* messages,
                                            CNotifyPopupDlg* previous, int bAutoClose,
                                            int nAutoCloseMs);
    // Places the popups in the lower right corner of the screen's free area, the first
    // lowest, 124 pixels apart, each at its own size.
    static void StackPopups(const QList<QWidget*>& popups);

    ~CNotifyPopupDlg() override;

    int ModeOf() const { return m_nMode; }
    QString Message() const { return m_strMessage; }
    // The text shown now (field 1 of the message in list mode).
    QString ShownText() const;
    int Current() const { return m_nCurrent; }
    CImageTextBtn* Button(Control id) const;

signals:
    // "升级提示": start the upgrade (the reminder's and the application centre's left button).
    void startUpgrade(const QString& text);
    // The stock warning's details.
    void stockDetails();
    // List requests: 1 ignore one (id), 2 ignore all (extra), 3 view one (id), 4 view all.
    void listRequest(int kind, int id, const QString& extra);

protected:
    CNotifyPopupDlg(const QString& title, const QStringList& messages, int bAutoClose,
                    int nAutoCloseMs);
    // Whether the mouse cursor is over the popup now.
    virtual bool CursorInside() const;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog();
    void OnTimer(int id);
    void OnButtonLeft();
    void OnButtonRight();
    void OnPrevMessage();
    void OnNextMessage();
    void OnDrawText(class QPainter* p, const QRect& r);
    void SetCounter(int n);
    void Destroy();
    void layoutButtons();

    QStringList m_messages;
    QString m_strMessage;
    int m_nCurrent = 1;
    QString m_strTitle;
    int m_bAutoClose = 0;
    int m_nAutoCloseMs = 0;
    QString m_strExtra;
    CImageTextBtn* m_btnCounter;
    CImageTextBtn* m_btnPrev;
    CImageTextBtn* m_btnLeft;
    CImageTextBtn* m_btnNext;
    CImageTextBtn* m_btnRight;
    int m_nMode = kList;
    int m_bCloseOnLeave = 0;
    bool m_bDestroying = false;
    CClockTimer* m_pShowTimer;
    CClockTimer* m_pCloseTimer;
    CClockTimer* m_pLeaveTimer;  // watches for the cursor going while a close waits for it
    QVariantAnimation* m_pFade = nullptr;
};
