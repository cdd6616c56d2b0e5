#pragma once

// A fresh program folder with the program's databases for the bookkeeping pages, and helpers
// to drive the pages as a user does.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "BookHost.h"
#include "CAppDatabase.h"
#include "CPlatform.h"
#include "CProductBLL.h"
#include "CSpreadGrid.h"
#include "CSysBLL.h"
#include "TestFolder.h"
#include "TqbNumber.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class BookFixture : public ::testing::Test {
protected:
    BookFixture() : m_app(CPlatform::ProgramFolder()) {
        QString err;
        m_bReady = m_app.OpenDatabase(&err) && m_app.CreateTable(&err);
        EXPECT_TRUE(m_bReady) << err.toStdString();
        BookHost::SetDatabase(&m_app.m_db);
        BookHost::SetDecimals(2, 2);
        // The first-use bubble has its own test; elsewhere it is acknowledged.
        CSysBLL().UpdateSysSetting(m_app.m_db, QStringLiteral("testIncProduct"),
                                   QStringLiteral("1"));
    }
    ~BookFixture() override {
        BookHost::HideHint();
        BookHost::SetDatabase(nullptr);
        m_app.CloseDatabase();
    }

    CppSQLite3DB& db() { return m_app.m_db; }
    QString text(const QString& sql) { return db().execScalarStr(sql); }
    int count(const QString& sql) { return db().execScalar(sql); }
    double number(const QString& sql) { return TqbNumber::leadingDouble(text(sql)); }

    void addProduct(const QString& name, const QString& code, double inPrice, double outPrice,
                    const QString& unit = QStringLiteral("个")) {
        CProductBLL().addProduct(db(), name, code, 10, inPrice, outPrice, unit, QString(), 2, 10,
                                 0);
    }

    // Types into a grid cell as a user does: the cell made active, then the keys.
    static void TypeInCell(CSpreadGrid* grid, int col, int row, const QString& keys) {
        grid->setFocus();
        grid->SetActiveCell(col, row);
        for (const QChar ch : keys) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClicks(target, QString(ch));
        }
    }
    static void PressKey(int key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(key));
    }

    CAppDatabase m_app;
    bool m_bReady = false;
};
