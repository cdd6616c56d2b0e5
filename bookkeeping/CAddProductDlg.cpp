/*
 * A skinned dialog for adding a product from an entry page: its name, barcode, unit, both prices,
 * the stock and the quantity of this entry. Mode 1 switches two captions to sales wording and is
 * passed on to the save and the unit picker. LayoutControls places every control from the dialog
 * width, and OnInitDialog runs it again after resizing and centring on the host window. The unit
 * field drives a picker that is made on first use and steered by the event filter while visible.
 * OnOK validates the fields, adds the product in a transaction, turns the result into hints and,
 * on success, emits ProductAdded with "name~quantity".
 */
#include "CAddProductDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "BookHost.h"
#include "CBaseDataPickerDlg.h"
#include "CImageTextBtn.h"
#include "CProductBLL.h"
#include "CSkinBtn.h"
#include "CSkinDraw.h"
#include "CNumberEdit.h"
#include "CSkinEdit.h"
#include "CSysBLL.h"
#include "CZazizIva.h"
#include "CppSQLite3Exception.h"
#include "CppSQLite3Transaction.h"
#include "IMainWindowHost.h"
#include "RecordFuncUse.h"
#include "TqbNumber.h"

namespace {

// Hints of the name edit point near its bottom-left corner.
const FieldHintSpot kNameHint = FieldHintSpot::BottomLeft(20, 10, 2000);
// The fixed size used by the constructor's resize and by the centring offset in OnInitDialog.
constexpr int kWidth = 440;
constexpr int kHeight = 240;

// Reads the number at the start of the edit's text; used for the stock and both prices in OnOK.
double NumberOf(const QLineEdit* edit) { return TqbNumber::leadingDouble(edit->text()); }
}  // namespace

