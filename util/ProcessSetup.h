#pragma once

// Makes every file the program writes independent of the user's environment. Numbers that C
// libraries print (the workbook library among them) keep a decimal point under any locale:
// LC_NUMERIC is pinned to "C" (German formatting on screen is Qt's own and does not use it).
// A write beyond the process's file size limit fails with "File too large" and is reported
// like a full disk, instead of the signal ending the program half-way through a file. Call
// once at start, after the Qt application object has set the locale from the environment.
void prepareFileWriting();
