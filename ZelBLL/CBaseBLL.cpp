/*
 * Implements the master-data operations of CBaseBLL on the caller's open SQLite connection,
 * passing every value as a bound parameter through CBoundSql. Writes that span several tables run
 * inside a CSavepoint that is released only after their last statement, so an exception or early
 * return in between skips the release. The product-type tree is walked by the recursive helper
 * ChildIds. GetBaseChildIDsByID seeds that walk, and UpdateADBaseData uses it to refuse moving a
 * node under itself. NextSortId places new or moved nodes after their siblings, and the member
 * CSysBLL's GetFirstPY derives the search code of new or renamed rows.
 */
#include "CBaseBLL.h"

#include <QDateTime>
#include <QSet>

#include "CBoundSql.h"
#include "CClock.h"
#include "CSavepoint.h"
#include "CSqlText.h"
#include "CZazizIva.h"
#include "TqbNumber.h"

namespace {

void Log(const QString& text) { CZazizIva::WriteLog(text, CZazizIva::enLogLevel1, true); }

// A caught database error: the message goes to the caller's error text and to the log.
void Report(const CppSQLite3Exception& e, QString& errText) {
    // The caller's text is overwritten, not appended to.
    errText = e.errorMessage();
    Log(errText);
}

// Stamps rows with CClock's current time on the 24-hour clock, to the second; a new row gets the
// same value for CreateDate and LastUpdateDate.
QString NowText() { return CClock::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Comma-separated with no blanks, e.g. {3, 5} gives "3,5". An empty list gives an empty text,
// which would leave an SQL in () clause empty; both uses in ChildIds always pass non-empty lists.
QString Join(const QList<int>& ids) {
    QStringList parts;
    for (int id : ids) parts << QString::number(id);
    return parts.join(u',');
}

// The IDs of a comma-separated list; false when an item is not an integer.
bool ParseIds(const QString& text, QList<int>& ids) {
    // Empty items are skipped and each item is trimmed, so " 4, ,7" gives 4 and 7, and an empty
    // text gives true with no IDs. One bad item, as in "4,x", makes the whole answer false, while
    // the IDs parsed before it stay in ids.
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok) return false;
        ids << id;
    }
    return true;
}

// Drops every trailing comma, e.g. "5,7,," becomes "5,7".
void ChopCommas(QString& text) {
    while (text.endsWith(u',')) text.chop(1);
}

// One level of the walk: the children of parents not walked yet, newest first, each followed
// by its own subtree. Every node walked is remembered, so that a tree whose parents loop
// back on themselves still ends.
QString ChildIds(CppSQLite3DB& db, const QList<int>& parents, int type, QString& names,
                 QSet<int>& walked) {
    struct Node {
        int id;
        QString name;
        int level;
    };
    std::vector<Node> rows;
    {
        // Excluding every walked ID in the SQL itself keeps the roots and the nodes already placed
        // out of the rows. Both lists are built from integers, so only the type needs binding.
        const QString sql =
            QStringLiteral(
                "select ID,BaseName,Level from AdvancedBaseData where ID not in (%1) "
                "and ParentID in (%2) and BaseType = ? Order by id desc")
                .arg(Join(QList<int>(walked.begin(), walked.end())), Join(parents));
        CppSQLite3Query q = CBoundSql::Query(db, sql, {type});
        for (; !q.eof(); q.nextRow())
            rows.push_back({q.getIntField(QStringLiteral("ID"), 0),
                            q.getStringField(QStringLiteral("BaseName"), QStringLiteral("")),
                            q.getIntField(QStringLiteral("Level"), 0)});
    }
    QString idList;
    QList<int> collected;
    for (const Node& node : rows) {
        // Still needed after the SQL filter: a recursive call for an earlier row of this loop may
        // already have walked this one when the tree loops back.
        if (walked.contains(node.id)) continue;
        walked.insert(node.id);
        collected << node.id;
        idList += QString::number(node.id) + u',';
        // A comma left at the end by a deeper level is dropped before the next name is added.
        ChopCommas(names);
        // The indent is two blanks per Level and none for a negative level, e.g. Level 2 gives
        // four blanks.
        names += u',' + QString(2 * qMax(node.level, 0), u' ') + node.name;
        // Recursing with every node collected so far at this level, not just this one, still
        // yields only this node's subtree. The children of earlier siblings are already walked, so
        // the SQL filters them out.
        const QString below = ChildIds(db, collected, type, names, walked);
        if (!below.isEmpty()) {
            idList += below + u',';
            names += u',';
        }
    }
    // Trace for root 1 with children 5 (Level 1, name A, with child 7 at Level 2, name B) and 3
    // (Level 1, name C): idList grows to "5,7,3," and is chopped to "5,7,3". names ends as "  A,
    // B,  C".
    ChopCommas(idList);
    ChopCommas(names);
    while (names.startsWith(u',')) names.remove(0, 1);
    return idList;
}

