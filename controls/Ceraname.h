#pragma once

#include "Quilletexport.h"

#include <QDate>
#include <QString>

// The Japanese era name and era year of one date, from ICU's Japanese
// calendar. The library keeps no era table of its own.
class QUILLET_EXPORT CEraName
{
public:
    explicit CEraName(const QDate &date);

    // Fills the era name and the era year; a formatting failure leaves an
    // empty name or year 0, each on its own.
    void resolveEra();

    QString getEraName() const { return eraName; }
    int getEraYear() const { return eraYear; }

    QDate dateTime;
    QString eraName;
    int eraYear = 0;
};
