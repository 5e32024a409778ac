#include "tally/TallySession.h"

#include <cerrno>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "io/CsvExport.h"
#include "io/TallyFile.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Platform.h"

namespace {

const QString autosaveName = QStringLiteral("plzsave2.dat");
const QString mapScriptName = QStringLiteral("markerwithlabel.js");
const QString notCounted = QStringLiteral("Die Eingabe wurde nicht gezählt");
const QString notChanged = QStringLiteral("Die Änderung wurde nicht übernommen");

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
        EntryOutcome one;
        change([&] { one = countCode(m_table, code, lookup); }, notCounted);
        addOnce(outcome.rowsAtCountLimit, one.rowsAtCountLimit);
    }
    return outcome;
}

void TallySession::takeOneCount(int row)
{
    change(
        [&] {
            if (row >= 0 && row < m_table.size())
                m_table.takeOneCount(row);
            m_table.updatePercentages();
        },
        notChanged);
}

void TallySession::removeRow(int row)
{
    change(
        [&] {
            if (row >= 0 && row < m_table.size())
                m_table.removeRowAt(row);
            m_table.updatePercentages();
        },
        notChanged);
}

void TallySession::clear()
{
    change([&] { m_table.removeAllRows(); }, notChanged);
}

void TallySession::updatePercentages()
{
    change([&] { m_table.updatePercentages(); }, notChanged);
}

void TallySession::change(const std::function<void()> &apply, const QString &undone)
{
    // Kept until the save went through: the texts are shared, so the copy costs little.
    std::vector<TallyRow> before = m_table.rows();
    apply();
    try {
        autosave();
    } catch (const FileError &error) {
        m_table.replaceRows(std::move(before));
        throw FileError(error.text() + QStringLiteral(". ") + undone);
    }
    m_table.resort();
}

void TallySession::openFile(const QString &path)
{
    openTallyFile(path, m_table);
}

void TallySession::restore()
{
    const QString path = autosavePath(false);
    try {
        openFile(path);
    } catch (const FileError &error) {
        // The next change would write the rows read so far over the rest: keep the file first.
        throw DamagedFileError(error.text(), keepCopy(path));
    }
}

void TallySession::saveFile(const QString &path)
{
    encodeTallyFile(m_table.rows(), m_saveBuffer);
    writeTallyBytes(path, m_saveBuffer);
}

bool TallySession::exportCsv(const QString &path, const CsvSettings &settings) const
{
    return ExportToFile(path, csvExport(m_table.rows(), settings));
}

std::optional<QString> TallySession::writeMapPage(const MapSettings &settings)
{
    const QString folder = GetProgramDir(true);
    kopie(programFolder() + mapScriptName, folder + mapScriptName);
    const QString path = folder + QStringLiteral("temp1.htm");
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return std::nullopt;
    mapPage(m_table.rows(), settings, m_pageBuffer);
    const auto size = static_cast<qint64>(m_pageBuffer.size());
    errno = 0;
    const bool written = page.write(m_pageBuffer.data(), size) == size;
    const int writeError = errno;
    page.close();
    if (!written || page.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("I/O error %1").arg(writeError != 0 ? writeError : EIO));
    return path;
}

QString TallySession::keepCopy(const QString &path)
{
    const QString stem = path + QStringLiteral(".beschädigt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    // An earlier kept copy is never overwritten: the next free name is taken.
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (QFileInfo::exists(name))
            continue;
        return QFile::copy(path, name) ? name : QString();
    }
    return QString();
}

void TallySession::autosave()
{
    saveFile(autosavePath(true));
}
