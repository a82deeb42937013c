#pragma once

#include "Quilletexport.h"
#include "Cardelradiobutton.h"

class CArdelRadioGroup;

// One button of a CArdelRadioGroup, made by the group, which is its owner and
// parent. Its clicks go to the group.
class QUILLET_EXPORT CArdelGroupButton : public CArdelRadioButton
{
    Q_OBJECT

public:
    CArdelGroupButton(CArdelRadioGroup *group, platform::ImageList *imageList);
    // Leaves the group's list of buttons.
    ~CArdelGroupButton() override;

private:
    CArdelRadioGroup *m_group;
};
