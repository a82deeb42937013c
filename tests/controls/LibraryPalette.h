#pragma once

#include <QList>
#include <QString>

namespace librarypalette {

// One class the library's registration puts on the component palette.
struct Entry {
    QString page;
    QString className;
    QString includeFile;
    // Qt Designer offers Qt's own classes in its own groups already.
    bool inDesigner = true;
};

// Every component unit's registration, in the order the library registers them.
inline QList<Entry> expected()
{
    return {
        {u"Quillet"_qs, u"Quillet::TRadioSelect"_qs, u"controls/Radioselect.h"_qs},
        {u"Quillet"_qs, u"Quillet::TRadioBox"_qs, u"controls/Radiobox.h"_qs},
        {u"Quillet"_qs, u"Quillet::TMultipulEdit"_qs, u"controls/Multipuledit.h"_qs},
        {u"Quillet"_qs, u"Quillet::TDateEditEx"_qs, u"controls/Dateeditex.h"_qs},
        {u"Quillet"_qs, u"Quillet::TEditEx"_qs, u"controls/Editex.h"_qs},
        {u"Quillet"_qs, u"Quillet::TListBoxEx"_qs, u"controls/Listboxex.h"_qs},
        // The unit of the labelled combo panel registers the platform's own
        // extended combo box, and offers the panel beside it.
        {u"Quillet"_qs, u"QComboBox"_qs, u"QComboBox"_qs, false},
        {u"Quillet"_qs, u"Quillet::TComboBoxEx"_qs, u"controls/Comboboxex.h"_qs},
        {u"ardel"_qs, u"TComboBoxFilter"_qs, u"controls/Tcomboboxfilter.h"_qs},
        {u"Ardel"_qs, u"TComboBoxHistory"_qs, u"controls/Tcomboboxhistory.h"_qs},
        {u"Ardel"_qs, u"CArdelRadioGroup"_qs, u"controls/Cardelradiogroup.h"_qs},
        {u"Samples"_qs, u"TDateEdit"_qs, u"controls/Dateedit.h"_qs},
    };
}

// The palette pages in the order their first class is registered.
inline QStringList expectedPages()
{
    QStringList pages;
    for (const Entry &entry : expected())
        if (!pages.contains(entry.page))
            pages.append(entry.page);
    return pages;
}

} // namespace librarypalette
