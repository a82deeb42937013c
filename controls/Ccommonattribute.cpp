/*
 * Holds one string per letter in a list of CTreeNodeItem::LETTER_COUNT entries indexed by
 * letterIndex; a negative index drops writes and reads as empty.
 */
#include "Ccommonattribute.h"

#include "Ctreenodeitem.h"

CCommonAttribute::CCommonAttribute()
    : vals(CTreeNodeItem::LETTER_COUNT, QString())
{
}

void CCommonAttribute::setVal(char letter, const QString &text)
{
    const int index = CTreeNodeItem::letterIndex(letter);
    if (index >= 0)
        vals[index] = text;
}

QString CCommonAttribute::val(char letter) const
{
    const int index = CTreeNodeItem::letterIndex(letter);
    return index >= 0 ? vals.at(index) : QString();
}
