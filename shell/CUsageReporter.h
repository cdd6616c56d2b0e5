#pragma once

#include <QList>
#include <QString>

class CppSQLite3DB;

// The usage report of the feature-use counters in the usage database (web.info). The work is
// split so that the database stays on the user-interface thread: BuildBatches reads the rows
// and writes the reports, the network worker posts them (CServiceClient::qlnLogPost), and
// ConfirmBatch removes exactly what an accepted report carried.
class CUsageReporter {
public:
    static constexpr int kDetailBatch = 50;

    // One counter row sent (counting installations) or one detail row (by its rowid).
    struct SentRow {
        QString useDate;
        QString funNo;
        qint64 count = 0;  // counting: the count sent; detail: the rowid
    };
    struct Batch {
        QString text;  // the report, compact JSON with its final line feed
        bool detail = false;
        QList<SentRow> rows;
    };

    // The reports to send, in order: one per day of OperateInfo, oldest day first (counting),
    // or the detail rows newest first in batches of 50 plus a last batch that is empty when
    // the count is a multiple of 50 (detail). Database errors reach the caller.
    static QList<Batch> BuildBatches(CppSQLite3DB& db, bool detail, const QString& guid);

    // Removes what an accepted report carried, in one transaction: a detail row by its rowid;
    // a counter by the count sent, so uses recorded meanwhile stay for the next report.
    // False, with nothing changed, on a database error.
    static bool ConfirmBatch(CppSQLite3DB& db, const Batch& batch);

    // UseDate without "-", " " and ":".
    static QString CompactDay(const QString& useDate);
    // A report over day objects (compact day, then code / count pairs).
    struct Day {
        QString day;
        QList<QPair<QString, QString>> functions;
    };
    static QString ReportText(const QString& guid, const QList<Day>& days);
};
