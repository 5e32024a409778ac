#pragma once

#include <optional>

#include <QString>

// The Standort as the settings keep it: "Auswertung/Standort" (the postal code) and
// "Auswertung/StandortLand" ("DE", "AT" or "CH").
struct StandortSetting
{
    QString code;
    int country = 0; // country list index
};

// Nothing when no Standort was set or its country is none of the three.
std::optional<StandortSetting> readStandortSetting(const QString &executablePath);
// Throws FileError when the settings file cannot be written.
void storeStandortSetting(const QString &executablePath, const StandortSetting &standort);
