/*
 * Reads and writes the Standort, a postal code plus one of three countries, in the INI settings
 * file for the given executable path; the country is kept as a two-letter code and maps to its
 * index in countryCodes.
 */
#include "app/StandortSetting.h"

#include <array>

#include <QSettings>

#include "app/FormStorage.h"
#include "util/Errors.h"

namespace {

// The index here is StandortCode's country number (DE 0, AT 1, CH 2); storing any other number
// throws std::out_of_range from at().
const std::array<QString, 3> countryCodes{QStringLiteral("DE"), QStringLiteral("AT"),
                                          QStringLiteral("CH")};
const QString codeKey = QStringLiteral("Auswertung/Standort");
const QString countryKey = QStringLiteral("Auswertung/StandortLand");

} // namespace

std::optional<StandortCode> readStandortSetting(const QString &executablePath)
{
    const QSettings settings(FormStorage::settingsFile(executablePath), QSettings::IniFormat);
    const QString code = settings.value(codeKey).toString().trimmed();
    const QString country = settings.value(countryKey).toString().trimmed().toUpper();
    // An empty code or an unknown country gives nothing. A lower-case "at" still reads as country
    // 1.
    for (std::size_t i = 0; i < countryCodes.size(); ++i)
        if (!code.isEmpty() && country == countryCodes[i])
            return StandortCode{code, static_cast<int>(i)};
    return std::nullopt;
}

void storeStandortSetting(const QString &executablePath, const StandortCode &standort)
{
    QSettings settings(FormStorage::settingsFile(executablePath), QSettings::IniFormat);
    settings.setValue(codeKey, standort.code);
    settings.setValue(countryKey, countryCodes.at(static_cast<std::size_t>(standort.country)));
    // The sync writes the file now, so status() reports a failed write here and the error can be
    // thrown.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw FileError(QStringLiteral("Die Einstellungen in %1 konnten nicht gespeichert werden")
                            .arg(settings.fileName()));
}
