#pragma once

#include "Quilletexport.h"

#include <QString>
#include <QStringList>

// Attributes that hold for every level of a selector: the common values "a"
// to "z" and the maximum-caption-width mode.
class QUILLET_EXPORT CCommonAttribute
{
public:
    CCommonAttribute();

    // Letters "a" to "z", either case; any other character is ignored.
    void setVal(char letter, const QString &text);
    void setMaxCapWidthMode(bool on) { maxCapWidthMode = on; }
    bool getMaxCapWidthMode() const { return maxCapWidthMode; }

    // Read by tests and tools only; the library itself never reads the values.
    QString val(char letter) const;

private:
    QStringList vals;
    bool maxCapWidthMode = false;
};
