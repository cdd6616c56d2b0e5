#pragma once

#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "CSkinMsgDlg.h"

// Answers every skinned message box that opens while it lives, each with its left-hand button
// (ok) or its right-hand one, and keeps their texts in order. For flows that ask a question
// and then report a result.
class BoxAnswerer {
public:
    explicit BoxAnswerer(bool ok = true) : m_bOk(ok) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    void SetAnswer(bool ok) { m_bOk = ok; }
    QStringList Texts() const { return m_texts; }

private:
    void Poll() {
        auto* d = qobject_cast<CSkinMsgDlg*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d == m_last) return;
        m_last = d;
        m_texts.append(d->Text());
        auto* wanted =
            d->findChild<QWidget*>(m_bOk ? QStringLiteral("btnOK") : QStringLiteral("btnCancel"));
        auto* other =
            d->findChild<QWidget*>(m_bOk ? QStringLiteral("btnCancel") : QStringLiteral("btnOK"));
        QTest::mouseClick(wanted && wanted->isVisible() ? wanted : other, Qt::LeftButton);
    }

    QTimer m_timer;
    QPointer<CSkinMsgDlg> m_last;
    QStringList m_texts;
    bool m_bOk;
};
