#pragma once

#include "Quilletexport.h"

#include <QObject>

// Holder of the date display mode: Japanese era name and era year, or the Western year.
class QUILLET_EXPORT TFormatGridInfo
{
    Q_GADGET
public:
    enum TEraMode { emEra, emAD };
    Q_ENUM(TEraMode)
};

using TEraMode = TFormatGridInfo::TEraMode;
