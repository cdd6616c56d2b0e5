#pragma once

#include "CSkinDlg.h"

class CImageTextBtn;
class CSkinBtn;
class CSkinEdit;
class CSkinStatic;

// The modal import of customers (mode 1) or products (mode 2) from a .xls or .xlsx file: the
// path, "浏览", the template link, "导入" and "取消". The import runs in one transaction and ends
// with a summary, offering the rejected rows for export.
class CImportDlg : public CSkinDlg {
    Q_OBJECT
public:
    enum { ModeCustomers = 1, ModeProducts = 2 };

    explicit CImportDlg(QWidget* parent = nullptr);
    ~CImportDlg() override;

    int m_nMode = 0;
    int m_bImported = 0;

    // The name of the mode's data: "客户资料" or "商品资料".
    QString DataName() const;
    QString TemplateName() const { return DataName() + QStringLiteral("导入模板"); }
    // The template kept in the program folder.
    QString TemplatePath() const;
    // Copies the template to target (".xlsx" added when missing) through a temporary file, so
    // that a copy that fails leaves a file already there as it was; false, with the reason in
    // error, when it could not.
    bool CopyTemplateTo(QString target, QString* error = nullptr) const;

    void OnButtonBrowse();
    void OnButtonTemplate();
    void OnButtonImport();
    // Imports the file; true when a row was added or updated.
    bool DoImport(const QString& path);

    CSkinEdit* PathEdit() const { return m_pPath; }
    QWidget* ImportButton() const;
    QWidget* CancelButton() const;
    QWidget* TemplateLink() const;

protected:
    bool OnInitDialog() override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutControls();

    CSkinStatic* m_pLabel = nullptr;
    CSkinEdit* m_pPath = nullptr;
    CImageTextBtn* m_pBrowse = nullptr;
    CSkinStatic* m_pTip = nullptr;
    CSkinStatic* m_pTip1 = nullptr;
    CSkinBtn* m_pTemplateName = nullptr;
    CSkinStatic* m_pTip2 = nullptr;
    CSkinBtn* m_pTemplateLink = nullptr;
    CImageTextBtn* m_pImport = nullptr;
    CImageTextBtn* m_pCancel = nullptr;
    CSkinBtn* m_pClose = nullptr;
    bool m_bRefused = false;  // the last file chosen could not be read as a spreadsheet
};
