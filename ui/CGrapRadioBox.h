#pragma once

#include "CGrapChexBox.h"

// The image radio box: an image check box in its radio form. Grouping is the owner's work.
class CGrapRadioBox : public CGrapChexBox {
    Q_OBJECT
public:
    explicit CGrapRadioBox(QWidget* parent = nullptr);
    ~CGrapRadioBox() override;
};
