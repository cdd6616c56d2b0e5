#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>

// A plain flat single-line edit: a one-colour double frame, a white field, 12-pixel text, and
// a grey cue text while it is empty.
class CFlatEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CFlatEdit(QWidget* parent = nullptr);
    ~CFlatEdit() override;

    // Black is refused (returns 0, the colour stays); any other colour is used (returns 1).
    int SetBorderColor(const QColor& colour);
    QColor GetBorderColor() const { return m_crBorder; }
    // Frame-only: the border strip is painted white instead of framed.
    void SetFrameOnly(int flag);
    void SetCueText(const QString& cue);
    QString GetCueText() const { return placeholderText(); }
    // Whether the cue shows now (the field is empty and has a cue).
    bool IsCueShown() const { return text().isEmpty() && !placeholderText().isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nFrameOnly = 0;
    QColor m_crBorder{0xB2, 0xB2, 0xB2};
};
