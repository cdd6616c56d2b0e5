#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <string>

#include "CAcctiveNoteInfo.h"
#include "CppSQLite3DB.h"
#include "ZelBLLGlobal.h"

// System services of the library: text cleaning, dates and codes, search codes, users,
// settings, usage counters and account safety. Holds no state; every method works on the
// caller's open database.
class ZELBLL_EXPORT CSysBLL {
public:
    CSysBLL() = default;
    virtual ~CSysBLL() = default;
    CSysBLL(const CSysBLL&) = default;
    CSysBLL& operator=(const CSysBLL&) = default;

    // ---- Frame: cleaning text for SQL, existence tests, plain statements
    // Cleans user text in place before it is pasted into SQL.
    static void GetSafeString(QString& text);
    // True when the COUNT(*) statement yields more than 0; false (and a log line) on failure.
    static bool IsExisted(CppSQLite3DB& db, const QString& sql);
    // Runs one statement; 1 when it ran, 0 with the statement and message in errText.
    int ExecDML(CppSQLite3DB& db, const QString& sql, QString& errText);
    // True when every character is a digit or a comma: the only id lists pasted into SQL.
    static bool IsIdList(const QString& ids);
    // Creates the indexes that the lookups by name need (IF NOT EXISTS: no data changes);
    // a table not created yet is skipped. Errors reach the caller.
    static void EnsureIndexes(CppSQLite3DB& db);

    // ---- Time, date, code and money text
    // The program folder, with its trailing separator.
    void GetCurrentDirectoryW(QString& folder);
    // Now as "yyyy-mm-dd hh:mm:ss" and today as "yyyy-mm-dd", local time.
    QString GetTimeNowLong();
    QString GetTimeNowShort();
    // The date that stands for "from the beginning": "1970-01-01".
    QString GetSysStartDate();
    // The next bill number of a kind for the month of the date (not yet counted as used);
    // creates the month's row when it is missing. A database error is reported, not thrown.
    QString GetBillCode(CppSQLite3DB& db, QString billType, QString date);
    // Counts one number of the month as used. Errors reach the caller.
    int UpDateBillCode(CppSQLite3DB& db, QString billType, QString date);
    // "%d-%02d-%02d" of the local date; an invalid or pre-1970 time gives today.
    QString CTime2CString(const QDateTime& time);
    // A year-month-day text as local midnight; the year is kept within 1970..2038, and a
    // text of 7 characters or fewer gives 1970-01-01.
    QDateTime CString2CTime(QString text);
    // The same without the year clamp; an impossible date gives an invalid value.
    QDateTime CString2COleDateTime(QString text);
    // "%d-%02d-%02d" of the date; empty for an invalid value.
    QString COleDateTime2CString(const QDateTime& time);
    // The code after the sample (A009 -> A010), or empty when the sample ends in no digit.
    QString GetNewCode(QString sample);
    // Splits at every separator, keeping empty pieces; the number of pieces (at least 1).
    int splitString(const QString& text, char separator, QStringList& parts);
    // The amount as Chinese capital money text (壹拾元整).
    QString Double2RMB(double amount);
    // A new identifier from a fresh GUID: lower-case hexadecimal without separators.
    static QString GetNewSKUID();

