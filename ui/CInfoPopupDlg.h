#pragma once

#include <QRect>
#include <QString>

#include "CSkinDlg.h"

class CSkinBtn;
class CSkinTextEdit;

// A small skinned note with a grey title band, a wrapped text and a close button, shown beside
// a control to explain it (the backup page's "系统自动备份"). The owner fills it with SetContent,
// shows it modeless, keeps the object and deletes it before making the next one.
class CInfoPopupDlg : public CSkinDlg {
    Q_OBJECT
public:
    explicit CInfoPopupDlg(QWidget* parent = nullptr);
    ~CInfoPopupDlg() override;

    // The window rectangle (screen coordinates: left, top, right, bottom), title and text.
    void SetContent(int left, int top, int right, int bottom, const QString& title,
                    const QString& text);

    const QString& Title() const { return m_strTitle; }
    CSkinTextEdit* TextEdit() const { return m_editText; }
    CSkinBtn* CloseButton() const { return m_btnClose; }

protected:
    bool OnInitDialog() override;
    QImage RenderWindow(qreal ratio) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutChildren();

    CSkinBtn* m_btnClose;
    CSkinTextEdit* m_editText;
    QRect m_rcWindow;
    QString m_strTitle;
    QString m_strText;
};
