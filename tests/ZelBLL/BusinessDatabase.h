#pragma once

#include <QString>

#include <gtest/gtest.h>

#include "CAppDatabase.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSysBLL.h"
#include "TestFolder.h"
#include "TqbNumber.h"

// A business database as the program makes it: the real schema with its seed rows and the
// lookup indexes, in a fresh folder.
class BusinessDatabase {
public:
    BusinessDatabase() : m_app(m_dir.path()) {
        QString err;
        m_bReady = m_app.OpenDatabase(&err) && m_app.CreateTable(&err);
        EXPECT_TRUE(m_bReady) << err.toStdString();
    }

    CppSQLite3DB& db() { return m_app.m_db; }
    // The database file, for a second connection (another process).
    QString file() const { return m_dir.file(QStringLiteral("data.info")); }

    QString text(const QString& sql) { return db().execScalarStr(sql); }
    double number(const QString& sql) { return TqbNumber::leadingDouble(text(sql)); }
    int count(const QString& sql) { return db().execScalar(sql); }

    double stock(const QString& name) {
        return number(QString("select curStock from Product where productName='%1'").arg(name));
    }
    double opening(const QString& name) {
        return number(QString("select LastCount from Stocks where ProductName='%1' and "
                              "BillType='期初'")
                          .arg(name));
    }
    // Opening count plus purchases minus sales, as the ledger records them.
    double ledger(const QString& name) {
        return number(QString("select total(LastCount) + total(InCount) - total(OutCount) from "
                              "Stocks where ProductName='%1'")
                          .arg(name));
    }

    // An entry as the entry methods record it: the entry row, for each product row the
    // product, its unit and the detail row, then the movement rows. The product rows are
    // (name, quantity, price).
    struct Row {
        QString name;
        double quantity;
        double price;
        QString unit = QStringLiteral("个");
        QString code = QString();
    };
    int recordEntry(bool income, const QList<Row>& rows, const QString& customer = "零售客户",
                    const QString& date = "2024-03-05") {
        CProductBLL product;
        CSaleBill bill;
        const QString table = income ? "Income" : "Payout";
        db().execDML(QString("insert into %1(project,money,%2,customer,createDate,billCode) "
                             "values('卖货收款',0,'%3','%4',dateTime('now','localtime'),'%5');")
                         .arg(table, income ? "incomeDate" : "payoutDate", date, customer,
                              QString(income ? "SRD_%1" : "ZCD_%1").arg(++m_nBill + 1700000000)));
        const int id = db().execScalar(QString(" SELECT  MAX(id) FROM  %1 ;").arg(table));
        for (const Row& r : rows) {
            product.addProduct(db(), r.name, r.code, r.quantity, income ? 0 : r.price,
                               income ? r.price : 0, r.unit, "", income ? 1 : 2, 0, 1);
            if (!r.unit.isEmpty()) product.addUnit(db(), r.unit);
            // The detail row as the entry path writes it (its quantity in the book's places).
            if (income)
                bill.addIncomeDetail(db(), id, r.name, r.code, r.unit, r.quantity, r.price,
                                     r.quantity * r.price, "");
            else
                bill.addPayoutDetail(db(), id, r.name, r.code, r.unit, r.quantity, r.price,
                                     r.quantity * r.price, "");
        }
        if (income)
            bill.AddStockOut(db(), id);
        else
            bill.AddStockIn(db(), id);
        return id;
    }

    // An entry deleted as the entry deletion does it: the stock given back or taken back,
    // the movement rows and the detail rows removed.
    void deleteEntry(bool income, int id) {
        CProductBLL product;
        CSaleBill bill;
        const QString detail = income ? "IncomeDetail" : "PayoutDetail";
        db().execDML(
            QString(" delete from %1 where id=%2 ;").arg(income ? "Income" : "Payout").arg(id));
        CppSQLite3Query q = db().execQuery(QString("select * from %1 where %2=%3 ;")
                                               .arg(detail, income ? "incomeId" : "payoutId")
                                               .arg(id));
        for (; !q.eof(); q.nextRow()) {
            const double quantity = q.getFloatField("quantity");
            product.updateProductStock(db(), q.fieldValue("productName"),
                                       income ? quantity : -quantity);
            bill.DeleteStockIn(db(), q.getIntField("id"), income ? "出货" : "进货");
        }
        q.finalize();
        db().execDML(QString(" delete from %1 where %2=%3 ;")
                         .arg(detail, income ? "incomeId" : "payoutId")
                         .arg(id));
    }

private:
    TestFolder m_dir;
    CAppDatabase m_app;
    bool m_bReady = false;
    int m_nBill = 0;
};