    // ---- Pinyin search codes
    // The search code of a text: each Chinese character as the upper-case initial of its
    // pinyin, single-byte characters unchanged, a blank for a character found nowhere.
    // Always 1.
    int GetFirstPY(const QString& text, QString& code);
    // The same over 16-bit text; 1 when the text starts with a single-byte character.
    int GetFirstPY(const std::u16string& text, std::u16string& code);
    // The rule itself, over code-page-936 bytes; 1 when the first byte is below 128, 0 when
    // the text starts with a double-byte character or is empty.
    int GetFirstPY(const std::string& text, std::string& code);
    // A code from the initial tables alone: one letter or blank per character of the text.
    QString GetFirstLetter(QString text);

private:
    static void FirstLetter(int zoneCode, std::string& letter);
    static char FirstLetter(const QString& character);

public:
    // ---- Local users and login
    // Rows of [User] by ID: every row when all is not 0, else the enabled ones. A database
    // error goes to the error reporter and gives an empty result.
    CppSQLite3Query GetLocalUsers(CppSQLite3DB& db, int all);
    // One "name;password;remember" text per enabled user, by ID.
    void GetLocalUsers(CppSQLite3DB& db, QStringList& users);
    // Some enabled user has a password. False on a database error.
    bool IsUserChgPwd(CppSQLite3DB& db);
    // The enabled user of that name is an administrator. False on a database error.
    bool IsAdminUser(CppSQLite3DB& db, QString name);
    // The first enabled user; that user's first use is over afterwards. An error of the
    // closing update reaches the caller.
    void GetDefaultUserInfo(CppSQLite3DB& db, QString& name, QString& id, bool& isAdmin,
                            bool& isFirstUse);
    // Checks name and password of an enabled user; on success stores the remember flag and
    // ends the first use. An error of the check goes to the error reporter (false); an error
    // of the closing update reaches the caller.
    bool ValidateLogin(CppSQLite3DB& db, QString name, QString password, int& id, bool& isAdmin,
                       bool& isFirstUse, int remember);
    // Exactly one enabled user has that name and password; writes nothing.
    bool ValidateLogin2(CppSQLite3DB& db, QString name, QString password);
    // Renames a user. False when a name is empty, the new name belongs to another user, no
    // user has the old name, or the database fails.
    bool ChangeUsername(CppSQLite3DB& db, QString oldName, QString newName);
    // Sets a user's password (the empty text is a valid password). False when the name is
    // empty, no user has it, or the database fails.
    bool ChangePassword(CppSQLite3DB& db, QString name, QString password);
    // False only when the user of that name has a non-empty password. Errors reach the caller.
    bool IsPwdEmpty(CppSQLite3DB& db, QString name);
    // The user's mood text ("点击设置心情" when empty, empty when no such user).
    QString GetUserEmotion(CppSQLite3DB& db, QString name);
    void SaveUserEmotion(CppSQLite3DB& db, QString name, QString text);
    // Full path of the user's head picture in the program folder; empty when no such user.
    QString GetHeadPic(CppSQLite3DB& db, QString name);
    void SaveHeadPic(CppSQLite3DB& db, QString name, QString path);

    // ---- Settings, system information and versions
    // Unless a method says otherwise, database errors of this family reach the caller.
    // Version of the first SystemInfo row ("1.0.0.1" when there is none); errors reach the caller.
    QString GetAppVersion(CppSQLite3DB& db);
    // Stores the version in SystemInfo; the status of the statement. Errors reach the caller.
    int SaveNewAppVersion(CppSQLite3DB& db, QString version);
    // The installation identifier: five groups of lower-case hex digits of a new GUID, then
    // "-" and the marker (cut to 10 characters); made and stored once, read from then on.
    void GetUserGUID(CppSQLite3DB& db, QString& guid, QString marker);
    void SetUserGUID(CppSQLite3DB& db, QString& guid);
    // The value of a SysSetting key; "2" when the key has no row.
    QString GetSysSetting(CppSQLite3DB& db, QString key);
    // Updates the key's row, or adds it; 0 when the write ran.
    int UpdateSysSetting(CppSQLite3DB& db, QString key, QString value);
    // The value as an integer; the default when the key has no row or its value is NULL.
    int GetSysSettingForint(CppSQLite3DB& db, QString key, int defaultValue);
    // The value as text; the default when the key has no row, empty for a NULL value.
    QString GetSysSettingForCString(CppSQLite3DB& db, QString key, QString defaultValue);
    // The sale bill kind, 1 or 2: the stored "BillType", else judged from SaleBills and stored.
    int GetSysSetting_SaleBillType(CppSQLite3DB& db);
    // The stored on/off state of a function; a missing key is created with 0.
    int GetFunState(CppSQLite3DB& db, QString name);
    // Stores the state; 1.
    int SetFunState(CppSQLite3DB& db, QString name, int state);
    // Adds hours of use (three decimals). Failures are logged, never thrown.
    void AddUsedHour(CppSQLite3DB& db, double hours);
    // Hours of use; 0 when there is no profile row or on any failure (logged).
    double GetUsedHour(CppSQLite3DB& db);
    // Kept for callers of the library; there is nothing to store.
    void UpdateSysFreeTime(CppSQLite3DB& db, QString value);
    // 1 with the industry and the safety e-mail when the profile row exists, else 0. text
    // receives version, used hours and free hours joined by "~". Errors are logged (0).
    int GetStoreInfo(CppSQLite3DB& db, QString& industry, QString& email, QString& text);
    // 1 when a purchase or sale bill carries a discount, else 0 (also on an error, logged).
    int IsUseDiscountRate(CppSQLite3DB& db);
    // The filled share of the shop profile, 0 to 100, in steps of 17. Errors are logged.
    int GetSystemInfoPercent(CppSQLite3DB& db, QString& unused);
    // A column of the profile row by name; empty when there is no row or no such column
    // (logged).
    QString GetSystemInfo(CppSQLite3DB& db, QString column);
    // Stores a profile column: 1 done, 0 empty column name, -1 for a column the table does
    // not have or a database error (logged).
    int SaveSystemInfo(CppSQLite3DB& db, QString column, QString value);