CAddProductDlg::CAddProductDlg(int mode, QWidget* parent)
    : CSkinDlg(1, 236, parent), m_nMode(mode) {
    setWindowTitle(QStringLiteral("商品新增"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    const QFont font = HostFont(IMainWindowHost::FontSong12b);
    // A maxLength of 0 leaves the edit's own limit in place.
    auto makeEdit = [&](int maxLength) {
        auto* edit = new CSkinEdit(this);
        edit->setFont(font);
        if (maxLength) edit->SetMaxLength(maxLength);
        return edit;
    };
    m_editName = makeEdit(100);
    m_editCode = makeEdit(50);
    m_editUnit = makeEdit(5);
    // These call Host(), so the dialog can only be built while a page host exists.
    const int price = BookHost::PriceDecimal();
    const int count = BookHost::CountDecimal();
    auto makeNumber = [&](int decimals, int digits) {
        auto* edit = new CNumberEdit(this);
        // The same one-pixel frame as the text fields beside them.
        edit->SetSingleBorder(true);
        edit->setFont(font);
        edit->SetDecimalPlaces(decimals);
        edit->SetMaxIntDigits(digits);
        return edit;
    };
    m_editInPrice = makeNumber(price, 7);
    m_editOutPrice = makeNumber(price, 7);
    m_editStock = makeNumber(count, 8);
    m_editQuantity = makeNumber(count, 7);

    m_btnUnitDrop = new CSkinBtn(this);
    m_btnUnitDrop->SetBitmaps(
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\SourceFile\\dropArrow_normal.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\SourceFile\\dropArrow_on.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\SourceFile\\dropArrow_press.bmp")),
        CSkinDraw::ProgramPath(QStringLiteral("\\picfile\\SourceFile\\dropArrow_disable.bmp")));
    m_btnUnitDrop->setFocusPolicy(Qt::NoFocus);
    m_btnClose = new CSkinBtn(this);
    m_btnClose->SetCloseBitmaps();
    m_btnClose->setFocusPolicy(Qt::NoFocus);
    m_btnOK = new CImageTextBtn(QStringLiteral("保存"), this);
    m_btnOK->setDefault(true);
    m_btnCancel = new CImageTextBtn(QStringLiteral("取消"), this);

    // Each caption's index matches m_labels, which LayoutControls and LabelText rely on; mode 1
    // changes only indices 3 and 6.
    const QString captions[7] = {
        QStringLiteral("品名及规格(必填)"),
        QStringLiteral("商品条码"),
        QStringLiteral("单位"),
        mode == 1 ? QStringLiteral("最近进货价") : QStringLiteral("进货价"),
        QStringLiteral("销售价"),
        QStringLiteral("当前库存数"),
        mode == 1 ? QStringLiteral("本次销售数") : QStringLiteral("本次进货数")};
    for (int i = 0; i < 7; ++i) {
        m_labels[i] = new QLabel(captions[i], this);
        m_labels[i]->setFont(font);
        m_labels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[i]->setStyleSheet(QStringLiteral("color:#505050;"));
    }
    setTabOrder(m_editName, m_editCode);
    setTabOrder(m_editCode, m_editUnit);
    setTabOrder(m_editUnit, m_editInPrice);
    setTabOrder(m_editInPrice, m_editOutPrice);
    setTabOrder(m_editOutPrice, m_editStock);
    setTabOrder(m_editStock, m_editQuantity);

    connect(m_btnOK, &QPushButton::clicked, this, &CAddProductDlg::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &CAddProductDlg::OnCancel);
    connect(m_btnClose, &QPushButton::clicked, this, &CAddProductDlg::OnCancel);
    connect(m_btnUnitDrop, &QPushButton::clicked, this, &CAddProductDlg::OnUnitDrop);
    // textEdited fires only on user typing, so the barcode set by ResetInput and the unit cleared
    // there do not open the list.
    connect(m_editUnit, &QLineEdit::textEdited, this, &CAddProductDlg::OnUnitChange);
    // The filter lets the arrow and Enter keys typed in the unit field steer the picker.
    m_editUnit->installEventFilter(this);
    resize(kWidth, kHeight);
    LayoutControls();
}

CAddProductDlg::~CAddProductDlg() { delete m_pUnitPicker; }

bool CAddProductDlg::OnInitDialog() {
    CSkinDlg::OnInitDialog();
    // Centres on the host window: with its centre at (800, 450) the dialog's top-left goes to
    // (580, 330).
    resize(kWidth, kHeight);
    if (QWidget* host = parentWidget() ? parentWidget()->window() : nullptr)
        move(host->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
    LayoutControls();
    m_editName->setFocus();
    return true;
}

// Clears every field but the barcode, which is prefilled; a unitSearch of 0 turns off the list
// that typing in the unit field opens.
void CAddProductDlg::ResetInput(const QString& barcode, int unitSearch) {
    for (CSkinEdit* edit : {m_editName, m_editUnit}) edit->SetValueText(QString());
    for (CNumberEdit* edit : {m_editInPrice, m_editOutPrice, m_editStock, m_editQuantity})
        edit->SetValue(QString());
    m_editCode->SetValueText(barcode);
    m_nUnitSearch = unitSearch;
}

// An index outside 0 to 6 gives an empty string.
QString CAddProductDlg::LabelText(int index) const {
    return index >= 0 && index < 7 ? m_labels[index]->text() : QString();
}

// With w = 440: right = 430 and secondColumn = 224; the name edit starts at x 116 and is 314 wide;
// the rows sit at y 58, 90, 122 and 154; the buttons sit at y 198, with OK spanning 260 to 340 and
// Cancel 350 to 430.
void CAddProductDlg::LayoutControls() {
    const int w = width();
    m_btnClose->setGeometry(w - 29, 1, 28, 21);
    const int labelW = 100;
    const int fieldW = 100;
    const int top = 58;
    const int step = 32;
    // Row 0: the name across the dialog; rows 1 to 3: two label-field pairs each. Every row
    // and the buttons end at one right edge, 10 pixels inside the frame.
    const int right = w - 10;
    const int secondColumn = right - fieldW - 6 - labelW;
    m_labels[0]->setGeometry(10, top, labelW, 24);
    m_editName->setGeometry(10 + labelW + 6, top, right - (10 + labelW + 6), 24);
    auto pair = [&](int row, int column, QLabel* label, QWidget* field, int fieldWidth) {
        const int x = column == 0 ? 10 : secondColumn;
        label->setGeometry(x, top + row * step, labelW, 24);
        field->setGeometry(x + labelW + 6, top + row * step, fieldWidth, 24);
    };
    pair(1, 0, m_labels[1], m_editCode, fieldW);
    pair(1, 1, m_labels[2], m_editUnit, fieldW - 18);
    // The unit edit is 82 wide from x 330, so the 18-pixel button starts at 412 and ends at 429,
    // level with the other fields.
    m_btnUnitDrop->setGeometry(m_editUnit->geometry().right() + 1, top + step, 18, 24);
    pair(2, 0, m_labels[3], m_editInPrice, fieldW);
    pair(2, 1, m_labels[4], m_editOutPrice, fieldW);
    pair(3, 0, m_labels[5], m_editStock, fieldW);
    pair(3, 1, m_labels[6], m_editQuantity, fieldW);
    const int buttons = top + 3 * step + 24 + 20;
    m_btnCancel->setGeometry(right - 80, buttons, 80, 25);
    m_btnOK->setGeometry(right - 170, buttons, 80, 25);
}

// Paints the tip onto the skin image at fixed positions: the red label, then the black text.
QImage CAddProductDlg::RenderWindow(qreal ratio) const {
    QImage image = RenderSkin(ratio);
    QPainter p(&image);
    p.setFont(HostFont(IMainWindowHost::FontSong12));
    p.setPen(QColor(0xFA, 0, 0));
    p.drawText(QPoint(112, 46), QStringLiteral("温馨提示:"));
    p.setPen(Qt::black);
    p.drawText(QPoint(177, 46), QStringLiteral("请添加商品,保存后即可选择该商品"));
    return image;
}

// ---- Unit list

void CAddProductDlg::ShowUnits(const QString& filter) {
    // Made once and kept for the dialog's life, so its settings are applied only the first time.
    if (!m_pUnitPicker) {
        m_pUnitPicker = new CBaseDataPickerDlg(this);
        m_pUnitPicker->m_nReplyKind = 5;
        m_pUnitPicker->ShowPicker(m_nMode, true);
        m_pUnitPicker->m_strMode = QStringLiteral("unit");
        m_pUnitPicker->m_strOwnerName = QStringLiteral("ProdcutDlg");
    }
    // Each show resets the add bar and reloads the units matching the filter; the drop button
    // passes an empty filter.
    m_pUnitPicker->ResetAddBar();
    m_pUnitPicker->LoadQuery(CProductBLL().queryUnit(BookHost::Database(), filter), m_editUnit,
                             QString(), false);
    // Focus goes back to the edit so the user can keep typing and the event filter still gets the
    // keys.
    m_editUnit->setFocus();
}

void CAddProductDlg::OnUnitDrop() { ShowUnits(QString()); }

void CAddProductDlg::OnUnitChange() {
    if (m_nUnitSearch == 0) return;
    QString key = m_editUnit->text();
    // The typed text passes GetSafeString before it filters the list, as every text field does in
    // OnOK.
    CSysBLL::GetSafeString(key);
    ShowUnits(key);
}

bool CAddProductDlg::eventFilter(QObject* watched, QEvent* event) {
    // The filter acts only while the list is visible; otherwise the keys are handled as usual.
    if (watched == m_editUnit && m_pUnitPicker && m_pUnitPicker->isVisible()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* ke = static_cast<QKeyEvent*>(event);
            switch (ke->key()) {
                case Qt::Key_Down:
                    m_pUnitPicker->MoveSelection(1);
                    return true;
                case Qt::Key_Up:
                    m_pUnitPicker->MoveSelection(0);
                    return true;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    // Enter takes the unit of the list, it does not save the dialog yet.
                    m_pUnitPicker->ConfirmFirstSelection();
                    return true;
                default:
                    break;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // The list stays open when the focus has moved into the picker itself.
            if (!m_pUnitPicker->isActiveWindow()) m_pUnitPicker->hide();
        }
    }
    return CSkinDlg::eventFilter(watched, event);
}

void CAddProductDlg::mousePressEvent(QMouseEvent* event) {
    // A click anywhere on the dialog closes the list.
    if (m_pUnitPicker) m_pUnitPicker->hide();
    CSkinDlg::mousePressEvent(event);
}

void CAddProductDlg::keyPressEvent(QKeyEvent* event) {
    // Enter saves and Escape goes through OnCancel, so the list and the hint are hidden as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOK();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    CSkinDlg::keyPressEvent(event);
}

// ---- Saving

void CAddProductDlg::OnCancel() {
    if (m_pUnitPicker) m_pUnitPicker->hide();
    BookHost::HideHint();
    done(QDialog::Rejected);
}

void CAddProductDlg::OnOK() {
    if (m_pUnitPicker) m_pUnitPicker->hide();
    // The name is trimmed again after GetSafeString, so the empty check sees the text that is
    // saved.
    QString name = m_editName->text().trimmed();
    CSysBLL::GetSafeString(name);
    name = name.trimmed();
    if (name.isEmpty()) {
        BookHost::ShowHint(m_editName, QStringLiteral("品名及规格不能为空！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    QString code = m_editCode->text().trimmed();
    CSysBLL::GetSafeString(code);
    QString unit = m_editUnit->text().trimmed();
    CSysBLL::GetSafeString(unit);
    // An entry row without a quantity would be refused at the save: one piece is meant.
    QString quantity = m_editQuantity->text().trimmed();
    // For example, "" or "0.00" becomes "1".
    if (quantity.isEmpty() || TqbNumber::leadingDouble(quantity) == 0)
        quantity = QStringLiteral("1");
    // The stock is read once and passed in both stock positions of addProduct.
    const double stock = NumberOf(m_editStock);
    int result = -1;
    // The transaction commits only when addProduct does not throw; an exception is logged, shows
    // the retry hint and leaves the dialog open with its input.
    try {
        CppSQLite3Transaction tx(BookHost::Database());
        result = CProductBLL().addProduct(BookHost::Database(), name, code, stock,
                                          NumberOf(m_editInPrice), NumberOf(m_editOutPrice), unit,
                                          QString(), m_nMode, stock, 0);
        tx.commit();
    } catch (const CppSQLite3Exception& e) {
        CZazizIva::WriteLog(QStringLiteral("addProduct %1").arg(e.errorMessage()),
                            CZazizIva::enLogLevel1, true);
        BookHost::ShowHint(m_editName, QStringLiteral("保存失败，请重试！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    // Per the hint text, 2 means the name exists; any other nonzero result gets the generic retry
    // hint, and 0 goes on to the success path.
    if (result == 2) {
        BookHost::ShowHint(m_editName, QStringLiteral("品名及规格已经存在！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    if (result != 0) {
        BookHost::ShowHint(m_editName, QStringLiteral("保存失败，请重试！"), kNameHint);
        m_editName->setFocus();
        return;
    }
    // For the name "Tea 500g" with an empty quantity, the payload is "Tea 500g~1".
    emit ProductAdded(QStringLiteral("product"), name + QLatin1Char('~') + quantity);
    // The feature code recorded depends on the mode, as the captions do.
    RecordFuncUse(m_nMode == 1 ? QStringLiteral("1030") : QStringLiteral("1036"));
    BookHost::HideHint();
    done(QDialog::Accepted);
}
