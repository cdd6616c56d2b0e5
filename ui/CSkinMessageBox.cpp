/*
 * Wraps the two dialogs behind an optional process-wide gate. Each function asks the gate about
 * the text before building any dialog, then runs its dialog modally and answers its m_nResult.
 */
#include "CSkinMessageBox.h"

#include <QRect>

#include "CMsgLeadDlg.h"
#include "CSkinMsgDlg.h"

namespace {
std::function<bool(const QString&)>& gate() {
    // The gate is a function-local static that starts empty, which lets every box show.
    static std::function<bool(const QString&)> open;
    return open;
}
}  // namespace

void SetMessageBoxGate(std::function<bool(const QString& text)> open) { gate() = std::move(open); }

int SkinMessageBox(const QString& caption, const QString& text, int iconFlag, int buttonType,
                   const QString& button1, const QString& button2, QWidget* parent) {
    if (gate() && !gate()(text)) return 2;
    CSkinMsgDlg dlg(parent);
    // A timeout of 0 means the box is not timed, so its buttons stay enabled and no timer starts.
    dlg.SetContent(caption, text, iconFlag, buttonType, button1, button2, 0);
    dlg.DoModal();
    return dlg.m_nResult;
}

int ShowMsgLeadBox(int left, int top, int right, int bottom, const QString& text,
                   const QString& button1, const QString& button2, int pictureMode) {
    // A tip whose turn comes while the gate is shut would cover the one message left to tell.
    if (gate() && !gate()(text)) return -1;
    CMsgLeadDlg dlg(nullptr);
    // The edges become a rectangle of width right − left. For example, (100, 50, 300, 150) gives
    // QRect(100, 50, 200, 100).
    dlg.SetContent(QRect(left, top, right - left, bottom - top), text, button1, button2,
                   pictureMode);
    dlg.DoModal();
    return dlg.m_nResult;
}