    // ---- Usage counting
    // The first database is the usage database (web.info), except for the FuncStatus pair.
    // Database errors reach the caller unless a method says otherwise.
    // Counts one use of a feature code today; 0 when the write ran. With skip, records
    // nothing and returns 0.
    int AddOperateInfo(CppSQLite3DB& db, QString code, bool skip);
    // Records one use with its moment (detailed reports); 0 when the write ran.
    int AddUserDetaiInfo(CppSQLite3DB& db, QString code);
    // Rows of OperateInfo (table 0) or funcUseDetail (other) of the date, all for an empty date.
    CppSQLite3Query QueryOperateInfo(CppSQLite3DB& db, QString date, int table);
    // All detail rows newest first; latest receives the newest moment (empty when none). A
    // database error gives what was obtained and keeps latest.
    CppSQLite3Query QueryOperateDetailInfo(CppSQLite3DB& db, QString& latest);
    // The distinct days (or moments) that hold counts, in the order stored.
    void GetOperateInfoDateList(CppSQLite3DB& db, QStringList& dates, int table);
    // Deletes the rows of the date (all for an empty date); the number of rows deleted.
    int ClearOperateInfo(CppSQLite3DB& db, QString date, int table);
    // Deletes the detail rows from lower to upper (both included); the number deleted.
    int ClearOperateDetail(CppSQLite3DB& db, QString upper, QString lower);
    // FuncStatus rows of a grid or panel (business database).
    CppSQLite3Query QueryFuncStatusByName(CppSQLite3DB& db, QString name);
    // Stores the state of a grid or panel; 0, or -1 on a database error (logged).
    int updateFuncStauts(CppSQLite3DB& db, QString name, QString status);

    // ---- Account safety and password retrieval
    // Failures of this family are logged and never thrown.
    // The safety e-mail address (SystemInfo.Email); empty when there is no profile row.
    QString GetEmail(CppSQLite3DB& db);
    QString GetSafeEmail(CppSQLite3DB& db);
    // The QQ number (SystemInfo.Field3).
    QString GetSafeQQ(CppSQLite3DB& db);
    void UpdateSafeEmail(CppSQLite3DB& db, QString address);
    void UpdateSafeQQ(CppSQLite3DB& db, QString qq);
    // Stores the QQ number as given (not cleaned); 0 when the write ran, -1 on an error.
    int SaveQQ(CppSQLite3DB& db, QString qq);
    // 1 when an e-mail address or a QQ number is stored, so a password can be retrieved.
    int IsHaveSafeEmailQQ(CppSQLite3DB& db);
    // 1 when the typed text (trimmed and cleaned) equals the stored address or QQ number.
    int ValidateSafeEmail(CppSQLite3DB& db, QString text);
    // One line per enabled, not deleted user: name 的密码是："password" CR LF.
    QString GetUserPsw(CppSQLite3DB& db);
    // The cloud-drive account (SystemInfo.Field5).
    QString GetKuaipanAccount(CppSQLite3DB& db);
    void SaveKuaipanAccount(CppSQLite3DB& db, QString account);
    // The SMS signature (SystemInfo.Field4), or the shop's name when none is set.
    QString GetSMSSign(CppSQLite3DB& db);
    void SaveSMSSign(CppSQLite3DB& db, QString sign);

