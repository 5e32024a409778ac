/*
 * Runs the tally's changes and keeps every one of them on disk. change() takes a copy of the rows,
 * applies the change and autosaves; if the save fails it puts the copy back and adds a note saying
 * what was not taken over, and it re-sorts only after a save has gone through. Imports go through
 * a BulkEntry between beginImport and endImport. While an import runs, the autosave is written at
 * most once per save interval, and after a failed save the table goes back to the rows of the last
 * save that worked. The session also writes and reads tally files, CSV, map pages and copies of a
 * damaged autosave.
 */
#include "tally/TallySession.h"

#include <cerrno>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "io/CsvExport.h"
#include "io/TallyFile.h"
#include "tally/BulkEntry.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Platform.h"

namespace {

const QString autosaveName = QStringLiteral("plzsave2.dat");
const QString mapScriptName = QStringLiteral("markerwithlabel.js");
const QString notCounted = QStringLiteral("Die Eingabe wurde nicht gezählt");
const QString notChanged = QStringLiteral("Die Änderung wurde nicht übernommen");
const QString notImported =
    QStringLiteral("Die Einträge seit der letzten Sicherung wurden nicht übernommen");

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
    // Returns true, with folder set, only when the platform names a user data folder; otherwise
    // folder is left as it was.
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

TallySession::~TallySession() = default;

LatLonLookup TallySession::lookup()
{
    return
        [this](QString &lat, QString &lon, const QString &plz) { return getlatlon(lat, lon, plz); };
}

EntryOutcome TallySession::enter(const QString &code, qint32 count)
{
    // A zero or negative count changes nothing and returns an empty outcome.
    if (count <= 0)
        return {};
    if (m_import) {
        EntryOutcome outcome = m_import->entries->enter(code, count);
        m_import->unsaved = true;
        // Saves when at least the interval has passed since the last save, rather than after every
        // entry.
        if (m_import->sinceSave.elapsed() >= m_import->saveInterval.count())
            saveImportNow();
        return outcome;
    }
    if (count == 1) {
        EntryOutcome outcome;
        change([&] { outcome = countCode(m_table, code, lookup()); }, notCounted);
        return outcome;
    }
    // Many entries of one code take as long as one, not as long as a billion.
    beginImport(std::chrono::milliseconds::max());
    m_import->undone = notCounted;
    try {
        // m_import is now set, so this call takes the import branch above and does not come back
        // here.
        const EntryOutcome outcome = enter(code, count);
        endImport();
        return outcome;
    } catch (...) {
        if (m_import) {
            // unsaved is cleared so that endImport does not write the rows that were just rolled
            // back.
            m_import->unsaved = false;
            m_table.replaceRows(std::move(m_import->saved));
            endImport();
        }
        throw;
    }
}

void TallySession::beginImport(std::chrono::milliseconds saveInterval)
{
    beginImport(lookup(), saveInterval);
}

void TallySession::beginImport(LatLonLookup codeLookup, std::chrono::milliseconds saveInterval)
{
    // A second begin while an import runs is ignored; the first one's lookup and interval stay in
    // force.
    if (m_import)
        return;
    m_table.beginBatch();
    m_import = std::make_unique<Import>();
    m_import->lookup = std::move(codeLookup);
    m_import->entries = std::make_unique<BulkEntry>(m_table, m_import->lookup);
    // The rows as they stood at the start, which a failed save rolls back to.
    m_import->saved = m_table.rows();
    m_import->saveInterval = saveInterval;
    m_import->undone = notImported;
    m_import->sinceSave.start();
}

void TallySession::saveImportNow()
{
    if (!m_import || !m_import->unsaved)
        return;
    try {
        // The file holds what the last single entry would have saved: the rows before its
        // re-sort.
        encodeTallyFile(m_import->entries->rowsToSave(), m_saveBuffer);
        writeTallyBytes(autosavePath(true), m_saveBuffer);
    } catch (const FileError &error) {
        m_table.replaceRows(m_import->saved);
        // A fresh BulkEntry is made because the old one's state belongs to the rows that were just
        // replaced.
        m_import->entries = std::make_unique<BulkEntry>(m_table, m_import->lookup);
        m_import->unsaved = false;
        throw FileError(error.text() + QStringLiteral(". ") + m_import->undone);
    }
    // Only after the file was written does the saved copy move forward and the interval start
    // again.
    m_import->entries->settle();
    m_import->saved = m_table.rows();
    m_import->unsaved = false;
    m_import->sinceSave.restart();
}

void TallySession::endImport()
{
    if (!m_import)
        return;
    // The guard resets the import and ends the batch even when the final save throws.
    const auto end = qScopeGuard([this] {
        m_import.reset();
        m_table.endBatch();
    });
    saveImportNow();
}

void TallySession::takeOneCount(int row)
{
    change(
        [&] {
            if (row >= 0 && row < m_table.size())
                m_table.takeOneCount(row);
            // Percentages are rewritten and the table is saved even when row is out of range.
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
    // Re-sorted only after a successful save, so the file holds the rows in the order the change
    // left them.
    m_table.resort();
}

void TallySession::openFile(const QString &path)
{
    openTallyFile(path, m_table);
}

void TallySession::restore()
{
    // false: reading the autosave does not create the program folder.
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
    mapPage(m_table.rows(), settings, m_pageBuffer);
    return writePage(folder + QStringLiteral("temp1.htm"), m_pageBuffer);
}

std::optional<QString> TallySession::writeOfflineMap(const OfflineMapTexts &texts)
{
    offlineMapPage(m_table.rows(), outlinePathsOf(programFolder() + QStringLiteral("borders.txt")),
                   texts, m_pageBuffer, &m_places);
    return writePage(GetProgramDir(true) + QStringLiteral("karte.htm"), m_pageBuffer);
}

const OutlinePaths &TallySession::outlinePathsOf(const QString &path)
{
    // Read and projected anew only when the file's bytes change: that was most of a page's time.
    QFile file(path);
    // A file that cannot be read counts as empty bytes and is still compared with the cached ones.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (!m_outlines || m_outlines->bytes != bytes)
        m_outlines = KeptOutlines{bytes, outlinePaths(readOutlines(bytes))};
    return m_outlines->paths;
}

std::optional<QString> TallySession::writePage(const QString &path, const std::string &bytes)
{
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return std::nullopt;
    const auto size = static_cast<qint64>(bytes.size());
    // errno is cleared first and read straight after the write, so close cannot overwrite it; EIO
    // stands in when no error number was set.
    errno = 0;
    const bool written = page.write(bytes.data(), size) == size;
    const int writeError = errno;
    page.close();
    if (!written || page.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("I/O error %1").arg(writeError != 0 ? writeError : EIO));
    return path;
}

QString TallySession::keepCopy(const QString &path)
{
    // The copy's name carries the current date and time down to the minute.
    const QString stem = path + QStringLiteral(".beschädigt-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    // An earlier kept copy is never overwritten: the next free name is taken.
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (QFileInfo::exists(name))
            continue;
        // Returns an empty name when the copy fails, or when names up to number 999 are all taken.
        return QFile::copy(path, name) ? name : QString();
    }
    return QString();
}

void TallySession::autosave()
{
    // true: the program folder is created when it is missing.
    saveFile(autosavePath(true));
}
