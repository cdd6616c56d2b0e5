/*
 * Builds the radio form by passing 1 as CGrapChexBox's radio flag.
 */
#include "CGrapRadioBox.h"

CGrapRadioBox::CGrapRadioBox(QWidget* parent) : CGrapChexBox(1, parent) {}

CGrapRadioBox::~CGrapRadioBox() = default;
