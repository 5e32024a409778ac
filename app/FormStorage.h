#pragma once

#include <functional>
#include <vector>

#include <QRect>
#include <QString>

#include "geo/MapPage.h"

class QWidget;
struct MapSettings;

// Per-user settings of one window: named properties and the window's placement, kept in an INI
// file named after the executable in the user's configuration folder, one group per window
// class. Restored when the window is shown, saved when it closes; never saved before it was
// restored once, so a run that never showed the window cannot overwrite what is stored.
class FormStorage
{
public:
    FormStorage(QWidget *window, const QString &section, const QString &executablePath);

    // An integer property; a stored text that is no whole number restores as 0.
    void addInteger(const QString &key, std::function<int()> read, std::function<void(int)> write);
    // A flag stored as True or False.
    void addFlag(const QString &key, std::function<bool()> read, std::function<void(bool)> write);
    // A text stored unchanged.
    void addText(const QString &key, std::function<QString()> read,
                 std::function<void(const QString &)> write);

    // Missing entries leave their property as it is. Both throw FileError when the settings
    // file cannot be read or written.
    void restore();
    void save();
    bool hasUnsavedRestore() const { return m_restored && !m_savedSinceRestore; }

    // The settings file for an executable: <config folder>/<name without extension>.ini
    static QString settingsFile(const QString &executablePath);
    // The map settings from the group "Map": host, key, the offline map's title and what a
    // plain click shows. Host, key and title that are missing are written with their defaults,
    // so that the user finds them in the file; without a stored choice a plain click shows the
    // offline map, or the Google page when a key is set.
    // Without `writeDefaults` the file is only read.
    static MapSettings mapSettings(const QString &executablePath, bool writeDefaults = true);
    // This counter's name in the journal: "Journal/Station", the host name when none is set.
    static QString journalStation(const QString &executablePath);
    // Stores what a plain click on the map button shows, and the map service's key. Both throw
    // FileError when the settings file cannot be written.
    // The folder last used for a kind of file (its default extension), or the user's documents
    // folder when none is stored or it is gone; remembered in the group "Folders". A folder
    // that cannot be remembered is no failure: the dialog starts elsewhere next time.
    static QString lastFolder(const QString &executablePath, const QString &kind);
    static void storeLastFolder(const QString &executablePath, const QString &kind,
                                const QString &folder);
    static void storeMapService(const QString &executablePath, MapSettings::Service service);
    static void storeMapKey(const QString &executablePath, const QString &key);
    static void storeMapTitle(const QString &executablePath, const QString &title);

private:
    struct Property
    {
        QString key;
        std::function<QString()> read;
        std::function<void(const QString &)> write;
    };

    void restorePlacement(class QSettings &settings);
    QRect visiblePlacement(QPoint position, QSize size) const;
    void savePlacement(class QSettings &settings) const;

    QWidget *m_window;
    QString m_section;
    QString m_file;
    std::vector<Property> m_properties;
    bool m_restored = false;
    bool m_savedSinceRestore = false;
};