    // ---- Industry and product-type selection
    // The shop's trade lives in SystemInfo.Industry; the chosen product types of that trade in
    // UserSelProdType. Unless said otherwise, database errors reach the caller and a write
    // returns the status of its (last) statement.
    // True when an industry is chosen and the catalogue knows it.
    bool IsSelectIndustry(CppSQLite3DB& db);
    // Stores the shop's profile; the chosen types follow the shop into its new trade.
    int SaveIndustryInfo(CppSQLite3DB& db, QString industry, QString unused, QString operMode,
                         QString companyName, QString downloadFlag, QString storeAddress,
                         QString contact);
    // Chooses a type of an industry; 0 without writing when it is chosen already.
    int SaveSysProdInfo(CppSQLite3DB& db, QString industry, QString typeName);
    // The date of the last pack taken for a chosen type; 0 when the type is not chosen.
    int UpdateSysProdNetPriceDate(CppSQLite3DB& db, QString industry, QString typeName,
                                  QString date);
    // The chosen types of the current industry whose packs are not imported yet.
    void GetIndustryInfo(CppSQLite3DB& db, QStringList& typeNames);
    // The download address of a type's pack (server from TQBMain.ini [SYSCONFIG]
    // ProdPackServer).
    QString GetIndustryURL(CppSQLite3DB& db, QString typeName);
    // An empty date marks the type's pack imported; another date is the pack's date.
    int UpDateSysProdTypeFlag(CppSQLite3DB& db, QString typeName, QString date);
    CppSQLite3Query GetSysProdTypeInfo(CppSQLite3DB& db);
    // "industry;type;search code;pack date" per chosen type of the current industry.
    int GetUserSelProdTypeInfo(CppSQLite3DB& db, QStringList& items);
    CppSQLite3Query GetSysIndustry(CppSQLite3DB& db);
    // The type's search code, or the name itself when the catalogue lacks it.
    QString GetSearchCodeByName(CppSQLite3DB& db, QString typeName);
    int GetIsIncludeNetProd(CppSQLite3DB& db);
    int UpdateIsIncludeNetProd(CppSQLite3DB& db, int value);
    int UpdateSysDownLaodFlag(CppSQLite3DB& db, QString flag);
    // Removes the downloaded products of the industry's types not imported yet, all or none.
    int DeleteImportData(CppSQLite3DB& db, QString industry);
    // Clears the industry, its downloaded products and the chosen types, all or none;
    // 1 done, -1 error (logged).
    int DeleteIndustryType(CppSQLite3DB& db);
    // Catalogue rows of a name under a parent; empty (logged) on error.
    CppSQLite3Query GetSystemProdType(CppSQLite3DB& db, QString typeName, int parentId);
    // The installation identifier and the code of the chosen industry; 1 found, 0 not.
    int GetUserGuidAndSelType(CppSQLite3DB& db, QString& guid, QString& typeCode);
    // Rows of the clothing industry in the catalogue; 1 without a catalogue, -1 on error.
    int IsExistNewColthing(CppSQLite3DB& db);

