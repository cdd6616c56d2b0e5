/*
 * Makes a line edit that paints its own background, a border through CSkinEditFrame (which also
 * tracks hovering and fading), and a grey cue text while the field is empty and unfocused. A
 * numeric mode attaches a validator for typed edits, checks program-set and pasted text with
 * IsNumericText, and normalises the number when the focus leaves. A maximum length is enforced
 * after the user lengthens the text. The context menu records the selection and the clipboard when
 * it opens, and its commands work from that record.
 */
#include "CSkinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>
#include <QWheelEvent>

#include "CSkinDraw.h"
#include "CSkinEditFrame.h"
#include "TqbNumber.h"

namespace {

// Rejects, before they reach the text, the edits that would leave a numeric field holding
// anything but a number being typed. Text set by the program is not reverted by it.
class NumericValidator : public QValidator {
public:
    explicit NumericValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override {
        // The pattern allows an empty text, a lone sign or point, "3." and ".5", but no exponent
        // and no second point, and sets no limit on digits. An edit that fails it is refused
        // outright as Invalid.
        static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]*(\\.[0-9]*)?$"));
        return number.match(input).hasMatch() ? Acceptable : Invalid;
    }
};

}  // namespace

CSkinEdit::CSkinEdit(QWidget* parent) : QLineEdit(parent), m_pFrame(new CSkinEditFrame(this)) {
    // The line edit's own frame is off; paintEvent draws the border.
    setFrame(false);
    setTextMargins(3, 1, 3, 1);
    connect(this, &QLineEdit::textEdited, this, &CSkinEdit::OnTextEdited);
    // Records the length after every change, typed or set by the program; OnTextEdited compares
    // against it.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_nLastLength = text.size(); });
    ApplyPalette();
}

CSkinEdit::~CSkinEdit() = default;

void CSkinEdit::ApplyPalette() {
    QPalette pal = palette();
    // The field paints its own background and border; the line edit only its text.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(group, QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Active, QPalette::Text, m_crText);
    pal.setColor(QPalette::Inactive, QPalette::Text, m_crText);
    pal.setColor(QPalette::Disabled, QPalette::Text, m_crCueText);
    pal.setColor(QPalette::PlaceholderText, QColor(0xB4, 0xB4, 0xB4));
    setPalette(pal);
    update();
}

bool CSkinEdit::IsNumericText(const QString& text) const {
    // Empty text passes. ASCII digits and points are accepted anywhere, with any number of points,
    // and a sign only as the first character.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) continue;
        if (c == u'.') continue;
        if (i == 0 && (c == u'+' || c == u'-')) continue;
        return false;
    }
    return true;
}

bool CSkinEdit::SetValueText(const QString& text) {
    // Refused text leaves the field as it was and returns false.
    if (m_bNumeric && !IsNumericText(text)) return false;
    setText(text);
    return true;
}

// A negative count becomes 0, which means no limit.
void CSkinEdit::SetMaxLength(int chars) { m_nMaxLength = qMax(0, chars); }

void CSkinEdit::SetColors(const QColor& text, const QColor& background) {
    m_crText = text;
    if (background.isValid()) m_crBack = background;
    ApplyPalette();
}

void CSkinEdit::SetDisabledBackground(const QColor& background) {
    m_crDisabledBack = background;
    update();
}

