#include "app/SheetReadProgress.h"

#include <QCoreApplication>

#include "util/GermanNumbers.h"

namespace {

constexpr qint64 showAfterMs = 500;
constexpr qint64 eventsEveryMs = 50;
constexpr int progressRange = 1000;

QString megabytes(qint64 bytes)
{
    return germanNumber(static_cast<double>(bytes) / (1024 * 1024), 1);
}

} // namespace

SheetReadProgress::SheetReadProgress(QWidget *parent)
    : m_dialog(QStringLiteral("Die Arbeitsmappe wird gelesen."), QStringLiteral("Abbrechen"), 0,
               progressRange, parent)
{
    m_dialog.setObjectName(QStringLiteral("SheetReadProgress"));
    m_dialog.setWindowTitle(QStringLiteral("Brivola"));
    m_dialog.setWindowModality(Qt::ApplicationModal);
    // Shown by update() alone, never by the dialog's own timer while nothing is read: that
    // timer runs from construction, and only reset() stops it.
    m_dialog.setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
    m_dialog.reset();
    m_dialog.hide();
}

SheetProgress SheetReadProgress::hook()
{
    return [this](qint64 done, qint64 total) { return update(done, total); };
}

void SheetReadProgress::start()
{
    m_dialog.reset(); // forgets an earlier "Abbrechen"
    m_reading.start();
    m_sinceEvents.start();
}

void SheetReadProgress::finish()
{
    m_reading.invalidate();
    m_dialog.hide();
}

bool SheetReadProgress::update(qint64 done, qint64 total)
{
    if (!m_reading.isValid())
        start(); // a read nobody announced still shows its progress
    if (m_sinceEvents.elapsed() < eventsEveryMs)
        return !m_dialog.wasCanceled();
    m_sinceEvents.restart();
    if (!m_dialog.isVisible() && m_reading.elapsed() >= showAfterMs)
        m_dialog.show();
    if (m_dialog.isVisible()) {
        m_dialog.setLabelText(QStringLiteral("Die Arbeitsmappe wird gelesen.\n%1 von %2 MB")
                                  .arg(megabytes(done), megabytes(total)));
        m_dialog.setValue(total > 0 ? static_cast<int>(done * progressRange / total) : 0);
    }
    // Until the modal dialog shows, the window repaints but takes no clicks or keys: a second
    // import must not start inside this one.
    QCoreApplication::processEvents(m_dialog.isVisible() ? QEventLoop::AllEvents
                                                         : QEventLoop::ExcludeUserInputEvents);
    return !m_dialog.wasCanceled();
}