// The position of a new last child: one past the largest SortID among the siblings.
int NextSortId(CppSQLite3DB& db, int parentId) {
    // Descending order with limit 1 gives the sibling with the largest SortID; its SortID is read
    // by name.
    CppSQLite3Query q = CBoundSql::Query(
        db,
        QStringLiteral("select * from AdvancedBaseData where ParentID = ? order by SortID DESC "
                       "limit 1"),
        {parentId});
    // Siblings with SortIDs 0, 1 and 4 give 5; a parent with no children gives 0.
    return q.eof() ? 0 : q.getIntField(QStringLiteral("SortID"), 0) + 1;
}

}  // namespace

CBaseBLL::~CBaseBLL() = default;

// ---- Base data

CppSQLite3Query CBaseBLL::GetBaseDataByType(CppSQLite3DB& db, QString key, int type,
                                            QString& errText) {
    // The key is passed through GetSafeString before matching. With the pattern '%' || key, the
    // name or search code must end with the key, and backslash is the LIKE escape for the text
    // that LikeLiteral produces.
    CSysBLL::GetSafeString(key);
    try {
        return CBoundSql::Query(
            db,
            QStringLiteral("select * from BaseData Where (BaseName like '%' "
                           "|| ? escape '\\' or SearchCode like '%' || ? escape '\\') and "
                           "BaseType =?"),
            {CSqlText::LikeLiteral(key), CSqlText::LikeLiteral(key), type});
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        // An empty query stands for failure; only in that case is errText written.
        return {};
    }
}

