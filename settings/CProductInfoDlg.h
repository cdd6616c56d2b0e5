#pragma once

#include "CInfoPageBase.h"

class CBaseDataPickerDlg;
class CImageTextBtn;
class CNumberEdit;
class CSkinEdit;

// "商品资料": the products that are not deleted, found by name, barcode or pinyin initials,
// added through the add row, edited in place, deleted one by one or ticked, exported and
// imported.
class CProductInfoDlg : public CInfoPageBase {
    Q_OBJECT
public:
    explicit CProductInfoDlg(QWidget* parent = nullptr);
    ~CProductInfoDlg() override;

    void Refresh() override;
    void BackgroundClicked() override;
    void SaveAddRow() override;
    void Import() override;

    CSkinEdit* NameEdit() const { return m_pName; }
    CSkinEdit* CodeEdit() const { return m_pCode; }
    CNumberEdit* StockEdit() const { return m_pStock; }
    CNumberEdit* InPriceEdit() const { return m_pInPrice; }
    CNumberEdit* OutPriceEdit() const { return m_pOutPrice; }
    CImageTextBtn* UnitButton() const { return m_pUnit; }
    CBaseDataPickerDlg* UnitList() const { return m_pUnitList; }
    void ShowUnitList();

protected:
    QString SearchCueText() const override;
    QString AllText() const override { return QStringLiteral("全部商品"); }
    QString TitleText() const override { return QStringLiteral("商品资料 "); }
    QString BandFormat() const override { return QStringLiteral("选中的商品有%1条，已删除%2条"); }
    QList<Column> Columns() const override;
    QString WidestText(int col) const override;
    int NameColumn() const override { return 4; }
    int IdColumn() const override { return 12; }
    int EditColumn() const override { return 9; }
    int StartList(const QString& filter) override;
    std::optional<QList<QStringList>> ListRows(int from, int count) override;
    void FillRow(int row, const QStringList& fields) override;
    std::vector<CIdNameItem> SuggestionItems(const QString& filter) override;
    void PrepareNumberColumns() override;
    bool DeleteOne(int row, int id, const QString& name) override;
    int DeleteInBatch(int id, const QString& name) override;
    bool ConfirmBatch(const QList<BatchItem>& items) override;
    QString BatchFailText(const QString& name) const override;
    void ExportIds(const QString& ids) override;
    int EditorMode() const override { return 1; }
    QString EditorRowText(int row) override;
    QList<int> EditorWidths() override;
    void ApplySavedRow(int row, const QStringList& fields) override;
    QStringList FeatureCodes() const override;
    void ClearAddRow() override;
    QWidget* FirstAddField() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyEditSettings();
    // The ids (and names) of the products matching the filter, in the list's order; false when
    // the query failed.
    bool QueryOrder(const QString& filter, std::vector<qint64>* ids, QStringList* names);

    // The list of the last load: its filter and its products' ids in order, their rows read a
    // part at a time.
    QString m_strListFilter;
    std::vector<qint64> m_listIds;

    CSkinEdit* m_pName = nullptr;
    CSkinEdit* m_pCode = nullptr;
    CNumberEdit* m_pStock = nullptr;
    CImageTextBtn* m_pUnit = nullptr;
    CNumberEdit* m_pInPrice = nullptr;
    CNumberEdit* m_pOutPrice = nullptr;
    CBaseDataPickerDlg* m_pUnitList = nullptr;
};
