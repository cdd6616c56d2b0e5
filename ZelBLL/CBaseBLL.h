#pragma once

#include <QString>

#include <vector>

#include "CSysBLL.h"
#include "CppSQLite3DB.h"
#include "TREENODE.h"
#include "ZelBLLGlobal.h"

// Master data of the other product schema: flat base data by type (BaseData), the tree of
// product types (AdvancedBaseData), the system's product-type catalogue with the user's
// selection, and the income and expense items with their accounts (Project, Account).
// Every member works on the caller's open database; every value is bound to its statement.
// Members with an error text catch database errors, put the message there, log it and
// answer with their failure value; the others let the error reach the caller.
class ZELBLL_EXPORT CBaseBLL {
public:
    CBaseBLL() = default;
    virtual ~CBaseBLL();
    CBaseBLL(const CBaseBLL&) = default;
    CBaseBLL& operator=(const CBaseBLL&) = default;

    // ---- Base data
    // Rows of the type whose name or search code ends with the (cleaned) key.
    CppSQLite3Query GetBaseDataByType(CppSQLite3DB& db, QString key, int type, QString& errText);
    // 0 added (or nothing to add for an empty name), 1 the name exists or an error.
    int InsertBaseData(CppSQLite3DB& db, QString name, int type, QString& errText);
    // Renames a row and the products, bill lines and stock rows that carry the name, all or
    // none: 0 done, 2 the new name is taken, 1 no such row or an error.
    int UpdateBaseData(CppSQLite3DB& db, int type, QString oldName, QString newName,
                       QString& errText);
    int DeleteBaseDataByName(CppSQLite3DB& db, QString name, int type, QString& errText);
    int DeleteBaseData(CppSQLite3DB& db, int id, QString& errText);
    bool IsExist(CppSQLite3DB& db, QString name, int type, QString& errText);

    // ---- Product-type tree
    // Nodes of the type whose name ends with the key, newest first.
    CppSQLite3Query GetAdBaseDataByType(CppSQLite3DB& db, QString key, int type, QString& errText);
    // The children of the newest node of the name (the top nodes when no node has it).
    CppSQLite3Query GetADBaseChildDataByName(CppSQLite3DB& db, QString name, int type,
                                             QString& errText);
    // The IDs of all descendants of the comma-separated IDs, each subtree right behind its
    // node; names receives ",  name" per node, indented two blanks per level. Empty for a
    // list that is not made of IDs. Errors reach the caller.
    QString GetBaseChildIDsByID(CppSQLite3DB& db, QString ids, int type, QString& names);
    bool IsTypeExist(CppSQLite3DB& db, QString name, int type, QString& errText);
    // Adds a node as the last child of its parent: 0 added, 1 the name exists or an error.
    int InsertADBaseData(CppSQLite3DB& db, QString name, int type, int parentId, QString& errText);
    // 0 deleted, -1 the node has children or an error.
    int DeleteAdBaseData(CppSQLite3DB& db, QString name, int type, QString& errText);
    // Renames and moves a node, carrying the name into the tables that store it, all or
    // none: 0 done, -1 error, -2 name taken, -3 the new parent is the node or inside it.
    // The indented names of the node's descendants are appended to errText.
    int UpdateADBaseData(CppSQLite3DB& db, int type, int nodeId, int newParentId, QString newName,
                         QString& errText);
    // The node's ID, 0 when none. Errors reach the caller.
    int GetADBaseDataID(CppSQLite3DB& db, QString name, int type, QString& errText);
    // IDs of the nodes whose name ends with the key, comma-separated. Errors reach the caller.
    QString GetTypeIDsByName(CppSQLite3DB& db, QString key, int type, QString& errText);
    QString GetDefaultTypeName(CppSQLite3DB& db);
    bool IsExistSubType(CppSQLite3DB& db, QString name);
    // Stores the tree as the user arranged it, all or none: 0 done, -1 error.
    int SaveProdtypeOrder(CppSQLite3DB& db, std::vector<TREENODE>& nodes);

    // ---- System and user-selected product types (errors reach the caller)
    CppSQLite3Query GetSystemProdType(CppSQLite3DB& db, int parentId);
    int GetSystemProdTypeID(CppSQLite3DB& db, QString typeName);
    CppSQLite3Query GetUserSelProdType(CppSQLite3DB& db, QString typeName);
    int DeleteUserSelProdType(CppSQLite3DB& db, QString typeName);
    bool IsExistUserSelType(CppSQLite3DB& db, QString typeName);

    // ---- Income and expense items
    // Items (ProjectType below 4) whose kind contains the key; enabled ones unless all.
    CppSQLite3Query GetProject(CppSQLite3DB& db, QString kindKey, int all, QString& errText);
    // Items whose name or search code contains the key, of the kind when one is given and of
    // the item type when above 0; system items first, then by name.
    CppSQLite3Query GetProjectByKey(CppSQLite3DB& db, QString key, QString kind, int itemType,
                                    int all, QString& errText);
    // Adds an item unless the name is taken (outcome 1) or taken by a disabled item of the
    // kind (outcome 2); answers all items by ID either way.
    CppSQLite3Query InsertProject(CppSQLite3DB& db, QString name, QString kind, int& outcome,
                                  QString& errText);
    // Edits an item and brings its accounts along, all or none: 0 done, 1 the name is taken
    // or an error, 2 the kind may not change once amounts are booked on it.
    int UpdateProject(CppSQLite3DB& db, int id, QString name, QString kind, QString& errText);
    int DeleteProject(CppSQLite3DB& db, int id, QString& errText);
    int DisableProject(CppSQLite3DB& db, int id, bool disable, QString& errText);
    // Touches disabled items of the name only: it serves to enable them again.
    int DisableProject(CppSQLite3DB& db, QString name, bool disable, QString& errText);
    bool IsUsed(CppSQLite3DB& db, int id, QString& errText);
    // True when another item has the name.
    bool IsExist(CppSQLite3DB& db, int id, QString name, QString& errText);
    // Errors reach the caller.
    CppSQLite3Query GetProjectById(CppSQLite3DB& db, int id);

private:
    CSysBLL m_sysBLL;
};
