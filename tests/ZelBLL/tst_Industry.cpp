/*
 * Tests CSysBLL's industry settings on an OuterDb: a catalogue in SystemProdType, one profile row
 * in SystemInfo, chosen types in UserSelProdType and downloaded Products. Saving an industry
 * creates or updates the profile, and choosing a type records it once with today's date. Changing
 * industry, flags and dates, or deleting, then acts on those rows. Lookups fall back to defaults
 * or log when rows or tables are missing.
 */
#include <gtest/gtest.h>

#include "CIniFile.h"
#include "CSysBLL.h"
#include "OuterDb.h"

namespace {

// Two top-level industries (ID 1, code A01; ID 4, code B01) with two children under ID 1.
void AddCatalogue(OuterDb& o) {
    o.db.execDML(
        "insert into SystemProdType(ID,ParentID,TypeName,SearchCode,Code) values"
        "(1,0,'服装鞋帽','FZXM','A01'),(2,1,'男装','NZ','A0101'),(3,1,'女装','NZ2','A0102'),"
        "(4,0,'食品','SP','B01');");
}

// The yyyy-MM-dd form the saved dates take.
QString Today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

}  // namespace

TEST(Industry, WithoutAProfileRow) {
    OuterDb o;
    AddCatalogue(o);
    // With SystemInfo empty, each getter returns its default and leaves the out parameters
    // unchanged.
    o.db.execDML("delete from SystemInfo;");
    CSysBLL bll;
    EXPECT_FALSE(bll.IsSelectIndustry(o.db));
    EXPECT_EQ(bll.GetIsIncludeNetProd(o.db), 0);
    QString guid = "g", code = "c";
    EXPECT_EQ(bll.GetUserGuidAndSelType(o.db, guid, code), 0);
    EXPECT_EQ(guid + code, "gc");

    EXPECT_EQ(bll.SaveIndustryInfo(o.db, "服装鞋帽", "x", "零售", "小店'", "1", "路", "张"), 0);
    EXPECT_EQ(o.text("select Industry||'|'||CompanyName||'|'||OperMode||'|'||Version||'|'||"
                     "Field1||'|'||StoreAddress||'|'||Contact||'|'||CreateDate||'|'||"
                     "LastUpdateDate from SystemInfo"),
              "服装鞋帽|小店'|零售|1.0.0.1|1|路|张|" + Today() + "|" + Today());
    EXPECT_TRUE(bll.IsSelectIndustry(o.db));
}

TEST(Industry, ChoicesFollowTheShopIntoItsNewTrade) {
    OuterDb o;
    AddCatalogue(o);
    CSysBLL bll;
    EXPECT_FALSE(bll.IsSelectIndustry(o.db));  // the program's row has no industry
    bll.SaveIndustryInfo(o.db, "服装鞋帽", "", "零售", "店", "0", "", "");
    EXPECT_EQ(bll.SaveSysProdInfo(o.db, "服装鞋帽", "男装"), 0);
    // Saving 男装 twice keeps one row; 零食 is not in the catalogue yet is still recorded, giving 3
    // rows.
    EXPECT_EQ(bll.SaveSysProdInfo(o.db, "服装鞋帽", "男装"), 0);
    EXPECT_EQ(bll.SaveSysProdInfo(o.db, "服装鞋帽", "女装"), 0);
    EXPECT_EQ(bll.SaveSysProdInfo(o.db, "食品", "零食"), 0);
    EXPECT_EQ(o.count("select count(*) from UserSelProdType"), 3);
    // A new choice starts with today's CreateDate, LastUpdateDate 2000-01-01 and IsImport 0.
    EXPECT_EQ(o.text("select CreateDate||'|'||LastUpdateDate||'|'||IsImport from UserSelProdType "
                     "where TypeName='男装'"),
              Today() + "|2000-01-01|0");

    QStringList items;
    // Lists only the current industry's choices, each as industry;type;search code;last update.
    EXPECT_EQ(bll.GetUserSelProdTypeInfo(o.db, items), 2);
    EXPECT_EQ(items, QStringList({"服装鞋帽;男装;NZ;2000-01-01", "服装鞋帽;女装;NZ2;2000-01-01"}));

    EXPECT_EQ(bll.SaveIndustryInfo(o.db, "食品", "", "批发", "新店", "1", "", ""), 0);
    // Switching to 食品 moves all three choices to it and updates the single profile row.
    EXPECT_EQ(o.count("select count(*) from UserSelProdType where Industry='食品'"), 3);
    EXPECT_EQ(o.text("select Industry||OperMode||CompanyName from SystemInfo"), "食品批发新店");
    EXPECT_EQ(o.count("select count(*) from SystemInfo"), 1);
    QString guid, code;
    EXPECT_EQ(bll.GetUserGuidAndSelType(o.db, guid, code), 1);
    // B01 is 食品's code in the catalogue.
    EXPECT_EQ(code, "B01");
}

