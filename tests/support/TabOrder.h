#pragma once

#include <QStringList>
#include <QWidget>

// The object names of the first `count` widgets that Tab visits from `start` on (start first),
// skipping widgets that take no Tab focus and, with visibleOnly, hidden ones. The focus chain
// is a circle: the walk is bounded by its length, and ends early when no widget qualifies.
inline QStringList tabStops(QWidget *start, int count, bool visibleOnly)
{
    const auto takesTab = [&](const QWidget *widget) {
        return (widget->focusPolicy() & Qt::TabFocus) && (!visibleOnly || widget->isVisible());
    };
    int chainLength = 1;
    for (QWidget *w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        ++chainLength;
    QStringList names;
    QWidget *widget = start;
    for (int step = 0; names.size() < count && step <= count * chainLength; ++step) {
        if (takesTab(widget))
            names << widget->objectName();
        widget = widget->nextInFocusChain();
    }
    return names;
}
