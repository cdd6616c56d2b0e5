/*
 * Builds usage reports from the counter tables of the usage database and clears what the service
 * accepted. BuildBatches reads either the per-day counters of OperateInfo or the single-use rows
 * of funcUseDetail, and keeps in each Batch the exact rows its report carries. CompactDay and
 * ReportText turn those rows into JSON. ConfirmBatch later takes the same rows back out, so the
 * Batch must reach it unchanged.
 */
#include "CUsageReporter.h"

#include <json/json.h>

#include <algorithm>

#include "CSysBLL.h"
#include "CppSQLite3DB.h"
#include "CppSQLite3Query.h"
#include "CppSQLite3Statement.h"
#include "CppSQLite3Transaction.h"
#include "CServiceClient.h"

QString CUsageReporter::CompactDay(const QString& useDate) {
    QString day = useDate;
    // Each separator is removed wherever it stands, so a date that carries a time keeps its time
    // digits as well.
    day.remove(u'-').remove(u' ').remove(u':');
    return day;
}

QString CUsageReporter::ReportText(const QString& guid, const QList<Day>& days) {
    // Json::Value keeps members sorted by name, which is the order the service expects.
    Json::Value root(Json::objectValue);
    root["FAdditionalInfo"] = guid.toStdString();
    // With no days, the FOperationDays member is left out entirely rather than sent as an empty
    // array.
    if (!days.isEmpty()) {
        Json::Value list(Json::arrayValue);
        for (const Day& d : days) {
            Json::Value day(Json::objectValue);
            Json::Value functions(Json::arrayValue);
            for (const auto& f : d.functions) {
                Json::Value entry(Json::objectValue);
                entry["FFunctionKey"] = f.first.toStdString();
                // Counts travel as JSON strings, in the form the callers have already formatted.
                entry["FOperationCount"] = f.second.toStdString();
                functions.append(entry);
            }
            day["FFunctions"] = functions;
            day["FOperationDay"] = d.day.toStdString();
            list.append(day);
        }
        root["FOperationDays"] = list;
    }
    root["FProductID"] = CServiceClient::kProductCode;
    root["FProductVer"] = CServiceClient::kProductVersion;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return QString::fromStdString(Json::writeString(builder, root)) + u'\n';
}

QList<CUsageReporter::Batch> CUsageReporter::BuildBatches(CppSQLite3DB& db, bool detail,
                                                          const QString& guid) {
    QList<Batch> batches;
    CSysBLL bll;
    if (!detail) {
        QStringList dates;
        bll.GetOperateInfoDateList(db, dates, 0);
        // Dates are sorted as text, so the oldest-first order holds for dates written with
        // fixed-width fields.
        std::sort(dates.begin(), dates.end());
        for (const QString& date : dates) {
            Batch batch;
            Day day{CompactDay(date), {}};
            CppSQLite3Query q = bll.QueryOperateInfo(db, date, 0);
            while (!q.eof()) {
                // The row keeps the uncompacted date because ConfirmBatch matches
                // OperateInfo.UseDate with it. A UseTimes value that is not a number reads as 0.
                SentRow row{date, q.getStringField(QStringLiteral("FunNo")),
                            q.getStringField(QStringLiteral("UseTimes")).toLongLong()};
                day.functions.append({row.funNo, QString::number(row.count)});
                batch.rows.append(row);
                q.nextRow();
            }
            q.finalize();
            batch.text = ReportText(guid, {day});
            batches.append(batch);
        }
        return batches;
    }
    QList<SentRow> rows;
    CppSQLite3Query q = db.execQuery(
        QStringLiteral("SELECT rowid, UseDate, FunNo FROM funcUseDetail ORDER BY UseDate DESC"));
    while (!q.eof()) {
        // Column 0 is the rowid, kept in count so that ConfirmBatch can delete exactly this row.
        rows.append({q.getStringField(1), q.getStringField(2), q.getStringField(0).toLongLong()});
        q.nextRow();
    }
    q.finalize();
    // There are rows.size() / kDetailBatch + 1 batches: 120 rows give j = 0, 1 and 2, holding 50,
    // 50 and 20 rows.
    for (int j = 0; j <= rows.size() / kDetailBatch; ++j) {
        Batch batch;
        batch.detail = true;
        QList<Day> days;
        for (int i = j * kDetailBatch; i < std::min<int>(rows.size(), (j + 1) * kDetailBatch);
             ++i) {
            // Each detail row becomes its own day object with a count of "1", even when several
            // rows share a day.
            days.append({CompactDay(rows[i].useDate), {{rows[i].funNo, QStringLiteral("1")}}});
            batch.rows.append(rows[i]);
        }
        batch.text = ReportText(guid, days);
        batches.append(batch);
    }
    return batches;
}

bool CUsageReporter::ConfirmBatch(CppSQLite3DB& db, const Batch& batch) {
    try {
        CppSQLite3Transaction tx(db);
        if (batch.detail) {
            CppSQLite3Statement del =
                db.compileStatement(QStringLiteral("DELETE FROM funcUseDetail WHERE rowid=?"));
            for (const SentRow& row : batch.rows) {
                del.bind(1, row.count);
                del.execDML();
                // reset lets the compiled statement be bound again for the next row.
                del.reset();
            }
        } else {
            CppSQLite3Statement sub =
                db.compileStatement(QStringLiteral("UPDATE OperateInfo SET UseTimes=UseTimes-? "
                                                   "WHERE UseDate=? AND FunNo=?"));
            for (const SentRow& row : batch.rows) {
                sub.bind(1, row.count);
                sub.bind(2, row.useDate);
                sub.bind(3, row.funNo);
                sub.execDML();
                sub.reset();
            }
            // Afterwards every counter that has reached zero or below is removed, on any day.
            db.execDML(QStringLiteral("DELETE FROM OperateInfo WHERE UseTimes<=0"));
        }
        tx.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