    // ---- User rights and user administration
    // Users hold rights by name: a UserResource row pairs a user name with a resource code.
    // Every resource with IsOK 1 where the user holds it. Errors reach the caller.
    CppSQLite3Query GetUserResc(CppSQLite3DB& db, QString userName);
    CppSQLite3Query GetUserPriv(CppSQLite3DB& db, QString userName);
    // The children of a resource (by its ID) with IsOK; errors reach the caller.
    CppSQLite3Query GetUserRescByPID(CppSQLite3DB& db, QString userName, int parentId);
    // Grants (grant not 0) or revokes one right; 1 done, -1 error.
    int SetUserResc(CppSQLite3DB& db, QString userName, QString resCode, int grant);
    int DelUserAllResc(CppSQLite3DB& db, QString userName);
    // Grants every resource of the tree, all or none; 1 done, -1 error.
    int SetUserAllResc(CppSQLite3DB& db, QString userName);
    // Number of root resources; -1 on error.
    int GetRescTreeNum(CppSQLite3DB& db);
    // Resource codes; the empty text when not found or on error.
    QString GetResCode(CppSQLite3DB& db, QString resName, int resId);
    QString GetResCodeByID(CppSQLite3DB& db, int resId);
    // User rows: the statement's status, -2 for a name that is taken, -1 on error.
    int AddUser(CppSQLite3DB& db, QString userName, QString password, QString sex, QString tel,
                QString email);
    int DisableUserByID(CppSQLite3DB& db, int userId, int disabled);
    int DeleteUserByID(CppSQLite3DB& db, int userId);
    int UpdateUserByID(CppSQLite3DB& db, QString userName, int userId);
    QString GetUserNameByID(CppSQLite3DB& db, int userId);
    // 1 when the user may use the function (also when it is not in the tree, or on error).
    int HasPrivilege(CppSQLite3DB& db, QString userName, QString resName, QString parentResName);

    // ---- Function catalogue
    // The catalogue filtered by kind and keyword (name or description) for the account mode
    // (setting "AccountMode"): every visible function when all, else those in use. With all,
    // kind "4" means the functions applied for, of every kind. Errors reach the caller.
    CppSQLite3Query GetFuncList(CppSQLite3DB& db, QString funcType, QString keyword, bool all);
    // One function by name or by code; errors reach the caller.
    CppSQLite3Query GetFuncByName(CppSQLite3DB& db, QString funcName);
    CppSQLite3Query GetFuncByCode(CppSQLite3DB& db, QString funcCode);
    // Sets the applied-for or in-use flag; the status, -1 for an unknown code or on error.
    int UpdateAppApply(CppSQLite3DB& db, QString funcCode, int flag);
    int UpdateAppUse(CppSQLite3DB& db, QString funcCode, int flag);
    // Uses recorded for a function; 0 when it is missing or on error.
    int GetUseCount(CppSQLite3DB& db, QString funcName);
    // Counts one use; a function stops being marked hot from its eleventh use on.
    void AddUseCount(CppSQLite3DB& db, QString funcName);
    void SetHotFlag(CppSQLite3DB& db, QString funcName, int flag);
    // Writes a function from its 35 texts (FuncCode, FuncName, FuncType, ... PriceLabel):
    // by name only when the record's release is newer, by code always. 1 done, 0 failed.
    int UpdateFuncByName(CppSQLite3DB& db, QStringList& record);
    int UpdateFunc(CppSQLite3DB& db, QStringList& record);

    // ---- Print set-up, note templates and search history
    // Stores a template's print set-up; the status of the update. Errors reach the caller.
    int UpdatePrintSetup(CppSQLite3DB& db, QString printSetup, int entrysPerNote,
                         QString noteTypeName, int left, int top, QString otherPrintSet);
    CppSQLite3Query GetPrintSetup(CppSQLite3DB& db, QString noteTypeName);
    // True when the template has a print set-up (despite the name); errors reach the caller.
    bool ISPrintSetupNull(CppSQLite3DB& db, QString noteTypeName);
    // Marks a template edited; the status, -1 for an unknown template or on error.
    int UpdateNote(CppSQLite3DB& db, QString noteTypeName, int edited);
    // The templates in use, edited (argument not 0) or not, by their order.
    CppSQLite3Query GetNoteInfo(CppSQLite3DB& db, int edited);
    // The template's fields; count receives their number, errText the message of a failure.
    CppSQLite3Query AddKeyWords(CppSQLite3DB& db, QString noteTypeName, int& count,
                                QString& errText);
    // The values to print for a field (by caption, plain or with a leading "@") of every entry
    // (entryNo below 0) or of one; from the sample values when test is not 0.
    CppSQLite3Query GetQueryData(CppSQLite3DB& db, QString noteTypeName, QString citationName,
                                 long unused, long entryNo, int test, QString& errText);
    // Up to ten searched texts containing the text, most searched first; count receives the
    // number of all matches. A failure is reported to the user.
    CppSQLite3Query GetTop10SearchHistory(CppSQLite3DB& db, QString text, int& count);
    // Counts one search of a non-empty text; always 0.
    int SaveSearchHistory(CppSQLite3DB& db, QString text);

