#pragma once

// Helpers for the tests of the skinned dialogs and popups: driving a dialog while its own
// modal loop runs, and screenshots that show a shaped window as the user sees it.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "TestFolder.h"

// Runs action on the first visible modal dialog of type T as soon as its modal loop is up.
// Gives up (and sets failed) after five seconds, closing whatever modal widget is open.
template <class T>
void WhenModal(std::function<void(T*)> action, bool* failed = nullptr) {
    auto* poll = new QTimer(qApp);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action, failed] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dlg && dlg->isVisible()) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            // Drive it once it is on the screen, as a user would.
            if (!QTest::qWaitForWindowExposed(dlg) && failed) *failed = true;
            action(dlg);
            return;
        }
        if (clock->elapsed() > 5000) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            if (failed) *failed = true;
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
        }
    });
    poll->start(5);
}

// The offscreen platform cannot shape windows and says so each time; the tests read the
// shape from the widget instead.
inline void QuietMaskWarnings() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.contains(QLatin1String("does not support setting window masks"))) return;
            if (previous) previous(type, context, message);
        });
}

// The window as it shows on a plain desktop: only the pixels inside its shape, on a backdrop,
// with a margin around it.
inline QImage ShapedShot(QWidget* w, int margin = 16,
                         const QColor& backdrop = QColor(0x3A, 0x4A, 0x5C)) {
    const QPixmap grabbed = w->grab();
    QImage out(grabbed.size() / grabbed.devicePixelRatio() + QSize(2 * margin, 2 * margin),
               QImage::Format_RGB32);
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
