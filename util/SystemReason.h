#pragma once

#include <QString>

// The system's reason for a failed file operation (an errno value) as a German phrase to follow
// a colon, such as "auf dem Datenträger ist kein Platz mehr". An error without a phrase of its
// own is named with its number and the system's text.
QString systemReason(int error);
