#pragma once

#include "Quilletexport.h"

#include <QString>

// Attributes of one selection level, from a level line of the structure text.
class QUILLET_EXPORT CLevelAttrItem
{
public:
    CLevelAttrItem() = default;

    // A TDirectionType number for the level's radio box.
    void setDirectionType(int type) { directionType = type; }
    int getDirectionType() const { return directionType; }
    void setCaption(const QString &text) { caption = text; }
    QString getCaption() const { return caption; }
    // A TObjectStyle number; levels start with the caption above the box.
    void setObjectStyle(int style) { objectStyle = style; }
    int getObjectStyle() const { return objectStyle; }
    // Kept for texts that carry it; nothing reads it.
    void setBatValue(int value) { batValue = value; }

private:
    int directionType = 0;
    QString caption;
    int objectStyle = 1;
    int batValue = 0;
};
