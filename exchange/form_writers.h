#pragma once

#include "exchange/form_layout.h"

#include <QByteArray>

namespace veranth::exchange {

// Pixels for twips at 96 to the logical inch, each value on its own.
int FormPixels(int twips);

// frmNAME.ui: the Qt Designer form, bound to Veranth's data control.
QByteArray WriteFormUi(const FormLayout& form);
// frmNAME.h and frmNAME.cpp: the form's class and its event functions.
QByteArray WriteFormHeader(const FormLayout& form);
QByteArray WriteFormSource(const FormLayout& form);

}  // namespace veranth::exchange
