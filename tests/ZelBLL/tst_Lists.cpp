/*
 * Tests the list, total, paging and lookup queries of the EntryBook fixture's m_bll on a book that
 * Lists::SetUp seeds with five incomes around February 2012. Tests compare the ids or rows a query
 * returns, through ids and the fixture's rows, with the expected ones in order. Others check
 * customer and project pick lists, the empty result and log line of a failing query, paging by the
 * last date and id read, and the indexes that CSysBLL::EnsureIndexes leaves for the query plans.
 */
#include <gtest/gtest.h>

#include "CSysBLL.h"
#include "CppSQLite3Transaction.h"
#include "EntryBook.h"

namespace {

const QString kSale = QStringLiteral("卖货收款");

class Lists : public EntryBook {
protected:
    // The base SetUp opens the book first, and a fatal failure there skips the seeding.
    void SetUp() override {
        EntryBook::SetUp();
        if (HasFatalFailure()) return;
        // m_ids keeps the ids in saving order. Index 0 is on 02-01, indexes 1 and 2 share 02-15,
        // and indexes 3 (03-01) and 4 (01-31) fall just outside February.
        m_ids = {
            income(kSale, "10", "2012-02-01", "零售客户", {}),
            income("工资", "2.5", "2012-02-15", "", {}),
            income(kSale, "7", "2012-02-15", "东方", {}),
            income(kSale, "100", "2012-03-01", "", {}),
            income(kSale, "1", "2012-01-31", "", {}),
        };
    }
    // Collects the id column of every row in order.
    QStringList ids(CppSQLite3Query q) {
        QStringList out;
        for (; !q.eof(); q.nextRow()) out << q.fieldValue("id");
        return out;
    }
    // The id of the i-th seeded income, as text for building expected lists.
    QString id(int i) const { return QString::number(m_ids[i]); }
    std::vector<int> m_ids;
};

}  // namespace

// Each case gives a project and a customer filter, empty meaning none, with the expected indexes
// into m_ids.
TEST_F(Lists, EntriesOfAPeriodNewestFirstWithOptionalFilters) {
    struct Case {
        const char* project;
        const char* customer;
        std::vector<int> expected;  // indexes into m_ids
    };
    const Case cases[] = {
        {"", "", {2, 1, 0}},
        {"卖货收款", "", {2, 0}},
        {"", "东方", {2}},
        {"工资", "东方", {}},
    };
    // February gives 2, 1, 0: newest date first, and on the shared 02-15 the higher id first. The
    // filters combine, so 工资 with 东方 gives nothing.
    for (const Case& c : cases) {
        QStringList expected;
        for (int i : c.expected) expected << id(i);
        EXPECT_EQ(
            ids(m_bll.QueryIncomeList(db(), "2012-02-01", "2012-02-29", c.project, c.customer)),
            expected)
            << c.project << "/" << c.customer;
    }
    payout("房租", "1500", "2012-02-03", "", {});
    payout("房租", "20", "2012-02-03", "房东", {});
    payout("税费", "30", "2012-02-04", "", {});
    // Only the 房租 rows are listed; on their shared date id 2 comes before id 1, and the 税费 row is
    // left out.
    CppSQLite3Query q = m_bll.QueryPayoutList(db(), "2012-02-01", "2012-02-29", "房租", "");
    EXPECT_EQ(rows(q), (QStringList{"2|房租|20|2012-02-03|房东|ZCD_1000|" +
                                        text("select createDate from Payout where id=2;"),
                                    "1|房租|1500|2012-02-03||ZCD_1000|" +
                                        text("select createDate from Payout where id=1;")}));
}

