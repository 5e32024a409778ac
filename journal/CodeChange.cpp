/*
 * Compares and changes tally rows by a key built from the code text and both coordinates.
 * countChanges sums each key's counts, adding those of `after` and taking away those of `before`,
 * and keeps only the keys whose sum is not zero. applyChanges adds these deltas back onto a table.
 * It drops rows that end at zero or less and appends rows for keys it does not find. kindName and
 * countryCode map enums and indices to the words the journal stores.
 */
#include "journal/CodeChange.h"

#include <limits>

#include <QHash>

namespace {

QString rowKey(const QString &code, const QString &lat, const QString &lon)
{
    // The separator keeps the fields apart, so "12"+"3" and "1"+"23" give different keys.
    return code + u'\x1f' + lat + u'\x1f' + lon;
}

qint64 countOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // A count that is no whole number, such as "" or "12,5", adds nothing.
    return ok ? value : 0;
}

} // namespace

QString kindName(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Entry:
        return QStringLiteral("entry");
    case ChangeKind::RemoveOne:
        return QStringLiteral("remove-one");
    case ChangeKind::RemoveRow:
        return QStringLiteral("remove-row");
    case ChangeKind::Clear:
        return QStringLiteral("clear");
    case ChangeKind::Open:
        return QStringLiteral("open");
    case ChangeKind::Import:
        return QStringLiteral("import");
    case ChangeKind::Merge:
        return QStringLiteral("merge");
    case ChangeKind::Undo:
        return QStringLiteral("undo");
    case ChangeKind::Redo:
        return QStringLiteral("redo");
    case ChangeKind::Percentages:
        return QStringLiteral("percentages");
    case ChangeKind::FromSaveFile:
        return QStringLiteral("from-save-file");
    }
    return QString();
}

std::vector<CodeChange> countChanges(const std::vector<TallyRow> &before,
                                     const std::vector<TallyRow> &after)
{
    // Keys in the order they first appear, after's rows first: the same tables give the same
    // list.
    QHash<QString, std::size_t> index;
    std::vector<CodeChange> changes;
    const auto add = [&](const TallyRow &row, qint64 sign) {
        const QString key = rowKey(row.PLZ, row.Lat, row.Lon);
        auto found = index.constFind(key);
        if (found == index.cend()) {
            found = index.insert(key, changes.size());
            changes.push_back({row.PLZ, QString(), QString(), row.Lat, row.Lon, 0});
        }
        // Rows with the same key are summed: if after holds 5 and before holds 3 for one key, the
        // delta is +2.
        changes[*found].delta += sign * countOf(row.Anzahl);
    };
    for (const TallyRow &row : after)
        add(row, 1);
    for (const TallyRow &row : before)
        add(row, -1);
    // Keys whose counts balance out, including rows that did not change, are dropped.
    std::erase_if(changes, [](const CodeChange &change) { return change.delta == 0; });
    return changes;
}

std::vector<TallyRow> applyChanges(std::vector<TallyRow> rows,
                                   const std::vector<CodeChange> &changes, int sign)
{
    QHash<QString, std::size_t> index;
    for (std::size_t i = 0; i < rows.size(); ++i)
        index.insert(rowKey(rows[i].PLZ, rows[i].Lat, rows[i].Lon), i);
    std::vector<bool> gone(rows.size(), false);
    for (const CodeChange &change : changes) {
        const QString key = rowKey(change.code, change.lat, change.lon);
        const auto found = index.constFind(key);
        const qint64 now = found == index.cend() ? 0 : countOf(rows[*found].Anzahl);
        // A count beyond the 32-bit range the save file holds stops at its end.
        const qint64 wanted =
            std::min<qint64>(now + sign * change.delta, std::numeric_limits<qint32>::max());
        if (found == index.cend()) {
            if (wanted > 0) {
                index.insert(key, rows.size());
                rows.push_back(
                    {change.code, QString::number(wanted), QString(), change.lat, change.lon});
                gone.push_back(false);
            }
            continue;
        }
        rows[*found].Anzahl = QString::number(std::max<qint64>(wanted, 0));
        // The latest change to a key decides whether the row goes: a row taken to 0 and then
        // raised by 2 in the same list stays with count 2.
        gone[*found] = wanted <= 0;
    }
    std::vector<TallyRow> kept;
    kept.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!gone[i])
            kept.push_back(std::move(rows[i]));
    return kept;
}

QString countryCode(int index)
{
    static const char16_t *const codes[] = {u"DE", u"AT", u"CH"};
    if (index < 0 || index >= 3)
        return QString();
    return QString::fromUtf16(codes[index]);
}
