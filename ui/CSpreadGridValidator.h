#pragma once

#include <QValidator>

#include "CSpreadGridCellType.h"

// Keeps what the user types into a grid cell within the cell type's rules: the character set
// and case of an edit cell, or a number within the decimals and range of a currency cell.
// Full-width digits and points from a Chinese input method count as their ASCII forms.
class CSpreadGridValidator : public QValidator {
    Q_OBJECT
public:
    CSpreadGridValidator(const CSpreadGridCellType& type, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

private:
    State ValidateNumber(QString& input) const;
    State ValidateText(QString& input) const;

    CSpreadGridCellType m_type;
};