TEST(Industry, PackDatesAndImportFlags) {
    OuterDb o;
    AddCatalogue(o);
    CSysBLL bll;
    bll.SaveIndustryInfo(o.db, "服装鞋帽", "", "", "", "", "", "");
    bll.SaveSysProdInfo(o.db, "服装鞋帽", "男装");
    bll.SaveSysProdInfo(o.db, "服装鞋帽", "女装");
    // The industry must match too: 食品 with 男装 changes nothing, yet returns 0.
    EXPECT_EQ(bll.UpdateSysProdNetPriceDate(o.db, "食品", "男装", "2012-05-05"), 0);
    EXPECT_EQ(o.count("select count(*) from UserSelProdType where LastUpdateDate='2012-05-05'"), 0);
    EXPECT_EQ(bll.UpdateSysProdNetPriceDate(o.db, "服装鞋帽", "男装", "2012-05-05"), 0);
    EXPECT_EQ(o.text("select LastUpdateDate from UserSelProdType where TypeName='男装'"),
              "2012-05-05");

    // An empty date sets IsImport 1 and keeps the date; a given date sets IsImport 0 and replaces
    // it.
    EXPECT_EQ(bll.UpDateSysProdTypeFlag(o.db, "男装", ""), 0);
    EXPECT_EQ(o.text("select IsImport||LastUpdateDate from UserSelProdType where TypeName='男装'"),
              "12012-05-05");
    EXPECT_EQ(bll.UpDateSysProdTypeFlag(o.db, "女装", "2013-01-01"), 0);
    EXPECT_EQ(o.text("select IsImport||LastUpdateDate from UserSelProdType where TypeName='女装'"),
              "02013-01-01");

    // The list is cleared first, and only types with IsImport 0 are returned.
    QStringList pending = {"stale"};
    bll.GetIndustryInfo(o.db, pending);
    EXPECT_EQ(pending, QStringList({"女装"}));
    int rows = 0;
    for (CppSQLite3Query q = bll.GetSysProdTypeInfo(o.db); !q.eof(); q.nextRow()) ++rows;
    EXPECT_EQ(rows, 2);

    // Only downloaded products of types whose packs are not imported go.
    o.db.execDML(
        "insert into Products(TypeName,IsLocal) "
        "values('男装',0),('女装',0),('女装',1),('女装',0);");
    // Only downloaded (IsLocal 0) products of 女装, whose IsImport is 0, go; 男装 is imported. A
    // quoted industry matches nothing.
    EXPECT_EQ(bll.DeleteImportData(o.db, "服装鞋帽"), 0);
    EXPECT_EQ(o.text("select group_concat(TypeName||IsLocal) from Products"), "男装0,女装1");
    EXPECT_EQ(bll.DeleteImportData(o.db, "' or '1'='1"), 0);
    EXPECT_EQ(o.count("select count(*) from Products"), 2);

    // Returns 1: the remaining downloaded product, every choice and the profile's industry are
    // cleared, but the row stays.
    EXPECT_EQ(bll.DeleteIndustryType(o.db), 1);
    EXPECT_EQ(o.text("select group_concat(TypeName||IsLocal) from Products"), "女装1");
    EXPECT_EQ(o.count("select count(*) from UserSelProdType"), 0);
    EXPECT_EQ(o.text("select Industry from SystemInfo"), "");
}

