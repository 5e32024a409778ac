#pragma once

#include <vector>

#include <QStringList>

// The journal's version (PRAGMA user_version). Journals of the first version kept none (0).
inline constexpr int journalSchemaVersion = 2;

// The journal's tables and its view for other tools (README, "Das Journal", names every column).
// Written ahead (WAL) and flushed to disk only at checkpoints: a kill loses nothing that was
// committed, and what a power cut may lose is found by the start's digest check.
inline QStringList journalSchema()
{
    return {
        QStringLiteral("PRAGMA journal_mode = WAL"),
        QStringLiteral("PRAGMA synchronous = NORMAL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS changes ("
                       " id INTEGER PRIMARY KEY,"
                       " uid TEXT NOT NULL UNIQUE,"
                       " step INTEGER NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " at TEXT NOT NULL,"
                       " day TEXT NOT NULL,"
                       " hour INTEGER NOT NULL,"
                       " weekday INTEGER NOT NULL,"
                       " timed INTEGER NOT NULL,"
                       " station TEXT NOT NULL,"
                       " what TEXT NOT NULL,"
                       " reverts INTEGER,"
                       " expected TEXT NOT NULL,"
                       " state TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS counts ("
                       " change_id INTEGER NOT NULL,"
                       " code TEXT NOT NULL,"
                       " country TEXT NOT NULL,"
                       " place TEXT NOT NULL,"
                       " lat TEXT NOT NULL,"
                       " lon TEXT NOT NULL,"
                       " delta INTEGER NOT NULL)"),
        // The start looks for changes a kill left pending without reading the whole journal.
        QStringLiteral("CREATE INDEX IF NOT EXISTS pending_changes ON changes (id)"
                       " WHERE state = 'pending'"),
        // The Auswertung asks for a month or a week of a journal of years, and for the few
        // entries without a time, at every change of the tally: neither reads the whole journal.
        // A journal from before these indexes gets them at its next open.
        QStringLiteral("CREATE INDEX IF NOT EXISTS changes_by_day ON changes (day)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS untimed_changes ON changes (id)"
                       " WHERE timed = 0"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS counts_by_change ON counts (change_id)"),
        // Whether a merged step was undone is asked per merged source.
        QStringLiteral("CREATE INDEX IF NOT EXISTS changes_by_reverts ON changes (reverts)"
                       " WHERE reverts IS NOT NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS counts_by_code ON counts (code)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS undo_steps ("
                       " pos INTEGER PRIMARY KEY AUTOINCREMENT, step INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS merged ("
                       " source TEXT PRIMARY KEY, change_id INTEGER NOT NULL)"),
        QStringLiteral("CREATE VIEW IF NOT EXISTS journal_lines AS"
                       " SELECT c.at AS time, n.code AS code, n.place AS place,"
                       " n.country AS country, n.delta AS count_change, c.station AS station,"
                       " c.kind AS kind, c.id AS change_id"
                       " FROM changes c JOIN counts n ON n.change_id = c.id"
                       " WHERE c.state = 'done'"),
    };
}

// The steps from one version to the next: step i leads from version i + 1 to version i + 2 (a
// journal of the first version says 0). Each runs in the transaction that sets the version.
inline std::vector<QStringList> journalMigrations()
{
    return {
        // A change merged from another station's journal keeps that change's id and the save
        // file that change led to there: a later merge of that journal or of a tally file saved
        // at that moment there recognises what is here already.
        {QStringLiteral("ALTER TABLE changes ADD COLUMN origin TEXT"),
         QStringLiteral("ALTER TABLE changes ADD COLUMN origin_expected TEXT"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS changes_by_origin_expected ON changes"
                        " (origin_expected) WHERE origin_expected IS NOT NULL"),
         // Whether a line counts on its day is the change's, not its kind's: an undo of an
         // open has no time of its own either.
         QStringLiteral("DROP VIEW IF EXISTS journal_lines"),
         QStringLiteral("CREATE VIEW journal_lines AS"
                        " SELECT c.at AS time, n.code AS code, n.place AS place,"
                        " n.country AS country, n.delta AS count_change, c.station AS station,"
                        " c.kind AS kind, c.id AS change_id, c.timed AS timed"
                        " FROM changes c JOIN counts n ON n.change_id = c.id"
                        " WHERE c.state = 'done'")},
    };
}
