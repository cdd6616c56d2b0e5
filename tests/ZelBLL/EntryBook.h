#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "BillDetailRow.h"
#include "CAppDatabase.h"
#include "CPlatform.h"
#include "CSaleBill.h"
#include "CSumRows.h"
#include "CZazizIva.h"
#include "TestFolder.h"

// Every row of a query or of sums read whole, its fields joined by "|" (NULL as empty), each
// through field when one is given.
using LineField = std::function<QString(const QString&)>;

inline QStringList RowLines(CppSQLite3Query q, const LineField& field = {}) {
    QStringList out;
    for (; !q.eof(); q.nextRow()) {
        QStringList cols;
        for (int i = 0; i < q.numFields(); ++i) {
            const QString text = q.getStringField(i);
            cols << (field ? field(text) : text);
        }
        out << cols.join(u'|');
    }
    return out;
}

inline QStringList RowLines(const CSumRows& sums, const LineField& field = {}) {
    QStringList out;
    for (int r = 0; r < sums.RowCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < sums.ColumnCount(); ++c) {
            const QString text = sums.Text(r, c);
            cols << (field ? field(text) : text);
        }
        out << cols.join(u'|');
    }
    return out;
}

// A cash book made by the program's own schema code in a fresh folder, with small helpers to
// read it back.
class EntryBook : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<CAppDatabase>(m_dir.path());
        QString err;
        ASSERT_TRUE(m_app->OpenDatabase(&err)) << err.toStdString();
        ASSERT_TRUE(m_app->CreateTable(&err)) << err.toStdString();
    }

    CppSQLite3DB& db() { return m_app->m_db; }
    int count(const QString& sql) { return db().execScalar(sql); }
    QString text(const QString& sql) { return db().execScalarStr(sql); }
    double number(const QString& sql) { return text(sql).toDouble(); }
    // Every row of a query, its columns joined by "|" (NULL as empty).
    QStringList rows(const QString& sql) { return RowLines(db().execQuery(sql)); }
    QStringList rows(CppSQLite3Query q) { return RowLines(std::move(q)); }
    double stockOf(const QString& product) {
        return number(
            QStringLiteral("select curStock from Product where productName='%1';").arg(product));
    }
    // What the ledger says the stock is: opening count plus purchases minus sales.
    double ledgerOf(const QString& product) {
        return number(QStringLiteral("select ifnull(sum(case when BillType='期初' then LastCount "
                                     "else 0 end),0) + ifnull(sum(InCount),0) - "
                                     "ifnull(sum(OutCount),0) from Stocks where ProductName='%1';")
                          .arg(product));
    }
    // Everything the log holds so far, buffered or written.

    static BillDetailRow row(const QString& code, const QString& name, const QString& unit,
                             const QString& qty, const QString& price, const QString& money,
                             const QString& remark = QString()) {
        return BillDetailRow{code, name, unit, qty, price, money, remark};
    }

    // An entry as the entry page records it; the id of the new entry.
    int income(const QString& project, const QString& money, const QString& date,
               const QString& customer, const std::vector<BillDetailRow>& rows,
               const QString& billCode = QStringLiteral("SRD_1000")) {
        int p = -1, j = -1, c = -1;
        m_bll.addIncome(db(), project, money, date, p, j, c, customer, rows, billCode);
        return count(QStringLiteral("select max(id) from Income;"));
    }
    int payout(const QString& project, const QString& money, const QString& date,
               const QString& customer, const std::vector<BillDetailRow>& rows,
               const QString& billCode = QStringLiteral("ZCD_1000")) {
        int p = -1, j = -1, c = -1;
        m_bll.addPayout(db(), project, money, date, p, j, c, customer, rows, billCode);
        return count(QStringLiteral("select max(id) from Payout;"));
    }

    TestFolder m_dir;
    std::unique_ptr<CAppDatabase> m_app;
    CSaleBill m_bll;
};
