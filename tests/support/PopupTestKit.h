#pragma once

// Helpers for the tests of the skinned dialogs and popups: driving a dialog while its own
// modal loop runs, and screenshots that show a shaped window as the user sees it.

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "CSkinMsgDlg.h"
#include "TestFolder.h"
#include "UiWait.h"

// The wait for a modal dialog, owned by the caller: when it goes (the caller's scope ends) its
// polling stops, so an action whose dialog never came can neither write into a frame that is
// gone nor act on a later test's dialog.
class ModalWait {
public:
    ModalWait() = default;
    explicit ModalWait(QTimer* poll) : m_poll(poll) {}
    ModalWait(ModalWait&&) noexcept = default;
    ModalWait& operator=(ModalWait&&) noexcept = default;
    // Whether the dialog came and the action ran.
    bool Done() const { return !m_poll || !m_poll->isActive(); }

private:
    std::unique_ptr<QTimer> m_poll;
};

// Runs action on the first visible modal dialog of type T as soon as its modal loop is up.
// Gives up (and sets failed) after kTqbWaitMs, closing whatever modal widget is open then.
// Keep the result until the dialog has run: it is the context the polling lives in.
template <class T>
[[nodiscard]] ModalWait WhenModal(std::function<void(T*)> action, bool* failed = nullptr) {
    auto* poll = new QTimer;
    const QDeadlineTimer deadline(kTqbWaitMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, action, failed] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            poll->stop();
            // Drive it once it is on the screen, as a user would.
            if (!QTest::qWaitForWindowExposed(dlg) && failed) *failed = true;
            action(dlg);
            return;
        }
        if (deadline.hasExpired()) {
            poll->stop();
            if (failed) *failed = true;
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        }
    });
    poll->start(5);
    return ModalWait(poll);
}

// The offscreen platform cannot shape windows and says so each time; the tests read the
// shape from the widget instead.
inline void QuietMaskWarnings() {
    // Installed once: a second install would make the handler its own "previous" and every
    // other message would then call itself until the stack runs out.
    static QtMessageHandler previous = nullptr;
    static const bool installed = [] {
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (message.contains(QLatin1String("does not support setting window masks")))
                    return;
                if (previous) previous(type, context, message);
            });
        return true;
    }();
    (void)installed;
}

// The window as it shows on a plain desktop: only the pixels inside its shape, on a backdrop,
// with a margin around it; at the window's device pixel ratio, pixel for pixel as the screen
// shows it.
inline QImage ShapedShot(QWidget* w, int margin = 16,
                         const QColor& backdrop = QColor(0x3A, 0x4A, 0x5C)) {
    const QPixmap grabbed = w->grab();
    const qreal ratio = grabbed.devicePixelRatio();
    QImage out(grabbed.size() + QSize(2 * margin, 2 * margin) * ratio, QImage::Format_RGB32);
    out.setDevicePixelRatio(ratio);
    out.fill(backdrop);
    QPainter p(&out);
    p.translate(margin, margin);
    if (!w->mask().isEmpty()) p.setClipRegion(w->mask());
    p.drawPixmap(0, 0, grabbed);
    return out;
}

inline bool SaveShapedShot(QWidget* w, const QString& name, int margin = 16) {
    return ShapedShot(w, margin).save(ScreenshotPath(name));
}

// How many pixels of the skin's key colour (0xFF00FF) the window shows on a plain desktop.
inline int KeyPixelsShown(QWidget* w) {
    const QImage shot = ShapedShot(w, 0);
    int shown = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) shown += (shot.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
    return shown;
}

// Answers the next skinned message box with its left-hand button (ok) or its right-hand one,
// recording its text (and, given a name, its screenshot); the box runs in its own modal loop
// meanwhile.
[[nodiscard]] inline ModalWait AnswerMessageBox(bool ok, QString* text = nullptr,
                                                bool* failed = nullptr,
                                                const QString& shot = QString()) {
    return WhenModal<CSkinMsgDlg>(
        [ok, text, shot](CSkinMsgDlg* d) {
            if (text) *text = d->Text();
            if (!shot.isEmpty()) {
                d->repaint();
                SaveShapedShot(d, shot);
            }
            // A box of one button shows only the right-hand one.
            auto* wanted =
                d->findChild<QWidget*>(ok ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"));
            auto* other =
                d->findChild<QWidget*>(ok ? QStringLiteral("btnCancel") : QStringLiteral("btnOK"));
            QTest::mouseClick(wanted && wanted->isVisible() ? wanted : other, Qt::LeftButton);
        },
        failed);
}
