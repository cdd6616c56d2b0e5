/*
 * Defines a customer page built on CInfoPageBase that fills in the base's hooks: search cue and
 * captions, the column list and which columns hold the name, id and editor, the row query and row
 * filling, suggestions, single and batch deletion, export by ids, the in-place editor, and the add
 * row. The add row is five CSkinEdit boxes. The page holds them through the private pointers,
 * which start null, and other code reaches them through the public accessors.
 */
#pragma once

#include "CInfoPageBase.h"

class CSkinEdit;

// "客户资料": the customers other than the two built in, found by name, contact person,
// telephone or pinyin initials, added through the add row, edited in place, deleted one by
// one or ticked, exported and imported.
class CCustomerInfoDlg : public CInfoPageBase {
    Q_OBJECT
public:
    explicit CCustomerInfoDlg(QWidget* parent = nullptr);
    ~CCustomerInfoDlg() override;

    void SaveAddRow() override;
    void Import() override;

    // Each accessor returns the add-row box it names as stored, so it is null while that pointer
    // is unset.
    CSkinEdit* NameEdit() const { return m_pName; }
    CSkinEdit* PersonEdit() const { return m_pPerson; }
    CSkinEdit* PhoneEdit() const { return m_pPhone; }
    CSkinEdit* MobileEdit() const { return m_pMobile; }
    CSkinEdit* RemarkEdit() const { return m_pRemark; }

protected:
    QString SearchCueText() const override;
    QString AllText() const override { return QStringLiteral("全部客户"); }
    QString TitleText() const override { return QStringLiteral("客户资料 "); }
    QString BandFormat() const override {
        // %1 takes the count of ticked customers and %2 the count already deleted, in that order
        // in the text.
        return QStringLiteral("选中的客户资料有%1条，已删除%2条");
    }
    QList<Column> Columns() const override;
    // Column roles are indexes into the list Columns() returns: the name sits in column 3, the id
    // in column 10 and the in-place editor in column 8.
    int NameColumn() const override { return 3; }
    int IdColumn() const override { return 10; }
    int EditColumn() const override { return 8; }
    QList<QStringList> QueryRows(const QString& filter) override;
    void FillRow(int row, const QStringList& fields) override;
    std::vector<CIdNameItem> SuggestionItems(const QString& filter) override;
    bool DeleteOne(int row, int id, const QString& name) override;
    int DeleteInBatch(int id, const QString& name) override;
    QString BatchFailText(const QString& name) const override;
    void ExportIds(const QString& ids) override;
    int EditorMode() const override { return 2; }
    QString EditorRowText(int row) override;
    QList<int> EditorWidths() override;
    void ApplySavedRow(int row, const QStringList& fields) override;
    QStringList FeatureCodes() const override;
    void ClearAddRow() override;
    QWidget* FirstAddField() const override;

private:
    CSkinEdit* m_pName = nullptr;
    CSkinEdit* m_pPerson = nullptr;
    CSkinEdit* m_pPhone = nullptr;
    CSkinEdit* m_pMobile = nullptr;
    CSkinEdit* m_pRemark = nullptr;
};