void CSkinEdit::SetTopAligned() {
    m_bTopAligned = true;
    setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

void CSkinEdit::SetNumeric(int flag, int decimals) {
    m_bNumeric = flag != 0;
    m_nDecimals = qBound(0, decimals, 8);
    // Each call installs a fresh validator parented to the field, or none when numeric mode is
    // off.
    setValidator(m_bNumeric ? new NumericValidator(this) : nullptr);
}

double CSkinEdit::GetValue() const { return TqbNumber::leadingDouble(text()); }

int CSkinEdit::GetIntValue() const { return TqbNumber::leadingInt(text()); }

void CSkinEdit::SetBorderColors(const QColor& normal, const QColor& hover, int rounded) {
    m_pFrame->SetColors(normal, hover, rounded != 0);
}

void CSkinEdit::SetCueText(const QString& cue) {
    if (cue.isEmpty()) return;
    m_strCue = cue;
    setPlaceholderText(QString());  // the cue is painted by the field itself
    update();
}

bool CSkinEdit::IsCueShown() const {
    return !m_strCue.isEmpty() && text().isEmpty() && !hasFocus();
}

bool CSkinEdit::IsNumericCharAllowed(QChar ch, int, int, int selStart, int selEnd) const {
    // Backspace is always allowed; with no maximum length, no other character is. kept is the text
    // with the selection removed, as it would stand before the character goes in.
    if (ch == QChar(0x08)) return true;
    if (m_nMaxLength <= 0) return false;
    const QString t = text();
    selStart = qBound(0, selStart, int(t.size()));
    selEnd = qBound(selStart, selEnd, int(t.size()));
    const QString kept = t.left(selStart) + t.mid(selEnd);
    if (ch == u'-') return selStart == 0 && !kept.contains(u'-');
    if (ch == u'.') {
        // t.size() - selEnd counts the characters after the selection, which would become the
        // decimals: with 2 decimals, a point may go in only before the last two characters or
        // fewer.
        return !kept.contains(u'.') && m_nDecimals > 0 && t.size() - selEnd <= m_nDecimals;
    }
    if (!ch.isDigit() || ch.unicode() >= 128) return false;
    // Nothing goes in front of a leading '-'.
    if (selStart == 0 && kept.startsWith(u'-')) return false;
    const qsizetype point = kept.indexOf(u'.');
    if (point >= 0 && selStart > point) {
        // After the point: no more than the decimals, when nothing is selected.
        return !(selStart == selEnd && kept.size() - point - 1 >= m_nDecimals);
    }
    const QString integral = point >= 0 ? kept.left(point) : kept;
    qsizetype digits = integral.size() - (integral.startsWith(u'-') ? 1 : 0);
    // Integral digits, not counting a sign, must stay below the maximum less the decimals: with
    // maximum 8 and 2 decimals, "12345" takes a sixth digit and "123456" takes none.
    return digits < m_nMaxLength - m_nDecimals;
}

QColor CSkinEdit::BorderColor() const { return m_pFrame->Color(isEnabled()); }

int CSkinEdit::FadeStep() const { return m_pFrame->Step(); }

bool CSkinEdit::IsFading() const { return m_pFrame->IsFading(); }

bool CSkinEdit::IsHovering() const { return m_pFrame->IsHovering(); }

void CSkinEdit::OnFadeTimer() { m_pFrame->Tick(); }

void CSkinEdit::enterEvent(QEnterEvent* event) {
    m_pFrame->Enter();
    QLineEdit::enterEvent(event);
}

void CSkinEdit::leaveEvent(QEvent* event) {
    m_pFrame->Leave();
    QLineEdit::leaveEvent(event);
}

void CSkinEdit::paintEvent(QPaintEvent* event) {
    {
        // This painter ends at the close of its block, before the base class paints, because a
        // widget takes one active painter at a time; the border is later drawn over the text.
        QPainter p(this);
        m_pFrame->PaintBackground(p, rect(), isEnabled() ? m_crBack : m_crDisabledBack);
    }
    QLineEdit::paintEvent(event);
    QPainter p(this);
    if (IsCueShown()) {
        p.setPen(QColor(0xB4, 0xB4, 0xB4));
        // The cue is inset one pixel beyond the text margins, and when top aligned also below the
        // top margin, so it starts inside the area the margins leave for text.
        QRect area = rect().adjusted(textMargins().left() + 1, 0, -textMargins().right() - 1, 0);
        const Qt::Alignment vertical = m_bTopAligned ? Qt::AlignTop : Qt::AlignVCenter;
        if (m_bTopAligned) area.setTop(area.top() + textMargins().top() + 1);
        p.drawText(area, (alignment() & Qt::AlignHorizontal_Mask) | vertical | Qt::TextSingleLine,
                   fontMetrics().elidedText(m_strCue, Qt::ElideRight, area.width()));
    }
    m_pFrame->PaintBorder(p, rect(), isEnabled());
}

void CSkinEdit::focusInEvent(QFocusEvent* event) {
    update();
    QLineEdit::focusInEvent(event);
}

void CSkinEdit::focusOutEvent(QFocusEvent* event) {
    // A context menu takes the focus for a moment; the field is not left then.
    if (event->reason() != Qt::PopupFocusReason && m_bNumeric) NormaliseNumber();
    update();
    QLineEdit::focusOutEvent(event);
}

void CSkinEdit::NormaliseNumber() {
    // Examples: "-" becomes "0", ".5" becomes "0.5", "3." becomes "3.0" and empty text becomes
    // "0". With decimals set, the value is then rewritten by TqbNumber::fixed. setText runs only
    // when the text changed.
    const QString t = text();
    if (t == u"+" || t == u"-" || t == u".") {
        setText(QStringLiteral("0"));
        return;
    }
    QString n = t;
    if (n.startsWith(u'.') && n.size() > 1) n = u'0' + n;
    if (n.endsWith(u'.') || n.isEmpty()) n += u'0';
    if (m_nDecimals > 0) n = TqbNumber::fixed(TqbNumber::leadingDouble(n), m_nDecimals);
    if (n != t) setText(n);
}

void CSkinEdit::OnTextEdited(const QString& text) {
    // The limit applies to what the user adds; shortening an over-long text is left alone.
    if (m_nMaxLength <= 0 || text.size() <= m_nMaxLength || text.size() <= m_nLastLength) return;
    // The caret stays where it was, but no further than the end of the cut text.
    const int caret = qMin(cursorPosition(), m_nMaxLength);
    setText(text.left(m_nMaxLength));
    setCursorPosition(caret);
}

// The selection bounds, the selected text and the clipboard text are stored now, so the commands
// act on what was there when the menu opened.
QMenu* CSkinEdit::CreateContextMenu() {
    const QString t = text();
    if (hasSelectedText()) {
        m_nMenuSelStart = selectionStart();
        m_nMenuSelEnd = m_nMenuSelStart + int(selectedText().size());
    } else {
        m_nMenuSelStart = m_nMenuSelEnd = cursorPosition();
    }
    m_strMenuSelected = m_nMenuSelStart < m_nMenuSelEnd
                            ? t.mid(m_nMenuSelStart, m_nMenuSelEnd - m_nMenuSelStart)
                            : QString();
    m_strMenuClipboard = QApplication::clipboard()->text();

    const bool editable = !isReadOnly() && isEnabled();
    // Cut and paste need an editable, enabled field; copy needs a selection; select all needs any
    // text.
    QMenu* menu = BuildContextMenu(this, editable && !m_strMenuSelected.isEmpty(),
                                   !m_strMenuSelected.isEmpty(),
                                   editable && !m_strMenuClipboard.isEmpty(), !t.isEmpty());
    return menu;
}

QMenu* CSkinEdit::BuildContextMenu(QWidget* parent, bool canCut, bool canCopy, bool canPaste,
                                   bool canSelectAll, const QString& cutCaption) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("SkinEditMenu"));
    menu->setFont(CSkinDraw::SkinFont(12));
    // Each action carries its command number as data, which contextMenuEvent reads back to run the
    // command.
    auto add = [menu](const QString& caption, int command, bool enabled) {
        QAction* action = menu->addAction(caption);
        action->setData(command);
        action->setEnabled(enabled);
    };
    add(cutCaption, CmdCut, canCut);
    menu->addSeparator();
    add(QStringLiteral("复制"), CmdCopy, canCopy);
    menu->addSeparator();
    add(QStringLiteral("粘帖"), CmdPaste, canPaste);
    menu->addSeparator();
    add(QStringLiteral("全部选择"), CmdSelectAll, canSelectAll);
    return menu;
}

