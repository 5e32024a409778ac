#pragma once

#include <QElapsedTimer>
#include <QProgressDialog>

#include "io/SheetReader.h"

class QWidget;

// The progress of reading a workbook: a dialog with "Abbrechen" that appears once a read has
// taken half a second, and keeps the window answering (at most a twentieth of a second between
// two looks at its events) while the core inflates and reads.
class SheetReadProgress
{
public:
    explicit SheetReadProgress(QWidget *parent);

    // The hook the reader calls as it goes; false once "Abbrechen" was pressed.
    SheetProgress hook();

    // One read, from its start to its end: time spent with the user between two reads (choosing
    // in the sheet dialog) does not count, and the dialog goes when the read is over.
    class Reading
    {
    public:
        explicit Reading(SheetReadProgress &progress) : m_progress(progress) { m_progress.start(); }
        ~Reading() { m_progress.finish(); }
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

    private:
        SheetReadProgress &m_progress;
    };

private:
    void start();
    void finish();
    bool update(qint64 done, qint64 total);

    QProgressDialog m_dialog;
    QElapsedTimer m_reading;
    QElapsedTimer m_sinceEvents;
};
