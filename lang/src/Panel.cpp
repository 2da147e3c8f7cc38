/*
 * Builds a plain container widget, a QFrame that draws no border.
 */
#include "quillon/lang/Panel.h"

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
}

TPanel::~TPanel() = default;
