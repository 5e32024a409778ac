/*
 * Pins C numeric formatting and ignores the file-size-limit signal, process-wide.
 */
#include "util/ProcessSetup.h"

#include <clocale>
#include <csignal>

void prepareFileWriting()
{
    std::setlocale(LC_NUMERIC, "C");
    std::signal(SIGXFSZ, SIG_IGN);
}