void CSkinEdit::OnMenuCommand(int command) {
    const QString t = text();
    // The stored bounds are clamped to the current text: start first, then an end no earlier than
    // start.
    const int start = qMin(m_nMenuSelStart, int(t.size()));
    const int end = qBound(start, m_nMenuSelEnd, int(t.size()));
    switch (command) {
        case CmdCut:
            if (m_strMenuSelected.isEmpty()) return;
            QApplication::clipboard()->setText(m_strMenuSelected);
            setText(t.left(start) + t.mid(end));
            setCursorPosition(start);
            break;
        case CmdCopy:
            if (m_strMenuSelected.isEmpty()) return;
            QApplication::clipboard()->setText(m_strMenuSelected);
            setSelection(start, end - start);
            break;
        case CmdPaste: {
            if (m_strMenuClipboard.isEmpty()) return;
            QString result = t.left(start) + m_strMenuClipboard + t.mid(end);
            // Example: maximum 5, text "abcd" with "bc" selected and "WXYZ" on the clipboard gives
            // "aWXYZd", cut to "aWXYZ", with "WXYZ" selected. In numeric mode, a result that is
            // not numeric is not pasted at all.
            if (m_nMaxLength > 0 && result.size() > m_nMaxLength) result.truncate(m_nMaxLength);
            if (m_bNumeric && !IsNumericText(result)) return;
            setText(result);
            int stop = start + int(m_strMenuClipboard.size());
            if (m_nMaxLength > 0) stop = qMin(stop, m_nMaxLength);
            setSelection(start, stop - start);
            break;
        }
        case CmdSelectAll:
            selectAll();
            break;
        default:
            break;
    }
}

void CSkinEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    const QAction* chosen = menu->exec(event->globalPos());
    if (chosen) OnMenuCommand(chosen->data().toInt());
    // The chosen action's data has already been read, before the menu is deleted here.
    delete menu;
    event->accept();
}

void CSkinEdit::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel delta is passed on; the base class then handles the event.
    emit MouseWheel(event->modifiers(), event->angleDelta().y());
    QLineEdit::wheelEvent(event);
}

void CSkinEdit::changeEvent(QEvent* event) {
    // Background and border depend on isEnabled, so a change of enabled state repaints.
    if (event->type() == QEvent::EnabledChange) update();
    QLineEdit::changeEvent(event);
}