TEST(Industry, SearchCodesAndAddresses) {
    OuterDb o;
    AddCatalogue(o);
    CSysBLL bll;
    EXPECT_EQ(bll.GetSearchCodeByName(o.db, "男装"), "NZ");
    // An unknown name is its own search code.
    EXPECT_EQ(bll.GetSearchCodeByName(o.db, "Shoes"), "Shoes");
    EXPECT_EQ(bll.GetIndustryURL(o.db, "男装"), "http://download.veltranebrivo.example/qln/NZ.rar");
    EXPECT_EQ(bll.GetIndustryURL(o.db, "Shoes"),
              "http://download.veltranebrivo.example/qln/Shoes.rar");
    // Once the ini names a pack server, addresses use it plus qln/<code>.rar, with the code
    // percent-encoded.
    CIniFile(TestProgramFolder() + "TQBMain.ini")
        .WriteString("SYSCONFIG", "ProdPackServer", "http://127.0.0.1:8080/");
    EXPECT_EQ(bll.GetIndustryURL(o.db, "食品"), "http://127.0.0.1:8080/qln/SP.rar");
    EXPECT_EQ(bll.GetIndustryURL(o.db, "a b/c"), "http://127.0.0.1:8080/qln/a%20b%2Fc.rar");

    EXPECT_EQ(bll.UpdateIsIncludeNetProd(o.db, 0), 0);
    EXPECT_EQ(bll.GetIsIncludeNetProd(o.db), 0);
    EXPECT_EQ(bll.UpdateIsIncludeNetProd(o.db, 1), 0);
    EXPECT_EQ(bll.GetIsIncludeNetProd(o.db), 1);
    EXPECT_EQ(bll.UpdateSysDownLaodFlag(o.db, "it's"), 0);
    EXPECT_EQ(o.text("select Field1 from SystemInfo"), "it's");
    EXPECT_FALSE(bll.GetSysIndustry(o.db).eof());
}

TEST(Industry, CatalogueLookUps) {
    OuterDb o;
    CSysBLL bll;
    // 0 with no catalogue rows, 2 after a second row named 服装鞋帽 is added, 1 once the table is
    // gone.
    EXPECT_EQ(bll.IsExistNewColthing(o.db), 0);
    AddCatalogue(o);
    o.db.execDML("insert into SystemProdType(ParentID,TypeName) values(9,'服装鞋帽');");
    EXPECT_EQ(bll.IsExistNewColthing(o.db), 2);
    // 男装 is found with 1 but not with 2; a quoted name finds nothing, and a missing table gives an
    // empty query and a log line.
    EXPECT_FALSE(bll.GetSystemProdType(o.db, "男装", 1).eof());
    EXPECT_TRUE(bll.GetSystemProdType(o.db, "男装", 2).eof());
    EXPECT_TRUE(bll.GetSystemProdType(o.db, "男装' or '1'='1", 1).eof());
    o.db.execDML("drop table SystemProdType;");
    EXPECT_EQ(bll.IsExistNewColthing(o.db), 1);
    EXPECT_TRUE(bll.GetSystemProdType(o.db, "男装", 1).eof());
    EXPECT_TRUE(LogText().contains("GetSystemProdType:no such table: SystemProdType"));
}

TEST(Industry, ClearingIsAllOrNothing) {
    OuterDb o;
    CSysBLL bll;
    bll.SaveIndustryInfo(o.db, "食品", "", "", "", "", "", "");
    o.db.execDML(
        "insert into Products(TypeName,IsLocal) values('零食',0); drop table UserSelProdType;");
    // With UserSelProdType dropped, the clear returns -1 and leaves the profile and products as
    // they were; SaveSysProdInfo then throws rather than returning a code.
    EXPECT_EQ(bll.DeleteIndustryType(o.db), -1);
    EXPECT_EQ(o.text("select Industry from SystemInfo"), "食品");
    EXPECT_EQ(o.count("select count(*) from Products"), 1);
    EXPECT_TRUE(LogText().contains("DeleteIndustryType Err:no such table: UserSelProdType"));
    EXPECT_THROW(bll.SaveSysProdInfo(o.db, "食品", "零食"), CppSQLite3Exception);
}
