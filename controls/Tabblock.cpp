#include "Tabblock.h"

namespace Quillet {

TabBlock::TabBlock(QWidget *control)
    : m_control(control)
{
    // A widget that takes the focus must be shown; one pixel in the corner,
    // drawing nothing and letting clicks through.
    m_head = new QWidget(control);
    m_head->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_head->setGeometry(0, 0, 1, 1);
    m_head->setFocusPolicy(Qt::ClickFocus);
    m_tail = new QWidget(control);
    m_tail->hide();
    m_tail->setFocusPolicy(Qt::ClickFocus);

    // Designer numbers, and setTabOrder moves, only a control Tab can reach.
    control->setFocusPolicy(Qt::TabFocus);
    control->setFocusProxy(m_head);
}

void TabBlock::setHeadIsStop(bool on)
{
    if (m_head)
        m_head->setFocusPolicy(on ? Qt::TabFocus : Qt::ClickFocus);
}

void TabBlock::setStop(QWidget *stop)
{
    if (!m_control)
        return;
    QWidget *proxy = m_control->focusPolicy() == Qt::NoFocus ? nullptr : stop ? stop : m_head.data();
    if (m_control->focusProxy() != proxy)
        m_control->setFocusProxy(proxy);
}

QWidget *TabBlock::stop() const
{
    return m_control ? m_control->focusProxy() : nullptr;
}

void TabBlock::keep(const QList<QWidget *> &controls)
{
    QWidget *previous = m_head;
    if (!previous)
        return;
    for (QWidget *control : controls) {
        // setTabOrder takes no widget without a focus policy.
        if (!control || control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous->nextInFocusChain() != control)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace Quillet
