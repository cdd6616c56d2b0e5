#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QString>

class QMenu;
class CSkinEditFrame;

// The multi-line form of the skinned edit, for fields whose template makes them multi-line
// (descriptions, tips, remarks that accept Enter): the same fading border, colours, length
// limit for what the user adds, context menu and wheel forwarding as CSkinEdit.
class CSkinTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CSkinTextEdit(QWidget* parent = nullptr);
    ~CSkinTextEdit() override;

    void SetValueText(const QString& text);
    QString text() const { return toPlainText(); }
    void SetMaxLength(int chars);
    int GetMaxLength() const { return m_nMaxLength; }
    void SetColors(const QColor& text, const QColor& background = QColor());
    void SetBorderColors(const QColor& normal, const QColor& hover, int rounded);
    void SetCueText(const QString& cue);

    QColor BorderColor() const;
    bool IsHovering() const;

    QMenu* CreateContextMenu();
    void OnMenuCommand(int command);

signals:
    void MouseWheel(Qt::KeyboardModifiers modifiers, int delta);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ApplyPalette();
    // Cuts what the user has just added beyond the limit; text that only shrank is kept.
    void EnforceLimit(int lengthBefore);

    CSkinEditFrame* m_pFrame;
    QColor m_crText{0, 0, 0};
    QColor m_crBack{0xFF, 0xFF, 0xFF};
    QString m_strMenuSelected;
    QString m_strMenuClipboard;
    int m_nMenuSelStart = 0;
    int m_nMenuSelEnd = 0;
    int m_nMaxLength = 0;
};
