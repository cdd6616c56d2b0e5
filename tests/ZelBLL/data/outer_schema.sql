-- Tables of the library's outer families (base data, reminders, items, industry, rights,
-- function catalogue, print set-up, delete confirmations). The program's own schema creates
-- none of them; the tests load this file on top of it. Each table has exactly the columns
-- these families read or write.

-- Base data and the product-type tree.
CREATE TABLE BaseData ( ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, BaseName VARCHAR(100),
  SearchCode VARCHAR(100), BaseType INTEGER, UserID VARCHAR(30), UserName VARCHAR(50),
  CreateDate VARCHAR(30), LastUpdateDate VARCHAR(30), Remark VARCHAR(200) );
CREATE TABLE AdvancedBaseData ( ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  BaseName VARCHAR(100), SearchCode VARCHAR(100), BaseType INTEGER, SortID INTEGER,
  UserID VARCHAR(30), UserName VARCHAR(50), CreateDate VARCHAR(30), LastUpdateDate VARCHAR(30),
  Remark VARCHAR(200), ParentID INTEGER, Level INTEGER );
CREATE TABLE SystemProdType ( ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ParentID INTEGER,
  TypeName VARCHAR(100), SearchCode VARCHAR(100), Code VARCHAR(50) );
CREATE TABLE UserSelProdType ( TypeName VARCHAR(100), Industry VARCHAR(100),
  CreateDate VARCHAR(30), LastUpdateDate VARCHAR(30), IsImport INTEGER DEFAULT 0 );

-- The other product tables: products, documents and their lines, prices, partners, money.
CREATE TABLE Products ( ProductID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  TypeName VARCHAR(100), TypeID INTEGER, IsLocal INTEGER DEFAULT 1,
  CurStock NUMERIC(20,6) DEFAULT 0, IsDisable INTEGER DEFAULT 0 );
CREATE TABLE SaleBills ( CompanyID INTEGER, IsSystem INTEGER DEFAULT 0, BillCode VARCHAR(30) );
CREATE TABLE PurBills ( CompanyID INTEGER, IsSystem INTEGER DEFAULT 0, BillCode VARCHAR(30) );
CREATE TABLE SaleBillItems ( BillCode VARCHAR(30), ProductID INTEGER, TypeName VARCHAR(100),
  TypeID INTEGER );
CREATE TABLE PurBillItems ( BillCode VARCHAR(30), ProductID INTEGER, TypeName VARCHAR(100),
  TypeID INTEGER );
CREATE TABLE CompPrice ( TypeName VARCHAR(100), TypeID INTEGER );
CREATE TABLE Companies ( CompanyID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  CompanyType INTEGER, CurAmount NUMERIC(20,6) DEFAULT 0, IsDisable INTEGER DEFAULT 0 );
CREATE TABLE Account ( CompanyID INTEGER, ProjectID INTEGER, ProjectName VARCHAR(100),
  ProjectType INTEGER, AccountType VARCHAR(20), InAmount NUMERIC(20,6) DEFAULT 0,
  OutAmount NUMERIC(20,6) DEFAULT 0 );
-- The stock movements of the program's schema do not carry a product type.
ALTER TABLE Stocks ADD COLUMN TypeName VARCHAR(100);
ALTER TABLE Stocks ADD COLUMN TypeID INTEGER;
-- Income and expense items of the other product: its Project table has a layout of its own,
-- which takes the place of the program's one in these databases.
DROP TABLE IF EXISTS Project;
CREATE TABLE Project ( ProjectID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  ProjectName VARCHAR(100), ProjectType INTEGER, AccountType VARCHAR(20), SearchCode VARCHAR(100),
  IsDisable INTEGER DEFAULT 0, IsDelete INTEGER DEFAULT 0, IsSystem INTEGER DEFAULT 0,
  SyncState INTEGER DEFAULT 0, UserID VARCHAR(30), UserName VARCHAR(50), CreateDate VARCHAR(30),
  LastUpdateDate VARCHAR(30) );

-- Reminders.
CREATE TABLE ActiveNotes ( ActiveNoteID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  ActiveNoteTime VARCHAR(30), ActiveContent VARCHAR(1000), ActiveNoteType INTEGER,
  IsActive INTEGER, IsLost INTEGER, IsCancel INTEGER, WeekDay INTEGER, Aheadtime INTEGER,
  Frequency INTEGER, IsRead INTEGER, UserName VARCHAR(50), CreateDate VARCHAR(30) );

-- User rights.
CREATE TABLE Resource ( ID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ResCode VARCHAR(30),
  ResName VARCHAR(100), ParentResCode VARCHAR(30), Level INTEGER, OrderID INTEGER,
  IsLeaf INTEGER, Remark VARCHAR(200) );
CREATE TABLE UserResource ( UserName VARCHAR(50), ResCode VARCHAR(30) );

-- The function catalogue: the store's columns beside the program's own.
ALTER TABLE Func ADD COLUMN Store_Id VARCHAR(100);
ALTER TABLE Func ADD COLUMN ShelfId VARCHAR(100);
ALTER TABLE Func ADD COLUMN ProductType VARCHAR(100);
ALTER TABLE Func ADD COLUMN ProductId VARCHAR(100);
ALTER TABLE Func ADD COLUMN ProductCode VARCHAR(100);
ALTER TABLE Func ADD COLUMN OrderUrl VARCHAR(255);
ALTER TABLE Func ADD COLUMN StoreUrl VARCHAR(255);
ALTER TABLE Func ADD COLUMN PriceLabel VARCHAR(100);
ALTER TABLE Func ADD COLUMN UseCount INTEGER DEFAULT 0;
ALTER TABLE Func ADD COLUMN IsHot INTEGER DEFAULT 0;

-- Print set-up, note templates and search history.
CREATE TABLE NoteType ( FCode VARCHAR(30), FNoteTypeName VARCHAR(100), FPrintSetup TEXT,
  FEntrysPerNote INTEGER, FLeft INTEGER, FTop INTEGER, OtherPrintSet TEXT,
  FIsEdited INTEGER DEFAULT 0, FInUse INTEGER DEFAULT 1, FOrderNO INTEGER );
CREATE TABLE NoteCitation ( FID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,
  FNoteType VARCHAR(30), FCode VARCHAR(50), FCitationName VARCHAR(100), FIsMoney INTEGER );
-- The entry number of a printed value lives with the value.
CREATE TABLE SysPrintData ( KeyWordName VARCHAR(50), KeyWordValue VARCHAR(1000),
  KeyWordType VARCHAR(30), BillType VARCHAR(100), EntryNo INTEGER );
CREATE TABLE SysPrintTestData ( KeyWordName VARCHAR(50), KeyWordValue VARCHAR(1000),
  KeyWordType VARCHAR(30), BillType VARCHAR(100), EntryNo INTEGER );
CREATE TABLE SearchHistory ( Keyword VARCHAR(200), Hits INTEGER );
