#include "tally/TallySession.h"

#include "io/TallyFile.h"
#include "util/AppFolders.h"
#include "util/Platform.h"

namespace {

const QString autosaveName = QStringLiteral("plzsave2.dat");

// Adds the captions of `more` that `names` does not hold yet.
void addOnce(QStringList &names, const QStringList &more)
{
    for (const QString &name : more) {
        if (!names.contains(name))
            names.append(name);
    }
}

} // namespace

TallySession::TallySession(const QString &programFolder, Platform &platform)
    : m_platform(platform), m_coordinates(programFolder, &platform)
{
}

QString TallySession::GetProgramDir(bool create) const
{
    QString folder;
    const bool found = GetSpecialFolder(folder);
    return applicationDataFolder(found ? std::optional(folder) : std::nullopt, programFolder(),
                                 create);
}

bool TallySession::GetSpecialFolder(QString &folder) const
{
    const auto located = m_platform.userDataFolder();
    if (located)
        folder = *located;
    return located.has_value();
}

QString TallySession::autosavePath(bool create) const
{
    return GetProgramDir(create) + autosaveName;
}

void TallySession::ReadInFiles()
{
    m_coordinates.ReadInFiles(m_country);
}

bool TallySession::getlatlon(QString &lat, QString &lon, const QString &plz)
{
    return m_coordinates.getlatlon(lat, lon, plz, m_country);
}

EntryOutcome TallySession::enter(const QString &code, qint32 count)
{
    EntryOutcome outcome;
    const LatLonLookup lookup = [this](QString &lat, QString &lon, const QString &plz) {
        return getlatlon(lat, lon, plz);
    };
    for (qint32 i = 0; i < count; ++i) {
        addOnce(outcome.rowsAtCountLimit, countCode(m_table, code, lookup).rowsAtCountLimit);
        autosave();
        m_table.resort();
    }
    return outcome;
}

void TallySession::takeOneCount(int row)
{
    if (row >= 0 && row < m_table.size())
        m_table.takeOneCount(row);
    updatePercentages();
}

void TallySession::removeRow(int row)
{
    if (row >= 0 && row < m_table.size())
        m_table.removeRowAt(row);
    updatePercentages();
}

void TallySession::clear()
{
    m_table.removeAllRows();
    autosave();
    m_table.resort();
}

void TallySession::updatePercentages()
{
    m_table.updatePercentages();
    autosave();
    m_table.resort();
}

void TallySession::openFile(const QString &path)
{
    openTallyFile(path, m_table);
}

void TallySession::restore()
{
    openFile(autosavePath(false));
}

void TallySession::saveFile(const QString &path)
{
    encodeTallyFile(m_table.rows(), m_saveBuffer);
    writeTallyBytes(path, m_saveBuffer);
}

void TallySession::autosave()
{
    saveFile(autosavePath(true));
}
