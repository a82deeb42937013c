#include "Cardelgroupbutton.h"

#include "Cardelradiogroup.h"

CArdelGroupButton::CArdelGroupButton(CArdelRadioGroup *group, platform::ImageList *imageList)
    : CArdelRadioButton(group)
    , m_group(group)
{
    setVisible(false);
    setEnabled(group->isEnabled());
    // A checked button reports a click, whether the user or the code checked it.
    connect(this, &QAbstractButton::toggled, group, [this](bool checked) {
        if (checked)
            m_group->ButtonClick(this);
    });
    // The group's colour now; later changes of the group's colour stay with the group.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, group->palette().color(QPalette::Window));
    setPalette(colours);
    setImages(imageList, 0, 2, 1);
}

CArdelGroupButton::~CArdelGroupButton()
{
    m_group->removeButtons(this);
}
