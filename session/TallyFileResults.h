#pragma once

#include <QString>

// What opening a tally file did, for the window to present.
struct OpenResult
{
    // Whether the file's rows replaced the table. False for a file that could not be opened
    // (nothing to say: the open changed nothing) and for a damaged one that was not to be read
    // in part.
    bool replaced = false;
    // Whole rows read: all of the file's, or those before the damage.
    int rowsRead = 0;
    // What broke the reading off (the reader's text); empty when the file was read to its end
    // or could not be opened.
    QString damage;
};

// What the start's restore brought back from the automatic save file, for the window to present.
struct RestoreResult
{
    // Rows brought back: all of the file's, or those before the damage.
    int rowsRead = 0;
    // What broke the reading off (the reader's text); empty when the file was whole or missing.
    QString damage;
    // Where the damaged file was kept, unchanged, before a save could write over it.
    QString keptCopy;
    // Bytes after the last row were left unread; they are copied before the first save.
    bool unreadBytes = false;
    // Why the file could not be read, or, damaged, not be kept (a German text naming it): every
    // change is refused until TallySession::setAsideUnreadable(). Empty when the restore went on.
    QString unreadable;
};
