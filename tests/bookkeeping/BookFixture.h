#pragma once

// A fresh program folder with the program's databases for the bookkeeping pages, and helpers
// to drive the pages as a user does.

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "SkinTestTree.h"
#include "BookHost.h"
#include "CFieldHint.h"
#include "CPlatform.h"
#include "CProductBLL.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "TestFolder.h"
#include "TestPageHost.h"
#include "TqbNumber.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class BookFixture : public ::testing::Test {
protected:
    BookFixture() {
        EXPECT_TRUE(m_host.Ready()) << m_host.Error().toStdString();
        LinkGeneratedSkin();
        // The first-use bubble has its own test; elsewhere it is acknowledged.
        CSysBLL().UpdateSysSetting(db(), QStringLiteral("testIncProduct"), QStringLiteral("1"));
    }
    ~BookFixture() override { BookHost::HideHint(); }

    CppSQLite3DB& db() { return m_host.BusinessDatabase(); }
    QString text(const QString& sql) { return db().execScalarStr(sql); }
    int count(const QString& sql) { return db().execScalar(sql); }
    double number(const QString& sql) { return TqbNumber::leadingDouble(text(sql)); }

    void addProduct(const QString& name, const QString& code, double inPrice, double outPrice,
                    const QString& unit = QStringLiteral("个")) {
        CProductBLL().addProduct(db(), name, code, 10, inPrice, outPrice, unit, QString(), 2, 10,
                                 0);
    }

    // Types text as a keyboard (or an input method, for Chinese) delivers it, one character
    // at a time to whatever has the focus then.
    static void TypeText(QWidget* fallback, const QString& text) {
        for (const QChar ch : text) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
            const int key = ch.unicode() < 128 ? QChar(ch).toUpper().unicode() : 0;
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(
                QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
        }
    }
    // Types into a grid cell as a user does: the cell made active, then the keys.
    static void TypeInCell(CSpreadGrid* grid, int col, int row, const QString& keys) {
        grid->setFocus();
        grid->SetActiveCell(col, row);
        TypeText(grid, keys);
    }
    // The window as the user sees it, with the field hint that floats over it.
    static void ShotWithHint(QWidget* w, const QString& name) {
        QImage image = w->grab().toImage();
        const QRect hint = CurrentFieldHintRect();
        if (!hint.isEmpty()) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top != w->window() &&
                    top->geometry().contains(hint.center())) {
                    QPainter p(&image);
                    if (!top->mask().isEmpty())
                        p.setClipRegion(
                            top->mask().translated(top->pos() - w->mapToGlobal(QPoint(0, 0))));
                    p.drawPixmap(top->pos() - w->mapToGlobal(QPoint(0, 0)), top->grab());
                }
            }
        }
        image.save(ScreenshotPath(name));
    }
    static void PressKey(int key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key));
    }

    TestPageHost m_host;
};