int CBaseBLL::InsertBaseData(CppSQLite3DB& db, QString name, int type, QString& errText) {
    // An empty name is not stored, yet it answers success and leaves errText as it was.
    if (name.isEmpty()) return 0;
    // IsExist answers false on a database error, so such an error falls through to the insert
    // attempt.
    if (IsExist(db, name, type, errText)) {
        errText = name + QStringLiteral("存在");
        return 1;
    }
    try {
        const QString now = NowText();
        QString code;
        // The search code is derived from the name; the row gets UserID '0' and an empty UserName
        // and Remark.
        m_sysBLL.GetFirstPY(name, code);
        CBoundSql::Exec(db,
                        QStringLiteral("INSERT INTO [BaseData]([BaseName], [SearchCode], "
                                       "[BaseType], [UserID], [UserName], [CreateDate],"
                                       "[LastUpdateDate],[Remark]) VALUES(?,?,?,'0','',?,?,'')"),
                        {name, code, type, now, now});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::UpdateBaseData(CppSQLite3DB& db, int type, QString oldName, QString newName,
                             QString& errText) {
    try {
        CppSQLite3Query row = CBoundSql::Query(
            db, QStringLiteral("select [ID] from basedata where BaseType = ? and BaseName = ?"),
            {type, oldName});
        // Without the row there is nothing to rename, and the products must keep their type.
        if (row.eof()) {
            errText = oldName + QStringLiteral("不存在");
            return 1;
        }
        const int id = row.getIntField(0, 0);
        // Finishes the lookup statement before the count and the writes run on the same
        // connection.
        row.finalize();
        // The count leaves out the row itself, so renaming to the current name passes and rewrites
        // the same values.
        if (CBoundSql::Scalar(db,
                              QStringLiteral("select count(1) from basedata where basetype = ? "
                                             "and [ID] <> ? and baseName = ?"),
                              {type, id, newName}) > 0)
            return 2;
        // From here on, every statement belongs to one savepoint; an exception skips the release
        // below.
        CSavepoint unit(db);
        CBoundSql::Exec(db, QStringLiteral("update BaseData set BaseName = ? Where ID = ?"),
                        {newName, id});
        // These four tables are matched by the old name text, not by an ID, so every row carrying
        // that TypeName changes, whatever its type.
        for (const char* table : {"Products", "SaleBillItems", "PurBillItems", "Stocks"})
            CBoundSql::Exec(db,
                            QStringLiteral("UPDATE %1 Set TypeName = ? WHERE TypeName = ?")
                                .arg(QString::fromUtf8(table)),
                            {newName, oldName});
        unit.release();
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::DeleteBaseDataByName(CppSQLite3DB& db, QString name, int type, QString& errText) {
    try {
        // Removes every row of the name and type; deleting nothing still answers 0.
        CBoundSql::Exec(db,
                        QStringLiteral("delete from BaseData Where BaseName = ? and BaseType = ?"),
                        {name, type});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::DeleteBaseData(CppSQLite3DB& db, int id, QString& errText) {
    try {
        CBoundSql::Exec(db, QStringLiteral("delete from BaseData Where ID = ?"), {id});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

bool CBaseBLL::IsExist(CppSQLite3DB& db, QString name, int type, QString& errText) {
    try {
        return CBoundSql::Scalar(db,
                                 QStringLiteral("select count(*) from BaseData where BaseName = ? "
                                                "and BaseType = ?"),
                                 {name, type}) > 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return false;
    }
}

// ---- Product-type tree

CppSQLite3Query CBaseBLL::GetAdBaseDataByType(CppSQLite3DB& db, QString key, int type,
                                              QString& errText) {
    try {
        // Unlike the flat base data, the key is not passed through GetSafeString here; the node's
        // name must end with it.
        return CBoundSql::Query(
            db,
            QStringLiteral("select * from AdvancedBaseData Where BaseName "
                           "like '%' || ? escape '\\' and BaseType =? order by ID DESC"),
            {CSqlText::LikeLiteral(key), type});
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return {};
    }
}

CppSQLite3Query CBaseBLL::GetADBaseChildDataByName(CppSQLite3DB& db, QString name, int type,
                                                   QString& errText) {
    try {
        CppSQLite3Query node = CBoundSql::Query(
            db,
            QStringLiteral("select ID from AdvancedBaseData where BaseName =? and BaseType =? "
                           "order by ID DESC"),
            {name, type});
        // Several nodes may share the name, and only the newest by ID counts. Without one, ID 0
        // selects the nodes whose ParentID is 0.
        const int id = node.eof() ? 0 : node.getIntField(QStringLiteral("ID"), 0);
        // Finishes the lookup before the children query runs.
        node.finalize();
        return CBoundSql::Query(
            db,
            QStringLiteral("select * from AdvancedBaseData where ParentID= ? order by SortID desc"),
            {id});
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return {};
    }
}

QString CBaseBLL::GetBaseChildIDsByID(CppSQLite3DB& db, QString ids, int type, QString& names) {
    QList<int> roots;
    // A list that fails to parse, or holds no IDs, answers empty without touching the database or
    // names.
    if (!ParseIds(ids, roots) || roots.isEmpty()) return {};
    // Seeding walked with the roots keeps them out of the answer, including a root that lies below
    // another root: for "1,5", where 5 is a child of 1, neither is listed.
    QSet<int> walked(roots.begin(), roots.end());
    return ChildIds(db, roots, type, names, walked);
}

bool CBaseBLL::IsTypeExist(CppSQLite3DB& db, QString name, int type, QString& errText) {
    try {
        return CBoundSql::Scalar(db,
                                 QStringLiteral("select count(*) from AdvancedBaseData where "
                                                "BaseName = ? and BaseType = ?"),
                                 {name, type}) > 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return false;
    }
}

int CBaseBLL::InsertADBaseData(CppSQLite3DB& db, QString name, int type, int parentId,
                               QString& errText) {
    // IsTypeExist answers false on a database error, so such an error falls through to the insert
    // and is caught there.
    if (IsTypeExist(db, name, type, errText)) {
        errText = QStringLiteral("类别[") + name + QStringLiteral("]已经存在,请确认!");
        return 1;
    }
    try {
        const QString now = NowText();
        QString code;
        m_sysBLL.GetFirstPY(name, code);
        // A missing parent, such as ID 0 for a top node, leaves level 0. Otherwise the level is
        // the parent's Level plus one, e.g. a parent at Level 1 gives 2.
        int level = 0;
        {
            CppSQLite3Query parent = CBoundSql::Query(
                db, QStringLiteral("select * from AdvancedBaseData where ID = ? order by ID DESC"),
                {parentId});
            for (; !parent.eof(); parent.nextRow())
                level = parent.getIntField(QStringLiteral("Level"), 0) + 1;
        }
        // The new node goes after its siblings by SortID.
        const int sortId = NextSortId(db, parentId);
        CBoundSql::Exec(db,
                        QStringLiteral("INSERT INTO [AdvancedBaseData]([BaseName], [SearchCode], "
                                       "[BaseType],SortID, [UserID], [UserName], [CreateDate],"
                                       "[LastUpdateDate],[Remark],[ParentID],[Level]) "
                                       "VALUES(?,?,?,?,'0','',?,?,'',?,?)"),
                        {name, code, type, sortId, now, now, parentId, level});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::DeleteAdBaseData(CppSQLite3DB& db, QString name, int type, QString& errText) {
    try {
        // Counts the children of every node with this name and type; any child blocks the delete
        // of them all.
        if (CBoundSql::Scalar(db,
                              QStringLiteral("select count(*) from AdvancedBaseData where "
                                             "ParentID in (select ID from AdvancedBaseData where "
                                             "BaseName = ? and BaseType = ?)"),
                              {name, type}) > 0) {
            errText = QStringLiteral("该类别存在子类别，不容许删除，请确认！");
            return -1;
        }
        // Deletes all nodes of the name and type at once.
        CBoundSql::Exec(
            db, QStringLiteral("delete from AdvancedBaseData where BaseName = ? and BaseType = ?"),
            {name, type});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return -1;
    }
}

int CBaseBLL::UpdateADBaseData(CppSQLite3DB& db, int type, int nodeId, int newParentId,
                               QString newName, QString& errText) {
    try {
        // Product types always: the tree under a node is the product-type tree.
        const QString below = GetBaseChildIDsByID(db, QString::number(nodeId), 1, errText);
        // A node moved under itself or under one of its descendants would leave the tree.
        if (newParentId == nodeId) return -3;
        QStringList parts;
        m_sysBLL.splitString(below, ',', parts);
        // Each listed ID is cleaned and read by its leading integer. An empty subtree gives no
        // parts, so only the node itself is refused as its new parent.
        for (QString part : parts) {
            CSysBLL::GetSafeString(part);
            if (part.isEmpty()) continue;
            if (TqbNumber::leadingInt(part) == newParentId) return -3;
        }
        // The name check leaves the node itself out, so a node can move while keeping its name.
        if (CBoundSql::Scalar(db,
                              QStringLiteral("select count(1) from AdvancedBaseData where "
                                             "BaseType = ? and [ID] <> ? and BaseName = ?"),
                              {type, nodeId, newName}) > 0)
            return -2;
        QString code;
        m_sysBLL.GetFirstPY(newName, code);
        CSavepoint unit(db);
        // Only the node's own level follows its new parent (0 at the top, as for a new node).
        CBoundSql::Exec(db,
                        QStringLiteral("update AdvancedBaseData set BaseName = ?,SearchCode = ?,"
                                       "ParentID = ?,Level =ifnull((select Level+1 as Level from "
                                       "AdvancedBaseData where ID = ?),0) Where ID = ? "),
                        {newName, code, newParentId, newParentId, nodeId});
        // Products change only where IsLocal is 1. The other four tables change every row of the
        // node's TypeID, so rows are matched by ID here, while UpdateBaseData matches them by
        // name.
        CBoundSql::Exec(
            db, QStringLiteral("UPDATE Products Set TypeName = ? WHERE TypeID = ? and IsLocal = 1"),
            {newName, nodeId});
        for (const char* table : {"SaleBillItems", "PurBillItems", "Stocks", "CompPrice"})
            CBoundSql::Exec(db,
                            QStringLiteral("UPDATE %1 Set TypeName = ? WHERE TypeID = ?")
                                .arg(QString::fromUtf8(table)),
                            {newName, nodeId});
        unit.release();
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return -1;
    }
}

int CBaseBLL::GetADBaseDataID(CppSQLite3DB& db, QString name, int type, QString& /*errText*/) {
    // Of several nodes with the name and type, the first row SQLite returns gives the ID.
    CppSQLite3Query q = CBoundSql::Query(
        db, QStringLiteral("select ID from AdvancedBaseData where BaseName = ? and BaseType =?"),
        {name, type});
    return q.eof() ? 0 : q.getIntField(QStringLiteral("ID"), 0);
}

QString CBaseBLL::GetTypeIDsByName(CppSQLite3DB& db, QString key, int type, QString& /*errText*/) {
    CppSQLite3Query q =
        CBoundSql::Query(db,
                         QStringLiteral("select ID from AdvancedBaseData where BaseName like '%' "
                                        "|| ? escape '\\' and BaseType =?"),
                         {CSqlText::LikeLiteral(key), type});
    QStringList ids;
    // IDs are read as text and joined with commas; the answer is empty when no node matches.
    for (; !q.eof(); q.nextRow()) ids << q.getStringField(QStringLiteral("ID"), QStringLiteral(""));
    return ids.join(u',');
}

QString CBaseBLL::GetDefaultTypeName(CppSQLite3DB& db) {
    QString name = QStringLiteral("其他类别");
    try {
        // Only node 2, when it carries the Remark bound here, overrides the fixed name.
        CppSQLite3Query q = CBoundSql::Query(
            db, QStringLiteral("select * from AdvancedBaseData where ID = 2 AND Remark = ?"),
            {QStringLiteral("自定义类别")});
        if (!q.eof()) name = q.getStringField(QStringLiteral("BaseName"), QStringLiteral(""));
    } catch (const CppSQLite3Exception&) {
        // Without a readable tree the fixed default stands; the caller needs a name, not an
        // error.
    }
    return name;
}

bool CBaseBLL::IsExistSubType(CppSQLite3DB& db, QString name) {
    // The name is matched in any type. When several nodes share it, the scalar subquery takes only
    // the first row SQLite returns, so children of the others are not counted.
    return CBoundSql::Scalar(db,
                             QStringLiteral("select count(1) from AdvancedBaseData where "
                                            "parentid=(select id from AdvancedBaseData t where "
                                            "t.BaseName=?)"),
                             {name}) > 0;
}

int CBaseBLL::SaveProdtypeOrder(CppSQLite3DB& db, std::vector<TREENODE>& nodes) {
    // An empty list changes nothing and answers success without opening a savepoint.
    if (nodes.empty()) return 0;
    try {
        CSavepoint unit(db);
        // Order matters: each node takes the next SortID under its parent at the time it is
        // handled, so the list order becomes the sibling order. E.g. two nodes moved under a
        // parent they are not yet under, whose children end at SortID 3, get 4 and 5.
        for (const TREENODE& node : nodes) {
            // The existence test matches the name in any type, and the update then moves every
            // node of that name.
            if (CBoundSql::Scalar(
                    db, QStringLiteral("select count(*) from AdvancedBaseData where BaseName = ?"),
                    {node.m_strTypeName}) > 0) {
                const int sortId = NextSortId(db, node.m_iParentID);
                CBoundSql::Exec(db,
                                QStringLiteral("update AdvancedBaseData set ParentID = ?,SortID = "
                                               "?,Level = ifnull((select Level + 1 from "
                                               "AdvancedBaseData where ID = ?),0) where BaseName "
                                               "= ?;"),
                                {node.m_iParentID, sortId, node.m_iParentID, node.m_strTypeName});
            } else {
                QString scratch;
                // The name is in no node, so only a failed statement can refuse it.
                if (InsertADBaseData(db, node.m_strTypeName, 1, node.m_iParentID, scratch) != 0) {
                    Log(QStringLiteral("SaveProdtypeOrder:%1").arg(scratch));
                    return -1;
                }
            }
        }
        unit.release();
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Log(QStringLiteral("SaveProdtypeOrder:%1").arg(e.errorMessage()));
        return -1;
    }
}

// ---- System and user-selected product types

CppSQLite3Query CBaseBLL::GetSystemProdType(CppSQLite3DB& db, int parentId) {
    // Children of one catalogue entry, in ID order.
    return CBoundSql::Query(
        db, QStringLiteral("select * from SystemProdType where ParentID = ? order by ID"),
        {parentId});
}

int CBaseBLL::GetSystemProdTypeID(CppSQLite3DB& db, QString typeName) {
    CppSQLite3Query q = CBoundSql::Query(
        db, QStringLiteral("select ID from SystemProdType where TypeName = ?"), {typeName});
    // 0 when no catalogue entry has the name.
    return q.eof() ? 0 : q.getIntField(QStringLiteral("ID"), 0);
}

CppSQLite3Query CBaseBLL::GetUserSelProdType(CppSQLite3DB& db, QString typeName) {
    return CBoundSql::Query(
        db, QStringLiteral("SELECT * FROM UserSelProdType where TypeName = ? limit 1"), {typeName});
}

int CBaseBLL::DeleteUserSelProdType(CppSQLite3DB& db, QString typeName) {
    // With nothing to delete, the answer is 0 and the delete is not run; otherwise the answer is
    // whatever CBoundSql::Exec returns.
    if (CBoundSql::Scalar(db,
                          QStringLiteral("SELECT Count(*) FROM UserSelProdType where TypeName = ?"),
                          {typeName}) <= 0)
        return 0;
    return CBoundSql::Exec(db, QStringLiteral("delete FROM UserSelProdType where TypeName = ?"),
                           {typeName});
}

bool CBaseBLL::IsExistUserSelType(CppSQLite3DB& db, QString typeName) {
    // Only rows flagged IsImport = 1 count; other rows of the name do not.
    return CBoundSql::Scalar(db,
                             QStringLiteral("SELECT Count(*) FROM UserSelProdType where TypeName "
                                            "= ? and IsImport = 1"),
                             {typeName}) > 0;
}

// ---- Income and expense items

CppSQLite3Query CBaseBLL::GetProject(CppSQLite3DB& db, QString kindKey, int all, QString& errText) {
    try {
        // A nonzero all includes disabled items; the kind key may match anywhere inside
        // AccountType.
        return CBoundSql::Query(
            db,
            all != 0 ? QStringLiteral("select * From Project Where ProjectType < 4 and AccountType "
                                      "like '%' || ? || '%' escape '\\'")
                     : QStringLiteral("select * From Project Where IsDisable = 0 and ProjectType "
                                      "< 4 and AccountType like '%' || ? || '%' escape '\\'"),
            {CSqlText::LikeLiteral(kindKey)});
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return {};
    }
}

CppSQLite3Query CBaseBLL::GetProjectByKey(CppSQLite3DB& db, QString key, QString kind, int itemType,
                                          int all, QString& errText) {
    // Both texts are passed through GetSafeString first. A kind that is empty afterwards drops the
    // kind condition.
    CSysBLL::GetSafeString(key);
    CSysBLL::GetSafeString(kind);
    QString sql = QStringLiteral(
        "select * From Project Where (ProjectName like '%' || ? || '%' escape '\\' or SearchCode "
        "like "
        "'%' || ? || '%' escape '\\') and ProjectType < 4");
    // Clauses with placeholders are appended in the same order as the binds below, so a new
    // condition must be added to both in step.
    if (!kind.isEmpty()) sql += QStringLiteral(" and AccountType = ?");
    if (all == 0) sql += QStringLiteral(" and IsDisable = 0");
    if (itemType > 0) sql += QStringLiteral(" and ProjectType = ?");
    sql += QStringLiteral(" order by IsSystem desc,ProjectName");
    try {
        CppSQLite3Statement stmt = db.compileStatement(sql);
        // With an empty kind and itemType 2, positions 1 and 2 take the key and position 3 takes
        // the item type.
        int position = 1;
        stmt.bind(position++, CSqlText::LikeLiteral(key));
        stmt.bind(position++, CSqlText::LikeLiteral(key));
        if (!kind.isEmpty()) stmt.bind(position++, kind);
        if (itemType > 0) stmt.bind(position++, itemType);
        return stmt.execQueryDetached();
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return {};
    }
}

CppSQLite3Query CBaseBLL::InsertProject(CppSQLite3DB& db, QString name, QString kind, int& outcome,
                                        QString& errText) {
    try {
        // Passing ID 0 excludes only an item with ID 0, so any item of the name counts as taken. A
        // database error there answers false and lets the insert run.
        if (IsExist(db, 0, name, errText)) {
            errText = QStringLiteral("请输入不重复的项目名称！");
            outcome = 1;
            if (CBoundSql::Scalar(db,
                                  QStringLiteral("select count(*) from Project where "
                                                 "ProjectName=? and IsDisable=1 and ProjectType "
                                                 "< 4 and AccountType=? "),
                                  {name, kind}) > 0) {
                errText = QStringLiteral("名称在收支项目中已经存在，但已经停用，是否立即启用？");
                // Outcome 2 replaces 1 when the taken name belongs to a disabled item of the same
                // kind.
                outcome = 2;
            }
        } else {
            const QString now = NowText();
            QString code;
            m_sysBLL.GetFirstPY(name, code);
            // The new item gets ProjectType 3 and is enabled and not a system item; outcome is
            // left untouched here, as it is on an error.
            CBoundSql::Exec(db,
                            QStringLiteral("INSERT INTO [Project]([ProjectName], [ProjectType], "
                                           "[AccountType],[SearchCode], [IsDisable], [IsDelete], "
                                           "[IsSystem], [SyncState],[UserID], [UserName], "
                                           "[CreateDate],[LastUpdateDate]) VALUES(?,'3',?,?,'0',"
                                           "'0','0','0','0','',?,?)"),
                            {name, kind, code, now, now});
        }
        // The full item list is answered on every path without an error, including when the name
        // is refused.
        return db.execQuery(
            QStringLiteral("select * from [Project] where ProjectType < 4 order by projectID asc"));
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return {};
    }
}

int CBaseBLL::UpdateProject(CppSQLite3DB& db, int id, QString name, QString kind,
                            QString& errText) {
    // The item's own ID is excluded, so keeping its name passes; a database error here answers
    // false.
    if (IsExist(db, id, name, errText)) {
        errText = QStringLiteral("请输入不重复的项目名称！");
        return 1;
    }
    try {
        // Reads the AccountType of the first Account row of the item; found tells whether such a
        // row exists.
        auto accountKind = [&db, id](bool* found) {
            CppSQLite3Query q = CBoundSql::Query(
                db, QStringLiteral("select *from Account where ProjectID = ?"), {id});
            if (found) *found = !q.eof();
            return q.eof() ? QString()
                           : q.getStringField(QStringLiteral("AccountType"), QStringLiteral(""));
        };
        bool booked = false;
        const QString bookedKind = accountKind(&booked);
        // Only that first row's kind is compared with the new kind.
        if (booked && bookedKind != kind) {
            errText = QStringLiteral("该收支项目已经使用，不能修改项目类别！");
            return 2;
        }
        QString code;
        m_sysBLL.GetFirstPY(name, code);
        CSavepoint unit(db);
        // An edited item is enabled again.
        CBoundSql::Exec(db,
                        QStringLiteral("Update [Project] Set [ProjectName] = ?, [SearchCode] = ?, "
                                       "[AccountType] = ? ,[IsDisable] = ? Where ProjectID = ?"),
                        {name, code, kind, 0, id});
        // Read again after the item changed. An equal kind rewrites only the accounts' name and
        // kind; for 收入 the out amount moves to the in amount and out becomes 0, and for any other
        // kind the reverse.
        const QString accountsKind = accountKind(nullptr);
        QString sql;
        if (kind == accountsKind)
            sql = QStringLiteral(
                "Update [Account] Set ProjectName=?, AccountType=? Where ProjectID=?");
        else if (kind == QStringLiteral("收入"))
            sql = QStringLiteral(
                "Update [Account] Set ProjectName=?,InAmount = OutAmount,"
                "OutAmount=0, AccountType=? Where ProjectID=?");
        else
            sql = QStringLiteral(
                "Update [Account] Set ProjectName=?,OutAmount = InAmount ,"
                "InAmount=0, AccountType=? Where ProjectID=?");
        // Every variant binds name, kind and ID in that order.
        CBoundSql::Exec(db, sql, {name, kind, id});
        unit.release();
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::DeleteProject(CppSQLite3DB& db, int id, QString& errText) {
    try {
        // Deletes whether or not Account rows refer to the item; IsUsed answers that question.
        CBoundSql::Exec(db, QStringLiteral("delete from Project Where projectID = ?"), {id});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::DisableProject(CppSQLite3DB& db, int id, bool disable, QString& errText) {
    try {
        // true stores 1 and false stores 0; an ID with no row still answers 0.
        CBoundSql::Exec(db, QStringLiteral("update Project set IsDisable = ? Where projectID = ?"),
                        {disable ? 1 : 0, id});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

int CBaseBLL::DisableProject(CppSQLite3DB& db, QString name, bool disable, QString& errText) {
    try {
        CBoundSql::Exec(db,
                        QStringLiteral("update Project set IsDisable = ? Where IsDisable =1 and "
                                       "ProjectName = ?"),
                        {disable ? 1 : 0, name});
        return 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return 1;
    }
}

bool CBaseBLL::IsUsed(CppSQLite3DB& db, int id, QString& errText) {
    try {
        return CBoundSql::Scalar(db,
                                 QStringLiteral("select count(*) from Account where ProjectID = ?"),
                                 {id}) > 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return false;
    }
}

bool CBaseBLL::IsExist(CppSQLite3DB& db, int id, QString name, QString& errText) {
    try {
        // ProjectID <> id leaves the item itself out; with an ID that no item has, every item of
        // the name counts.
        return CBoundSql::Scalar(db,
                                 QStringLiteral("select count(*) from Project where ProjectName=? "
                                                "and ProjectType < 4 and ProjectID <> ?"),
                                 {name, id}) > 0;
    } catch (const CppSQLite3Exception& e) {
        Report(e, errText);
        return false;
    }
}

CppSQLite3Query CBaseBLL::GetProjectById(CppSQLite3DB& db, int id) {
    // Only items with ProjectType below 4 are found, as in the other item queries.
    return CBoundSql::Query(
        db, QStringLiteral("select * from Project where ProjectID = ? and ProjectType < 4"), {id});
}
