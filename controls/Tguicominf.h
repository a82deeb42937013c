#pragma once

#include "Quilletexport.h"

#include <QObject>

// The library's shared enumerations. Members keep their declared order; the
// first member is the initial value of the components' properties.
class QUILLET_EXPORT TGUIComInf
{
    Q_GADGET
public:
    // Caption, box and unit label in one row, or the caption above the box.
    enum TObjectStyle { osDefault, osTop };
    Q_ENUM(TObjectStyle)

    // Inner and outer bevel of a panel.
    enum TPanelStyle { psNormal, psRaised, psLowered, psRaisedRaised, psRaisedLowered, psLoweredRaised };
    Q_ENUM(TPanelStyle)

    // Text alignment of an edit.
    enum TTextAlignStyle { taLeftPos, taRightPos };
    Q_ENUM(TTextAlignStyle)

    // Free text, integer or decimal input.
    enum TInputDataStyle { idNormal, idInteger, idFloat };
    Q_ENUM(TInputDataStyle)

    // Choices in a column or in a row.
    enum TDirectionType { dtVertical, dtHorizontal };
    Q_ENUM(TDirectionType)
};

using TObjectStyle = TGUIComInf::TObjectStyle;
using TPanelStyle = TGUIComInf::TPanelStyle;
using TTextAlignStyle = TGUIComInf::TTextAlignStyle;
using TInputDataStyle = TGUIComInf::TInputDataStyle;
using TDirectionType = TGUIComInf::TDirectionType;
