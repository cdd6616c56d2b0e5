#pragma once

// Driving the list pages of the settings centre as a user would.

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "CSpreadGrid.h"
#include "TestFolder.h"

// Clicks (or double-clicks) the middle of a grid cell.
inline void ClickCell(CSpreadGrid* grid, int col, int row, bool twice = false) {
    QRect r;
    ASSERT_TRUE(grid->GetCellRect(col, row, &r));
    const QPoint at = r.center() - grid->viewport()->geometry().topLeft();
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Replaces a field's text by typing, as the user would.
inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Chinese arrives as an input method's commit, the rest as keys.
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(ch));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(edit, &commit);
        }
    }
}

inline void Shot(QWidget* w, const QString& name) {
    QApplication::processEvents();
    w->grab().save(ScreenshotPath(name));
}
