// Adds entry rows to cash books of growing size and prints the time of one row. With the
// lookup indexes the time stays flat; a lookup that scans grows with the number of products.
//   bench_entryrow [--no-indexes] [products ...]   (default: 200 2000 20000)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "CAppDatabase.h"
#include "CProductBLL.h"
#include "CSaleBill.h"
#include "CSysBLL.h"
#include "CppSQLite3Transaction.h"
#include "TqbNumber.h"

namespace {

// Fills the cash book with products, each with one purchase, as the program would.
void Fill(CppSQLite3DB& db, int products) {
    CProductBLL product;
    CppSQLite3Transaction tx(db);
    for (int i = 0; i < products; ++i) {
        const QString name = QStringLiteral("商品%1 规格%2").arg(i).arg(i % 17);
        product.addProduct(db, name, QString::number(690000000 + i), 10, 1.5, 2.5,
                           QStringLiteral("个"), QString(), 2, 10, 0);
    }
    tx.commit();
}

// One income with one row, the way the entry methods write it.
void EntryRow(CppSQLite3DB& db, int n, int products) {
    CProductBLL product;
    CSaleBill bill;
    const QString name = QStringLiteral("商品%1 规格%2").arg(n % products).arg((n % products) % 17);
    db.execDML(QStringLiteral("insert into Income(project,money,incomeDate,customer,createDate,"
                              "billCode) values('卖货收款',2.50,'2024-03-05','零售客户',"
                              "dateTime('now','localtime'),'SRD_%1');")
                   .arg(1700000000 + n));
    const int id = db.execScalar(QStringLiteral(" SELECT  MAX(id) FROM  Income ;"));
    product.addProduct(db, name, QString(), 1, 0, 2.5, QStringLiteral("个"), QString(), 1, 0, 1);
    product.addUnit(db, QStringLiteral("个"));
    db.execDML(QStringLiteral("insert into IncomeDetail(incomeId,productName,productCode,unit,"
                              "quantity,price,money,remark,createDate) values(%1,'%2','','个',"
                              "1.000000,2.500000,2.50,'',dateTime('now','localtime'));")
                   .arg(QString::number(id), name));
    bill.AddStockOut(db, id);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    bool indexes = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--no-indexes"))
            indexes = false;
        else
            sizes << arg.toInt();
    }
    if (sizes.isEmpty()) sizes = {200, 2000, 20000};
    const int rows = 500;
    std::printf("%10s %14s %16s\n", "products", "fill (s)", "entry row (ms)");
    for (const int products : sizes) {
        QTemporaryDir dir;
        CAppDatabase data(dir.path() + QLatin1Char('/'));
        QString err;
        if (!data.OpenDatabase(&err) || !data.CreateTable(&err)) {
            std::fprintf(stderr, "%s\n", qPrintable(err));
            return 1;
        }
        // The program makes the lookup indexes when it sets the database up; the comparison
        // run takes them away again.
        if (!indexes) {
            QStringList names;
            for (CppSQLite3Query q = data.m_db.execQuery(QStringLiteral(
                     "select name from sqlite_master where type='index' and name like 'idx%';"));
                 !q.eof(); q.nextRow())
                names << q.fieldValue(0);
            for (const QString& name : names)
                data.m_db.execDML(QStringLiteral("drop index %1;").arg(name));
        }
        QElapsedTimer fill;
        fill.start();
        Fill(data.m_db, products);
        const double fillSeconds = fill.elapsed() / 1000.0;
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; n < rows; ++n) {
            // Each entry is its own transaction, as the entry page saves it.
            CppSQLite3Transaction tx(data.m_db);
            EntryRow(data.m_db, n * 7919, products);
            tx.commit();
        }
        std::printf("%10d %14.2f %16.3f\n", products, fillSeconds,
                    double(timer.nsecsElapsed()) / 1e6 / rows);
        data.CloseDatabase();
    }
    return 0;
}
