#pragma once

#include "MessageBox.h"

namespace platform {

// A real QMessageBox: caption, icon, buttons, default button and topmost from the flags.
class QtMessageBox : public MessageBoxService
{
public:
    int show(QWidget *owner, const QString &text, const QString &caption, unsigned flags) override;
};

} // namespace platform
