#include "Cradioboxunit.h"

#include "Radiobox.h"

#include <QLabel>

namespace Quillet {

CRadioBoxUnit::CRadioBoxUnit(QWidget *owner)
{
    // Qt's owner is the parent: both start hidden on the owner until the
    // selector places them.
    captionLabel = new QLabel(owner);
    captionLabel->hide();
    radioBox = new TRadioBox(owner);
    radioBox->hide();
}

CRadioBoxUnit::~CRadioBoxUnit()
{
    delete captionLabel.data();
    delete radioBox.data();
}

} // namespace Quillet
