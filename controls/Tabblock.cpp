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
    if (!m_head || !m_control)
        return;
    QList<QWidget *> wanted;
    wanted.reserve(controls.size());
    // setTabOrder takes no widget without a focus policy.
    for (QWidget *control : controls)
        if (control && control->focusPolicy() != Qt::NoFocus)
            wanted.append(control);

    // Those already in place behind the head stay; the control's own widgets
    // that take no focus may lie between them.
    QWidget *placed = m_head;
    qsizetype next = 0;
    for (QWidget *w = m_head->nextInFocusChain(); next < wanted.size() && w != m_head; w = w->nextInFocusChain()) {
        if (w == wanted.at(next))
            placed = wanted.at(next++);
        else if (w->focusPolicy() != Qt::NoFocus || !m_control->isAncestorOf(w))
            break;
    }
    // The rest go right behind the last one in place, the last first. Each
    // then still has the control made before it in front of it, so Qt finds
    // it out of place at once; put in front to back, each would have the
    // widgets left behind by those moved before it to pass over, which for a
    // level of thousands of choices takes minutes.
    for (qsizetype i = wanted.size() - 1; i >= next; --i)
        QWidget::setTabOrder(placed, wanted.at(i));
}

void endTabBlock(QWidget *control)
{
    auto *end = new QWidget(control);
    end->hide();
    end->setFocusPolicy(Qt::ClickFocus);
}

} // namespace Quillet