TEST_F(Lists, TotalsFollowTheListsFilters) {
    // Totals use the same filters as the lists: 10 + 2.5 + 7 = 19.5 in all, 10 + 7 = 17 for sales,
    // 7 for 东方.
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2012-02-01", "2012-02-29", "", "", 1), "19.5");
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2012-02-01", "2012-02-29", kSale, "", 1), "17");
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2012-02-01", "2012-02-29", "", "东方", 1), "7");
    // An empty period gives an empty string, not 0.
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2013-01-01", "2013-12-31", "", "", 1), "");
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2012-01-01", "2012-12-31", "", "", 2), "");
    payout("房租", "10", "2012-02-03", "", {});
    payout("房租", "2.5", "2012-02-04", "", {});
    // 10 + 2.5 = 12.5, written without trailing zeros.
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2012-02-01", "2012-02-29", "", "", 2), "12.5");
    db().execDML("drop table Payout;");
    bool ok = true;
    // On failure the total is empty, ok is set to false, and the log line holds the error and the
    // statement.
    EXPECT_EQ(m_bll.queryTotalMoney(db(), "2012-02-01", "2012-02-29", "", "", 2, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(
        TestLogText().contains("\r\nno such table: Payout\r\n select sum(money) from  Payout"));
}

TEST_F(Lists, EntriesByIdsWithTheirProductRows) {
    // One income with two product rows; the second row has no code and no remark.
    const int withRows = income(
        kSale, "9", "2012-02-20", "东方",
        {row("690", "甲", "个", "2", "1.5", "3", "备注"), row("", "乙", "盒", "1", "6", "6")});
    const QString list = QString("%1,%2").arg(withRows).arg(id(1));
    QStringList expected = {
        QString("%1|2012-02-20|卖货收款|东方|甲|690|个|2|1.5|3|备注").arg(withRows),
        QString("%1|2012-02-20|卖货收款|东方|乙||盒|1|6|6|").arg(withRows),
        id(1) + "|2012-02-15|工资|||||||2.5|"};
    // An entry with product rows gives one line per row. The entry without rows gives one line
    // with empty product fields and its own money of 2.5.
    QStringList got = rows(m_bll.queryInOutByIds(db(), list, 1));
    expected.sort();  // no order is asked of the database
    got.sort();
    EXPECT_EQ(got, expected);
    // These ids are incomes, so asking for type 2 finds nothing.
    EXPECT_TRUE(rows(m_bll.queryInOutByIds(db(), list, 2)).isEmpty());
    // Only digits and commas reach the statement.
    CppSQLite3Query bad = m_bll.queryInOutByIds(db(), id(0) + ") or (1=1", 1);
    // A list with anything besides digits and commas gives a null query without running a
    // statement.
    EXPECT_TRUE(bad.eof());
    EXPECT_TRUE(bad.isNull());
}

TEST_F(Lists, ProjectsOfATypeByNameOrSearchCode) {
    const auto names = [&](CppSQLite3Query q) {
        QStringList out;
        for (; !q.eof(); q.nextRow()) out << q.fieldValue("name");
        return out;
    };
    // 房租 is added, used by a payout and then deleted, so it is a deleted item that still has
    // entries.
    m_bll.addProject(db(), "房租", 2);
    payout("房租", "1", "2012-02-01", "", {});
    m_bll.DelProject(db(), "房租", 2);
    // The last argument 0 hides the deleted 房租 and 1 shows it; names come back in the order
    // listed.
    EXPECT_EQ(names(m_bll.QueryProjectList(db(), "", 2, 0)),
              (QStringList{"进货付款", "其他支出", "水电煤气支出", "税费"}));
    EXPECT_EQ(names(m_bll.QueryProjectList(db(), "", 2, 1)),
              (QStringList{"房租", "进货付款", "其他支出", "水电煤气支出", "税费"}));
    // The key matches either the search code (SDMQ) or the name (工), and only within the type
    // asked, so 工 with type 2 finds nothing.
    EXPECT_EQ(names(m_bll.QueryProjectList(db(), "SDMQ", 2, 0)), QStringList{"水电煤气支出"});
    EXPECT_EQ(names(m_bll.QueryProjectList(db(), "工", 1, 0)), QStringList{"工资"});
    EXPECT_EQ(names(m_bll.QueryProjectList(db(), "工", 2, 0)), QStringList{});
    CppSQLite3Query q = m_bll.QueryProjectList(db(), "", 1, 0);
    // The query has five columns, and the name is column 1.
    EXPECT_EQ(q.numFields(), 5);
    EXPECT_EQ(q.fieldName(1), "name");
}

TEST_F(Lists, CustomerPickListsKeepTheBuiltInCustomersApart) {
    m_bll.addCustomer(db(), "西方", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    db().execDML("update Customer set isDelete='1' where customerName='西方';");
    const auto names = [&](CppSQLite3Query q) {
        QStringList out;
        for (; !q.eof(); q.nextRow()) out << q.fieldValue("name");
        return out;
    };
    // The deleted 西方 never appears. Type 0 lists no built-in customer, type 1 adds 零售客户 and type 2
    // adds 零散供应商.
    EXPECT_EQ(names(m_bll.QueryCustomerList(db(), "", 0)), QStringList{"东方"});
    EXPECT_EQ(names(m_bll.QueryCustomerList(db(), "", 1)), (QStringList{"东方", "零售客户"}));
    EXPECT_EQ(names(m_bll.QueryCustomerList(db(), "", 2)), (QStringList{"东方", "零散供应商"}));
    // The search code LS finds 零售客户 under type 1.
    EXPECT_EQ(names(m_bll.QueryCustomerList(db(), "LS", 1)), QStringList{"零售客户"});
    EXPECT_EQ(names(m_bll.QueryCustomerList(db(), "西", 2)), QStringList{});
}

TEST_F(Lists, CustomerPageListsAndExports) {
    m_bll.addCustomer(db(), "西方", 1, "老李", "8888", "139", "", "", "", "", "大客户", "", "", "",
                      "");
    m_bll.addCustomer(db(), "北方", 0, "", "", "", "", "", "", "", "", "", "", "", "");
    // The customer is found by name and then deleted by id, so it must vanish from the page list
    // below.
    m_bll.deleteCustomerByID(db(), count("select id from Customer where customerName='北方';"),
                             "北方");
    const auto names = [&](CppSQLite3Query q) {
        QStringList out;
        for (; !q.eof(); q.nextRow()) out << q.fieldValue("customerName");
        return out;
    };
    // The key is matched against the phone number (888 finds 8888) and the contact 老李 as well as
    // the name.
    EXPECT_EQ(names(m_bll.queryCustomerInfo(db(), "")), (QStringList{"东方", "西方"}));
    EXPECT_EQ(names(m_bll.queryCustomerInfo(db(), "888")), QStringList{"西方"});
    EXPECT_EQ(names(m_bll.queryCustomerInfo(db(), "老李")), QStringList{"西方"});
    EXPECT_EQ(names(m_bll.queryCustomerInfo(db(), "零")), QStringList{});   // built-in ones never
    EXPECT_EQ(names(m_bll.queryCustomerInfo(db(), "O'B")), QStringList{});  // a quote is only text

    db().execDML("update Customer set isDelete='1' where customerName='西方';");
    const QString xi = text("select id from Customer where customerName='西方';");
    // A lookup by id lists the built-in customer 1 and the deleted 西方 alike, with empty fields
    // shown as empty text.
    EXPECT_EQ(rows(m_bll.queryCustomerByIds(db(), "1," + xi)),
              (QStringList{"零售客户||||", "西方|老李|8888|139|大客户"}));
    // A list with anything besides digits and commas runs nothing, so the table is still there and
    // its row count unchanged.
    EXPECT_TRUE(rows(m_bll.queryCustomerByIds(db(), "1;drop table Customer")).isEmpty());
    EXPECT_EQ(count("select count(*) from Customer;"), 4);
}

TEST_F(Lists, AFailingQueryGivesAnEmptyResultAndOneLogLine) {
    // With these tables gone, each query below fails on its first statement.
    db().execDML("drop table Income; drop table Project; drop table Customer;");
    CppSQLite3Query q = m_bll.QueryIncomeList(db(), "2012-02-01", "2012-02-29", kSale, "");
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.isNull());
    // Every failing query returns an empty query instead of throwing.
    EXPECT_TRUE(m_bll.QueryProjectList(db(), "", 1, 0).eof());
    EXPECT_TRUE(m_bll.QueryCustomerList(db(), "", 1).eof());
    EXPECT_TRUE(m_bll.queryCustomerInfo(db(), "x").eof());
    EXPECT_TRUE(m_bll.queryInOutByIds(db(), "1", 1).eof());
    const QString log = TestLogText();
    // The log line gives the method's name, SQLite's message and the statement that failed.
    EXPECT_TRUE(
        log.contains("QueryIncomeList执行查询错误。\r\nno such table: Income\r\n select * "
                     "from  Income where incomeDate>= '2012-02-01' AND  incomeDate "
                     "<='2012-02-29' and  project='卖货收款'  order by incomeDate desc,id "
                     "desc; "))
        << log.toStdString();
    EXPECT_TRUE(log.contains("QueryProjectList执行查询错误。\r\nno such table: Project"));
    EXPECT_TRUE(log.contains("QueryCustomerList执行查询错误。\r\nno such table: Customer"));
    EXPECT_TRUE(log.contains("queryCustomerInfo  \r\nno such table: Customer"));
}

// A long list is read a page at a time, each page starting after the last row of the one
// before. On a book where many entries share a date, every filter, page size and period edge
// gives the rows of the whole list in its order, and the count and the sum of one pass agree
// with the list and with its total.
TEST_F(Lists, PagesAndTotalsGiveTheWholeListInOrder) {
    // Starts from an empty Income table so that only the 120 rows below are listed.
    db().execDML("delete from Income;");
    const char* projects[] = {"卖货收款", "工资", "服务费"};
    const char* customers[] = {"", "东方", "西方"};
    {
        CppSQLite3Transaction tx(db());
        // One transaction for all inserts.
        for (int i = 0; i < 120; ++i) {
            // Dates out of order, a handful of entries on each; ids in the order of saving.
            const QString date =
                QStringLiteral("2012-03-%1").arg(1 + (i * 7) % 11, 2, 10, QChar(u'0'));
            // Project and customer cycle at different rates, so every filter below matches rows
            // spread over many days.
            income(projects[i % 3], QString::number(i + 0.25), date, customers[(i / 3) % 3], {});
            // Every tenth step also writes a payout, so the type 2 lists have rows to page.
            if (i % 10 == 0) payout("房租", QString::number(i), date, customers[i % 3], {});
        }
        tx.commit();
    }
    struct Period {
        const char* from;
        const char* to;
    };
    // The whole book, one that starts and ends on a day that holds entries, and one of one day.
    const Period periods[] = {{"1900-01-01", "2999-12-31"},
                              {"2012-03-02", "2012-03-09"},
                              {"2012-03-05", "2012-03-05"},
                              {"2012-04-01", "2012-04-30"}};
    // Pairs of project and customer filters, empty meaning none.
    const QString filters[][2] = {{"", ""}, {"卖货收款", ""}, {"", "东方"}, {"服务费", "西方"}};
    for (int type : {1, 2}) {
        for (const Period& p : periods) {
            for (const auto& f : filters) {
                const QString trace =
                    QStringLiteral("type %1 %2..%3 %4/%5").arg(type).arg(p.from, p.to, f[0], f[1]);
                SCOPED_TRACE(trace.toStdString());
                // The full list that every paging must reproduce in order.
                const QStringList whole =
                    ids(type == 1 ? m_bll.QueryIncomeList(db(), p.from, p.to, f[0], f[1])
                                  : m_bll.QueryPayoutList(db(), p.from, p.to, f[0], f[1]));
                // Page size 1 puts a page boundary between every two rows, including rows that
                // share a date.
                for (int size : {1, 4, 50}) {
                    QStringList paged;
                    // An empty date and id 0 ask for the first page.
                    QString afterDate;
                    qint64 afterId = 0;
                    // The cap of 1000 pages stops the loop if paging never comes to an end.
                    for (int pages = 0; pages < 1000; ++pages) {
                        CppSQLite3Query q = m_bll.QueryEntryListPage(
                            db(), type, p.from, p.to, f[0], f[1], afterDate, afterId, size);
                        int got = 0;
                        for (; !q.eof(); q.nextRow(), ++got) {
                            paged << q.fieldValue("id");
                            // The id and date of the last row read become where the next page
                            // starts.
                            afterId = q.getInt64Field(0);
                            afterDate = q.getStringField(1);
                        }
                        // A page shorter than the size is the last. A list of an exact multiple
                        // costs one more, empty, page.
                        if (got < size) break;
                    }
                    EXPECT_EQ(paged, whole) << "page size " << size;
                }
                // -1 and "x" are markers, so values left unset by queryListTotals would show up.
                int count = -1;
                QString total = QStringLiteral("x");
                ASSERT_TRUE(
                    m_bll.queryListTotals(db(), p.from, p.to, f[0], f[1], type, count, total));
                // One pass gives both the row count of the list and the same total as
                // queryTotalMoney.
                EXPECT_EQ(count, whole.size());
                EXPECT_EQ(total, m_bll.queryTotalMoney(db(), p.from, p.to, f[0], f[1], type));
            }
        }
    }
    // A book without the table: no rows, a logged failure, never a count.
    db().execDML("drop table Payout;");
    int count = -1;
    QString total;
    // When the table is missing, queryListTotals returns false and still sets count to 0 and total
    // to empty.
    EXPECT_FALSE(m_bll.queryListTotals(db(), "2012-01-01", "2012-12-31", "", "", 2, count, total));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(total.isEmpty());
    EXPECT_TRUE(
        ids(m_bll.QueryEntryListPage(db(), 2, "2012-01-01", "2012-12-31", "", "", QString(), 0, 10))
            .isEmpty());
}

// A book of an earlier version gets the list indexes on its next open and loses the ones they
// took over; a page of a list and its totals are then read from an index in the list's order,
// with no sort of the rows.
TEST_F(Lists, ListIndexesReplaceTheOldOnesAndSpareTheSort) {
    // Sets the book back to the old index layout: the list indexes are removed and the two
    // single-column indexes they replace are created.
    db().execDML(
        "drop index if exists idxIncomeProjectList; drop index if exists "
        "idxIncomeDateList; create index idxIncomeProject on Income(project); create "
        "index idxIncomeDate on Income(incomeDate);");
    // EnsureIndexes must create all six list indexes and drop the two old ones.
    CSysBLL::EnsureIndexes(db());
    // Counts the indexes of that name in sqlite_master, which is 1 or 0.
    const auto indexed = [&](const char* name) {
        return db().execScalar(QStringLiteral("select count(*) from sqlite_master where type = "
                                              "'index' and name = '%1';")
                                   .arg(QString::fromLatin1(name)));
    };
    for (const char* name : {"idxIncomeProjectList", "idxIncomeCustomerList", "idxIncomeDateList",
                             "idxPayoutProjectList", "idxPayoutCustomerList", "idxPayoutDateList"})
        EXPECT_EQ(indexed(name), 1) << name;
    for (const char* name : {"idxIncomeProject", "idxIncomeDate"})
        EXPECT_EQ(indexed(name), 0) << name;
    // Joins the detail column of SQLite's EXPLAIN QUERY PLAN rows into one string to search.
    const auto plan = [&](const QString& sql) {
        QStringList steps;
        CppSQLite3Query q = db().execQuery("explain query plan " + sql);
        for (; !q.eof(); q.nextRow()) steps << q.fieldValue("detail");
        return steps.join(" / ");
    };
    // The same form as a page query: a period, a project, the start after the last date and id
    // read, and the list order.
    const QString page =
        "select id,incomeDate,project,money,customer from Income where incomeDate >= '1900-01-01' "
        "and incomeDate <= '2012-02-15' and project = '卖货收款' and (incomeDate < '2012-02-15' "
        "or id < 3) order by incomeDate desc, id desc limit 200";
    // The page is read from idxIncomeProjectList and no TEMP B-TREE appears, so the rows come in
    // index order with no sort step.
    EXPECT_TRUE(plan(page).contains("idxIncomeProjectList")) << plan(page).toStdString();
    EXPECT_FALSE(plan(page).contains("TEMP B-TREE")) << plan(page).toStdString();
    const QString month =
        "select id,incomeDate from Income where incomeDate >= '2012-02-01' and "
        "incomeDate <= '2012-02-29' order by incomeDate desc, id desc limit 200";
    // A period without filters is also listed without a sort step.
    EXPECT_FALSE(plan(month).contains("TEMP B-TREE")) << plan(month).toStdString();
    const QString totals =
        "select count(*), sum(money) from Income where incomeDate >= "
        "'1900-01-01' and incomeDate <= '2999-12-31' and customer = '东方'";
    // A covering index means the count and the sum are read from the index without visiting the
    // table's rows.
    EXPECT_TRUE(plan(totals).contains("COVERING INDEX idxIncomeCustomerList"))
        << plan(totals).toStdString();
}
