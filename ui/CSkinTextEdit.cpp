/*
 * A multi-line plain-text editor whose border and hover state come from a CSkinEditFrame child,
 * with a length cap applied only to what the user adds. Keys, input-method text and pastes or
 * drops each note the length first and then call EnforceLimit; SetValueText is not checked.
 * CreateContextMenu snapshots the selection and clipboard, and OnMenuCommand acts on that
 * snapshot, so it must come after it.
 */
#include "CSkinTextEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QWheelEvent>

#include "CSkinEdit.h"
#include "CSkinEditFrame.h"

CSkinTextEdit::CSkinTextEdit(QWidget* parent)
    : QPlainTextEdit(parent), m_pFrame(new CSkinEditFrame(this)) {
    // No scroll-area frame; the one-pixel margins keep the text off the border that event()
    // paints.
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(1, 1, 1, 1);
    ApplyPalette();
}

CSkinTextEdit::~CSkinTextEdit() = default;

void CSkinTextEdit::ApplyPalette() {
    QPalette pal = palette();
    pal.setColor(QPalette::Base, m_crBack);
    pal.setColor(QPalette::Window, m_crBack);
    pal.setColor(QPalette::Text, m_crText);
    // Disabled text keeps the normal colour, and the viewport gets the palette too because it
    // paints the text area.
    pal.setColor(QPalette::Disabled, QPalette::Text, m_crText);
    pal.setColor(QPalette::PlaceholderText, QColor(0xB4, 0xB4, 0xB4));
    setPalette(pal);
    viewport()->setPalette(pal);
    update();
}

void CSkinTextEdit::SetValueText(const QString& text) { setPlainText(text); }

// Negatives become 0, which EnforceLimit treats as no limit; longer text already present is not
// cut.
void CSkinTextEdit::SetMaxLength(int chars) { m_nMaxLength = qMax(0, chars); }

void CSkinTextEdit::SetColors(const QColor& text, const QColor& background) {
    m_crText = text;
    // An invalid background, the default argument, keeps the current one.
    if (background.isValid()) m_crBack = background;
    ApplyPalette();
}

void CSkinTextEdit::SetBorderColors(const QColor& normal, const QColor& hover, int rounded) {
    m_pFrame->SetColors(normal, hover, rounded != 0);
}

void CSkinTextEdit::SetCueText(const QString& cue) {
    // An empty cue leaves any earlier placeholder in place.
    if (!cue.isEmpty()) setPlaceholderText(cue);
}

QColor CSkinTextEdit::BorderColor() const { return m_pFrame->Color(isEnabled()); }

bool CSkinTextEdit::IsHovering() const { return m_pFrame->IsHovering(); }

bool CSkinTextEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            m_pFrame->Enter();
            break;
        case QEvent::Leave:
            m_pFrame->Leave();
            break;
        default:
            break;
    }
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Paint) {
        // The scroll area paints its own frame here; the border goes over it.
        QPainter p(this);
        m_pFrame->PaintBorder(p, rect(), isEnabled());
    }
    return handled;
}

void CSkinTextEdit::EnforceLimit(int lengthBefore) {
    const QString t = toPlainText();
    // With a limit of 10, 8 characters plus a 5-character paste make 13, which are cut to 10 with
    // the caret moved from 13 to 10; 12 characters set by SetValueText that the user shortens to
    // 11 stay as they are.
    if (m_nMaxLength <= 0 || t.size() <= m_nMaxLength || t.size() <= lengthBefore) return;
    const int caret = qMin(textCursor().position(), m_nMaxLength);
    setPlainText(t.left(m_nMaxLength));
    QTextCursor c = textCursor();
    c.setPosition(caret);
    setTextCursor(c);
}

void CSkinTextEdit::keyPressEvent(QKeyEvent* event) {
    const int before = int(toPlainText().size());
    QPlainTextEdit::keyPressEvent(event);
    EnforceLimit(before);
}

void CSkinTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    const int before = int(toPlainText().size());
    QPlainTextEdit::inputMethodEvent(event);
    EnforceLimit(before);
}

void CSkinTextEdit::insertFromMimeData(const QMimeData* source) {
    const int before = int(toPlainText().size());
    QPlainTextEdit::insertFromMimeData(source);
    EnforceLimit(before);
}

QMenu* CSkinTextEdit::CreateContextMenu() {
    const QTextCursor c = textCursor();
    m_nMenuSelStart = c.selectionStart();
    m_nMenuSelEnd = c.selectionEnd();
    // selectedText ends lines with the paragraph separator; turning it into '\n' makes it match
    // the offsets of toPlainText.
    m_strMenuSelected = c.selectedText().replace(QChar::ParagraphSeparator, u'\n');
    m_strMenuClipboard = QApplication::clipboard()->text();
    const bool editable = !isReadOnly() && isEnabled();
    return CSkinEdit::BuildContextMenu(
        this, editable && !m_strMenuSelected.isEmpty(), !m_strMenuSelected.isEmpty(),
        editable && !m_strMenuClipboard.isEmpty(), !toPlainText().isEmpty());
}

void CSkinTextEdit::OnMenuCommand(int command) {
    const QString t = toPlainText();
    // The snapshot offsets are clamped to the current text, and end is kept at or after start.
    const int start = qMin(m_nMenuSelStart, int(t.size()));
    const int end = qBound(start, m_nMenuSelEnd, int(t.size()));
    QTextCursor c = textCursor();
    switch (command) {
        case CSkinEdit::CmdCut:
            if (m_strMenuSelected.isEmpty()) return;
            QApplication::clipboard()->setText(m_strMenuSelected);
            // Cut rebuilds the text without the selection and leaves the caret where the selection
            // began.
            setPlainText(t.left(start) + t.mid(end));
            c = textCursor();
            c.setPosition(start);
            break;
        case CSkinEdit::CmdCopy:
            if (m_strMenuSelected.isEmpty()) return;
            QApplication::clipboard()->setText(m_strMenuSelected);
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
            break;
        case CSkinEdit::CmdPaste: {
            if (m_strMenuClipboard.isEmpty()) return;
            QString result = t.left(start) + m_strMenuClipboard + t.mid(end);
            // With limit 10, text 'abcdefgh', selection 2..4 and 'VWXYZ', the result has 11
            // characters and is cut to 'abVWXYZefg', with 2..7 then selected.
            if (m_nMaxLength > 0 && result.size() > m_nMaxLength) result.truncate(m_nMaxLength);
            setPlainText(result);
            int stop = start + int(m_strMenuClipboard.size());
            if (m_nMaxLength > 0) stop = qMin(stop, m_nMaxLength);
            c = textCursor();
            c.setPosition(start);
            c.setPosition(stop, QTextCursor::KeepAnchor);
            break;
        }
        case CSkinEdit::CmdSelectAll:
            c.select(QTextCursor::Document);
            break;
        default:
            return;
    }
    setTextCursor(c);
}

void CSkinTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu();
    // A null action means the menu was dismissed; the command number is read from the action's
    // data.
    const QAction* chosen = menu->exec(event->globalPos());
    if (chosen) OnMenuCommand(chosen->data().toInt());
    delete menu;
    event->accept();
}

void CSkinTextEdit::wheelEvent(QWheelEvent* event) {
    // Emitted before the base class scrolls, with the vertical angle delta.
    emit MouseWheel(event->modifiers(), event->angleDelta().y());
    QPlainTextEdit::wheelEvent(event);
}
