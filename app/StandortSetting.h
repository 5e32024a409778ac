#pragma once

#include <optional>

#include <QString>

#include "session/Evaluation.h"

// The Standort as the settings keep it: "Auswertung/Standort" (the postal code) and
// "Auswertung/StandortLand" ("DE", "AT" or "CH").

// Nothing when no Standort was set or its country is none of the three.
std::optional<StandortCode> readStandortSetting(const QString &executablePath);
// Throws FileError when the settings file cannot be written.
void storeStandortSetting(const QString &executablePath, const StandortCode &standort);
