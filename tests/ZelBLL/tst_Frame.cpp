/*
 * Tests CSysBLL helpers on fixed inputs: GetSafeString rewrites text in place, IsExisted answers
 * from a count and logs a failed query, ExecDML returns 1 or 0 and fills the error text, and
 * IsIdList accepts only digits and commas.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "CZazizIva.h"
#include "TestFolder.h"

TEST(GetSafeString, CleansTextForSql) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Quotes, carets and runs of ellipsis or dash become '*', ASCII %, comma and | become
    // fullwidth, outer spaces are trimmed and ideographic ones removed, while a single … or —
    // stays.
    const Case cases[] = {
        {"  it's 50% off, a|b~c  ", "it*s 50％ off， a｜b*c"},
        {" \t\u3000 \u3000", ""},
        {"a\u3000b", "ab"},
        {"x\u2018y^z", "x*y*z"},
        {"等等……完——了", "等等*完*了"},
        {"单个…和—", "单个…和—"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString s = QString::fromUtf8(c.in);
        CSysBLL::GetSafeString(s);
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in;
    }
}

TEST(IsExisted, CountsAndLogsFailures) {
    TestFolder dir;
    CppSQLite3DB db;
    db.open(dir.file("d.info"));
    db.execDML("create table A(x); insert into A values(1);");
    EXPECT_TRUE(CSysBLL::IsExisted(db, "select count(*) from A;"));
    EXPECT_FALSE(CSysBLL::IsExisted(db, "select count(*) from A where x=2;"));
    EXPECT_FALSE(CSysBLL::IsExisted(db, "select count(*) from Missing;"));
    QFile log(TestProgramFolder() + "log1.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // Skips the first two bytes and decodes the rest as UTF-16 code units.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(
        text.contains(QString::fromUtf8(" 1:SQL执行失败!\r\n2:no such table: Missing\r\n3:sql=")))
        << text.toStdString();
}

TEST(ExecDML, ReportsFailureInTheErrorText) {
    TestFolder dir;
    CppSQLite3DB db;
    db.open(dir.file("d.info"));
    CSysBLL bll;
    // err starts non-empty to show a successful call clears it; an update matching no row still
    // returns 1.
    QString err = "old";
    EXPECT_EQ(bll.ExecDML(db, "create table A(x);", err), 1);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(bll.ExecDML(db, "update A set x=1 where x=5;", err), 1);
    EXPECT_EQ(bll.ExecDML(db, "insert into B values(1);", err), 0);
    EXPECT_EQ(err,
              QString::fromUtf8(
                  "执行SQL时出错,sql:\r\ninsert into B values(1);\r\nerr:\r\bno such table: B"));
}

TEST(IdList, OnlyDigitsAndCommas) {
    EXPECT_TRUE(CSysBLL::IsIdList("1,2,30"));
    EXPECT_TRUE(CSysBLL::IsIdList(""));
    EXPECT_FALSE(CSysBLL::IsIdList("1) or 1=1 --"));
    EXPECT_FALSE(CSysBLL::IsIdList("1, 2"));
}
