// The session's files: where the tally is kept, opening and saving tally files, the start's
// restore and what is kept of a damaged or unreadable save file.
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "io/CsvExport.h"
#include "io/TallyFile.h"
#include "session/SessionTexts.h"
#include "session/TallySession.h"
#include "util/AppFolders.h"
#include "util/Errors.h"
#include "util/Platform.h"
#include "util/ReplaceFile.h"

namespace {

const QString autosaveName = QStringLiteral("plzsave2.dat");

} // namespace

using namespace sessiontexts;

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

void TallySession::replaceTable(std::vector<TallyRow> rows)
{
    m_table.beginBatch();
    m_table.replaceRows(std::move(rows));
    m_table.endBatch(); // re-sorts
}

OpenResult TallySession::openFile(const QString &path, bool readable)
{
    const QFileInfo file(path);
    auto content = openTallyFile(path);
    if (!content)
        return {};
    // Random bytes, an empty file or a CSV text give no row: no tally, so nothing is replaced.
    if (content->rows.empty() && (!content->damage.isEmpty() || content->unreadBytes))
        throw FileError(QStringLiteral("Die Datei %1 ist keine PLZ-Datei; aus ihr lässt sich "
                                       "keine Zeile lesen. Die Zählung wurde nicht ersetzt")
                            .arg(QDir::toNativeSeparators(path)));
    OpenResult result{false, static_cast<int>(content->rows.size()), content->damage};
    const bool partly = !result.damage.isEmpty();
    if (partly && !readable)
        return result;
    // Saved as every change is: after a restart the opened tally is the one on screen.
    change(
        [&] {
            m_table.replaceRows(std::move(content->rows));
            // The shares of rows read in part were taken of a total that is no longer there.
            if (partly)
                m_table.updatePercentages();
        },
        notChanged, QStringLiteral("Öffnen von ") + file.fileName(), Step::New, ChangeKind::Open);
    // A file read in part is no file's tally.
    m_tallyUnsaved = partly;
    m_note = notes::opened(file.fileName(), m_table.size(), m_table.totalCount());
    result.replaced = true;
    return result;
}

RestoreResult TallySession::restore()
{
    const QString path = autosavePath(false);
    // Whatever it brings back is in no tally file the user chose.
    const auto restored = qScopeGuard([this, path] {
        m_tallyUnsaved = true;
        m_note = notes::restored(m_table.size(), m_table.totalCount());
        checkJournal(path);
    });
    RestoreResult result;
    QString whyNot;
    auto content = openTallyFile(path, &whyNot);
    if (!content) {
        if (whyNot.isEmpty())
            return result; // the first start
        refuseSavingOver(path);
        result.unreadable =
            QStringLiteral("Die Datei %1 mit der Zählung der letzten Sitzung konnte nicht gelesen "
                           "werden (%2).")
                .arg(QDir::toNativeSeparators(path), whyNot);
        return result;
    }
    result.rowsRead = static_cast<int>(content->rows.size());
    result.damage = content->damage;
    result.unreadBytes = content->unreadBytes;
    // Bytes that no reading looked at are kept before the first save drops them.
    m_keepBeforeSave = result.unreadBytes && result.damage.isEmpty();
    replaceTable(std::move(content->rows));
    if (result.damage.isEmpty())
        return result;
    // The next change would write the rows read so far over the rest: keep the file first.
    result.keptCopy = keepCopy(path);
    if (result.keptCopy.isEmpty()) {
        refuseSavingOver(path);
        result.unreadable =
            QStringLiteral("Die Datei %1 mit der Zählung der letzten Sitzung ist beschädigt (%2); "
                           "gelesen wurden nur die Zeilen vor der beschädigten Stelle. Sie konnte "
                           "nicht aufbewahrt werden.")
                .arg(QDir::toNativeSeparators(path), result.damage);
    }
    return result;
}

void TallySession::refuseSavingOver(const QString &path)
{
    m_unreadable = path;
    m_refusal = QStringLiteral("Die Datei %1 mit der Zählung der letzten Sitzung konnte nicht "
                               "ganz gelesen werden; solange sie dort liegt, wird nichts "
                               "gespeichert")
                    .arg(QDir::toNativeSeparators(path));
}

QString TallySession::setAsideUnreadable()
{
    if (m_unreadable.isEmpty())
        return QString();
    const QString aside = freeName(m_unreadable + QStringLiteral(".unlesbar-"));
    if (aside.isEmpty() || !QFile::rename(m_unreadable, aside))
        throw FileError(QStringLiteral("Die Datei %1 konnte nicht umbenannt werden")
                            .arg(QDir::toNativeSeparators(m_unreadable)));
    const QString path = std::exchange(m_unreadable, QString());
    m_refusal.reset();
    // The journal learns that the tally starts anew without the file it could not read.
    checkJournal(path);
    return aside;
}

void TallySession::refuseChanges(const QString &reason)
{
    m_refusal = reason;
}

void TallySession::saveFile(const QString &path)
{
    encodeTallyFile(m_table.rows(), m_saveBuffer);
    writeTallyBytes(path, m_saveBuffer);
    m_tallyUnsaved = false;
}

bool TallySession::exportCsv(const QString &path, const CsvSettings &settings) const
{
    return ExportToFile(path, csvExport(m_table.rows(), settings));
}

QString TallySession::freeName(const QString &prefix)
{
    const QString stem =
        prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmm"));
    // An earlier kept copy is never overwritten: the next free name is taken.
    for (int number = 1; number < 1000; ++number) {
        const QString name = number == 1 ? stem : stem + u'-' + QString::number(number);
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return QString();
}

QString TallySession::keepCopy(const QString &path)
{
    const QString name = freeName(path + QStringLiteral(".beschädigt-"));
    return !name.isEmpty() && QFile::copy(path, name) ? name : QString();
}

void TallySession::writeAutosave()
{
    if (m_refusal)
        throw FileError(*m_refusal);
    const QString path = autosavePath(true);
    if (m_keepBeforeSave) {
        const QString copy = keepCopy(path);
        if (copy.isEmpty())
            throw FileError(QStringLiteral("Die Datei %1 enthält Bytes, die nicht gelesen wurden; "
                                           "sie konnte vor dem Speichern nicht aufbewahrt werden")
                                .arg(QDir::toNativeSeparators(path)));
        m_keepBeforeSave = false;
        m_keptCopy = copy;
    }
    writeTallyBytes(path, m_saveBuffer, privateFilePermissions);
}