    // ---- Delete-confirmation texts
    // What to tell the user before a partner, product or item is deleted: 1 nothing refers to
    // it (ask to confirm), 2 it is used but may be disabled instead (offer that), 0 it is used
    // and cannot go. tips always receives the text to show. Database errors reach the caller.
    int GetTipsMsgByCompanies(CppSQLite3DB& db, int companyType, int companyId, QString& tips);
    int GetTipsByCust(CppSQLite3DB& db, int companyId, QString& tips);
    int GetTipsBySuply(CppSQLite3DB& db, int companyId, QString& tips);
    int GetTipsByOther(CppSQLite3DB& db, int companyId, QString& tips);
    int GetTipsByProd(CppSQLite3DB& db, int productId, QString& tips);
    int GetTipsByProject(CppSQLite3DB& db, int projectId, QString& tips);

    // ---- Reminders
    // A user's dated notes in ActiveNotes. Failures are logged and answered with an empty
    // result, -1, or 0 with an emptied list; nothing is thrown.
    // The user's reminders of the date's day (or month), by time; count receives their number.
    CppSQLite3Query GetActiveNotesByDate(CppSQLite3DB& db, QString date, QString userName,
                                         long& count);
    CppSQLite3Query GetCurMonthActiveNotes(CppSQLite3DB& db, QString date, QString userName,
                                           long& count);
    CppSQLite3Query GetActiveNoteByID(CppSQLite3DB& db, int id);
    // The reminders due at the moment (their lead time reached, not read, not cancelled, of the
    // moment's day or earlier): one "id~text~moment" each; their number.
    int GetActiveNotes(CppSQLite3DB& db, QString userName, const QDateTime& moment,
                       QStringList& notes);
    // Unread, not cancelled reminders up to the end of the moment's day, lead time ignored.
    CppSQLite3Query GetActiveNotes(CppSQLite3DB& db, QString userName, const QDateTime& moment);
    // Inserts a reminder whose key is not stored, else rewrites it as unread and unsettled.
    int SaveActiveNote(CppSQLite3DB& db, CAcctiveNoteInfo note, QString& errText);
    int UpdateActiveNote(CppSQLite3DB& db, int id, QString time, QString content, int type,
                         QString userName);
    int DeleteActiveNote(CppSQLite3DB& db, int id);
    // Toggles the cancelled flag; -1 when the reminder does not exist.
    int UpdateIsCancelActiveNote(CppSQLite3DB& db, int id);
    // Settles the due occurrence (ignored or read); a repeating reminder gets its next one.
    // 0 when the reminder does not exist, -1 for an unknown repetition or on error.
    int IgnoreActiveNoteByID(CppSQLite3DB& db, int id);
    int ReadActiveNoteByID(CppSQLite3DB& db, int id);
    // Settles every reminder due at the moment; stops at the first failure (negative).
    int IgnoreAllActiveNote(CppSQLite3DB& db, const QDateTime& moment, QString userName);
    int ReadAllActiveNote(CppSQLite3DB& db, const QDateTime& moment, QString userName);
    // "yyyy-mm-dd hh:mm" to a local time (years kept within 1970..2038, fields out of range
    // rolled over); 7 characters or fewer give 1970-01-01 00:00. Invalid when the year
    // cannot be read as one of 1970..2038.
    QDateTime CString2LongCTime(QString text);
    QString LongCTime2CString(const QDateTime& time);
    int GetMonthDays(const QDateTime& time);
};
