/*
 * Records how often each function is used, as a per-day counter in OperateInfo and one timestamped
 * row per use in funcUseDetail. It also lets callers query, list the dates of, and delete rows
 * from either table. Where a method takes a table argument, 0 selects OperateInfo and any other
 * value selects funcUseDetail. Every value placed inside quotes in the SQL first goes through
 * CSqlText::Esc.
 */
#include "CSysBLL.h"

#include "CZazizIva.h"
#include "CSqlText.h"

namespace {}  // namespace

int CSysBLL::AddOperateInfo(CppSQLite3DB& db, QString code, bool skip) {
    // When skip is set, nothing is counted and 0 is returned without touching the database.
    if (skip) return 0;
    const QString day = CSqlText::Esc(GetTimeNowShort());
    code = CSqlText::Esc(code);
    CppSQLite3Query q =
        db.execQuery(QStringLiteral(" SELECT * FROM OperateInfo WHERE UseDate='%1' AND FunNo='%2' ")
                         .arg(day, code));
    // A missing row and a stored UseTimes of 0 both give count 0, which chooses the insert below.
    // The read statement is finalized before either write runs.
    const int count = q.eof() ? 0 : q.getIntField(QStringLiteral("UseTimes"), 0);
    q.finalize();
    // Example: a row with UseTimes 4 for today and this code is rewritten to 5. The method returns
    // whatever execDML reports for whichever statement ran.
    if (count != 0)
        return db.execDML(
            QStringLiteral(
                " UPDATE OperateInfo SET UseTimes=%1 WHERE UseDate='%2' AND FunNo='%3' ;")
                .arg(QString::number(count + 1), day, code));
    return db.execDML(
        QStringLiteral(" INSERT INTO OperateInfo(UseDate,FunNo,UseTimes) VALUES('%1','%2',1)")
            .arg(day, code));
}

// Each call adds one row stamped with GetTimeNowLong, so funcUseDetail keeps every single use
// while OperateInfo keeps one counter per day and code.
int CSysBLL::AddUserDetaiInfo(CppSQLite3DB& db, QString code) {
    return db.execDML(QStringLiteral(" INSERT INTO funcUseDetail(UseDate,FunNo) VALUES('%1','%2')")
                          .arg(CSqlText::Esc(GetTimeNowLong()), CSqlText::Esc(code)));
}

// An empty date returns every row of the chosen table. Only the unfiltered funcUseDetail query is
// sorted newest first.
CppSQLite3Query CSysBLL::QueryOperateInfo(CppSQLite3DB& db, QString date, int table) {
    QString sql;
    if (table == 0)
        sql = date.isEmpty() ? QStringLiteral(" SELECT * FROM OperateInfo ")
                             : QStringLiteral(" SELECT * FROM OperateInfo WHERE UseDate='%1' ")
                                   .arg(CSqlText::Esc(date));
    else
        sql = date.isEmpty() ? QStringLiteral(" SELECT * FROM funcUseDetail order by UseDate desc")
                             : QStringLiteral(" SELECT * FROM funcUseDetail WHERE UseDate='%1' ")
                                   .arg(CSqlText::Esc(date));
    return db.execQuery(sql);
}

CppSQLite3Query CSysBLL::QueryOperateDetailInfo(CppSQLite3DB& db, QString& latest) {
    const QString sql = QStringLiteral(" SELECT * FROM funcUseDetail order by UseDate desc");
    CppSQLite3Query result;
    // latest is assigned only if both statements succeed. If the first one throws, a
    // default-constructed query is returned.
    try {
        result = db.execQuery(sql);
        // MAX over the same SELECT gives the newest UseDate among the rows just returned.
        latest = db.execScalarStr(QStringLiteral("select MAX(UseDate) MAX from (%1);").arg(sql));
    } catch (const CppSQLite3Exception& e) {
        // The upload simply finds nothing to send this time and tries again later.
        CZazizIva::WriteLog(QStringLiteral("QueryOperateDetailInfo %1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
    }
    return result;
}

void CSysBLL::GetOperateInfoDateList(CppSQLite3DB& db, QStringList& dates, int table) {
    // The list is emptied first, so an empty table yields an empty list. Dates come in whatever
    // order SQLite returns them.
    dates.clear();
    CppSQLite3Query q =
        db.execQuery(table == 0 ? QStringLiteral("SELECT DISTINCT UseDate FROM OperateInfo;")
                                : QStringLiteral("SELECT DISTINCT UseDate FROM funcUseDetail;"));
    while (!q.eof()) {
        dates.append(q.fieldValue(QStringLiteral("UseDate")));
        q.nextRow();
    }
}

int CSysBLL::ClearOperateInfo(CppSQLite3DB& db, QString date, int table) {
    const QString name =
        table == 0 ? QStringLiteral("OperateInfo") : QStringLiteral("funcUseDetail");
    const QString sql =
        date.isEmpty()
            ? QStringLiteral(" DELETE FROM %1").arg(name)
            : QStringLiteral(" DELETE FROM %1  WHERE UseDate='%2' ").arg(name, CSqlText::Esc(date));
    db.execDML(sql);
    // changes() reports the rows removed by this DELETE. An empty date empties the whole chosen
    // table.
    return db.changes();
}

int CSysBLL::ClearOperateDetail(CppSQLite3DB& db, QString upper, QString lower) {
    // The second argument is the lower bound and the first is the upper. Rows with lower <=
    // UseDate <= upper are removed, both ends included, compared as text.
    db.execDML(
        QStringLiteral(" DELETE FROM funcUseDetail where UseDate >= '%1' and UseDate <= '%2' ;")
            .arg(CSqlText::Esc(lower), CSqlText::Esc(upper)));
    return db.changes();
}

CppSQLite3Query CSysBLL::QueryFuncStatusByName(CppSQLite3DB& db, QString name) {
    return db.execQuery(
        QStringLiteral(" SELECT * FROM FuncStatus where funcName='%1';").arg(CSqlText::Esc(name)));
}

int CSysBLL::updateFuncStauts(CppSQLite3DB& db, QString name, QString status) {
    // Returns 0 whenever the UPDATE runs, even if no row has that funcName. Returns -1 with a log
    // line when SQLite raises an error.
    try {
        db.execDML(QStringLiteral(" update FuncStatus set status='%1' where funcName='%2';")
                       .arg(CSqlText::Esc(status), CSqlText::Esc(name)));
        return 0;
    } catch (const CppSQLite3Exception&) {
        CZazizIva::WriteLog(QStringLiteral("更新功能状态失败"), CZazizIva::enLogLevel1, true);
        return -1;
    }
}
