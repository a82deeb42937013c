#pragma once

#include "Quilletexport.h"

#include <QPointer>

class QLabel;
class QWidget;

namespace Quillet {

class TRadioBox;

// One level of the cascading selector: its caption and its box of choices.
// The selector gives both their parent, position, events and text.
class QUILLET_EXPORT CRadioBoxUnit
{
public:
    explicit CRadioBoxUnit(QWidget *owner);
    ~CRadioBoxUnit();

    // Guarded: the owner may have freed them already when it goes first.
    QPointer<QLabel> captionLabel;
    QPointer<TRadioBox> radioBox;

private:
    Q_DISABLE_COPY_MOVE(CRadioBoxUnit)
};

} // namespace Quillet
