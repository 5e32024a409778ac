#pragma once

#include <QLabel>

// The line under the main window's panels that says what the last change did. A text wider than
// the line is cut short with "…" instead of widening the window; its whole text is then the
// first part of the tooltip.
class StatusLine : public QLabel
{
public:
    explicit StatusLine(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text as the line shows it at its width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
