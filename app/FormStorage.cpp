#include "app/FormStorage.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QWidget>

#include "geo/MapPage.h"
#include "util/Errors.h"
#include "util/ReplaceFile.h"
#include "util/WholeNumber.h"

namespace {

const QString leftKey = QStringLiteral("Left");
const QString topKey = QStringLiteral("Top");
const QString widthKey = QStringLiteral("Width");
const QString heightKey = QStringLiteral("Height");
const QString stateKey = QStringLiteral("State");
const QString mapHostKey = QStringLiteral("Host");
const QString mapKeyKey = QStringLiteral("ApiKey");
const QString mapServiceKey = QStringLiteral("Service");
const QString mapTitleKey = QStringLiteral("Title");
const QString googleService = QStringLiteral("Google");
const QString offlineService = QStringLiteral("Offline");

// Writes the settings to their file; a file made now is for its owner alone (it may hold a key
// of the user's), one that exists keeps its mode.
void syncPrivately(QSettings &settings)
{
    const QString file = settings.fileName();
    const bool existed = QFileInfo::exists(file);
    settings.sync();
    if (!existed && QFileInfo::exists(file))
        QFile::setPermissions(file, privateFilePermissions);
}

// Writes one entry of the group "Map" and makes sure it reached the file.
void storeMapEntry(const QString &file, const QString &key, const QString &value)
{
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Map/") + key, value);
    syncPrivately(settings);
    if (settings.status() != QSettings::NoError)
        throw FileError(
            QStringLiteral("Die Einstellungen konnten nicht gespeichert werden (%1)").arg(file));
}

std::optional<int> storedInteger(const QSettings &settings, const QString &key)
{
    if (!settings.contains(key))
        return std::nullopt;
    return toWholeNumber(settings.value(key).toString());
}

} // namespace

FormStorage::FormStorage(QWidget *window, const QString &section, const QString &executablePath)
    : m_window(window), m_section(section), m_file(settingsFile(executablePath))
{
}

QString FormStorage::settingsFile(const QString &executablePath)
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + u'/' +
           QFileInfo(executablePath).completeBaseName() + u".ini";
}

QString FormStorage::journalStation(const QString &executablePath)
{
    const QSettings settings(settingsFile(executablePath), QSettings::IniFormat);
    const QString station = settings.value(QStringLiteral("Journal/Station")).toString().trimmed();
    return station.isEmpty() ? QSysInfo::machineHostName() : station;
}

MapSettings FormStorage::mapSettings(const QString &executablePath, bool writeDefaults)
{
    QSettings settings(settingsFile(executablePath), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Map"));
    MapSettings map;
    for (const auto &[key, value] :
         {std::pair{mapHostKey, map.host}, std::pair{mapKeyKey, map.apiKey},
          std::pair{mapTitleKey, map.title}}) {
        if (writeDefaults && !settings.contains(key))
            settings.setValue(key, value);
    }
    map.host = settings.value(mapHostKey, map.host).toString();
    map.apiKey = settings.value(mapKeyKey, map.apiKey).toString();
    map.title = settings.value(mapTitleKey, map.title).toString();
    // Until the user chooses, a plain click shows what works: without a key the Google page
    // stays dark, so the offline map. No default is written, or it would count as a choice.
    if (!settings.contains(mapServiceKey))
        map.service =
            map.apiKey.isEmpty() ? MapSettings::Service::Offline : MapSettings::Service::Google;
    // Once chosen, anything but "Offline" keeps the plain click on the Google page.
    else if (settings.value(mapServiceKey)
                 .toString()
                 .compare(offlineService, Qt::CaseInsensitive) == 0)
        map.service = MapSettings::Service::Offline;
    settings.endGroup();
    syncPrivately(settings);
    return map;
}

QString FormStorage::lastFolder(const QString &executablePath, const QString &kind)
{
    const QSettings settings(settingsFile(executablePath), QSettings::IniFormat);
    const QString stored = settings.value(QStringLiteral("Folders/") + kind).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void FormStorage::storeLastFolder(const QString &executablePath, const QString &kind,
                                  const QString &folder)
{
    QSettings settings(settingsFile(executablePath), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Folders/") + kind, folder);
    syncPrivately(settings);
}

void FormStorage::storeMapService(const QString &executablePath, MapSettings::Service service)
{
    storeMapEntry(settingsFile(executablePath), mapServiceKey,
                  service == MapSettings::Service::Offline ? offlineService : googleService);
}

void FormStorage::storeMapKey(const QString &executablePath, const QString &key)
{
    storeMapEntry(settingsFile(executablePath), mapKeyKey, key);
}

void FormStorage::storeMapTitle(const QString &executablePath, const QString &title)
{
    storeMapEntry(settingsFile(executablePath), mapTitleKey, title);
}

void FormStorage::addInteger(const QString &key, std::function<int()> read,
                             std::function<void(int)> write)
{
    m_properties.push_back(
        {key, [read] { return QString::number(read()); },
         [write](const QString &text) { write(toWholeNumber(text).value_or(0)); }});
}

void FormStorage::addFlag(const QString &key, std::function<bool()> read,
                          std::function<void(bool)> write)
{
    m_properties.push_back(
        {key, [read] { return read() ? QStringLiteral("True") : QStringLiteral("False"); },
         [write](const QString &text) { write(text.compare(u"True", Qt::CaseInsensitive) == 0); }});
}

void FormStorage::addText(const QString &key, std::function<QString()> read,
                          std::function<void(const QString &)> write)
{
    m_properties.push_back({key, std::move(read), std::move(write)});
}

void FormStorage::restore()
{
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(m_section);
    restorePlacement(settings);
    for (const Property &property : m_properties) {
        if (settings.contains(property.key))
            property.write(settings.value(property.key).toString());
    }
    m_restored = true;
    m_savedSinceRestore = false;
    // What could be read is in place, and the save at the end writes the file anew.
    if (settings.status() == QSettings::FormatError)
        throw FileError(QStringLiteral("Die Einstellungen in %1 sind beschädigt").arg(m_file));
}

void FormStorage::save()
{
    if (!m_restored)
        return;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(m_section);
    savePlacement(settings);
    for (const Property &property : m_properties)
        settings.setValue(property.key, property.read());
    settings.endGroup();
    syncPrivately(settings);
    m_savedSinceRestore = true;
    // A format error here is one the file had when it was read; it was written all the same.
    if (settings.status() == QSettings::AccessError)
        throw FileError(
            QStringLiteral("Die Einstellungen konnten nicht in %1 gespeichert werden").arg(m_file));
}

void FormStorage::restorePlacement(QSettings &settings)
{
    const auto left = storedInteger(settings, leftKey);
    const auto top = storedInteger(settings, topKey);
    const auto width = storedInteger(settings, widthKey);
    const auto height = storedInteger(settings, heightKey);
    const QPoint position = left && top ? QPoint(*left, *top) : m_window->pos();
    const QSize size =
        width && height && *width > 0 && *height > 0 ? QSize(*width, *height) : m_window->size();
    const QRect placement = visiblePlacement(position, size);
    m_window->move(placement.topLeft());
    m_window->resize(placement.size());
    // A window stored minimised would start with nothing to see: it starts normal.
    if (settings.value(stateKey).toString() == u"Maximized")
        m_window->setWindowState(Qt::WindowMaximized);
}

QRect FormStorage::visiblePlacement(QPoint position, QSize size) const
{
    // A stored placement from another screen setup, or a damaged file, must not hide the window
    // or make it larger than the screen: it is shrunk and moved to lie on the screen.
    const QScreen *screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(m_window->pos(), m_window->size());
    const QRect available = screen->availableGeometry();
    const int width = std::min(size.width(), available.width());
    const int height = std::min(size.height(), available.height());
    return QRect(
        std::clamp(position.x(), available.left(), available.left() + available.width() - width),
        std::clamp(position.y(), available.top(), available.top() + available.height() - height),
        width, height);
}

void FormStorage::savePlacement(QSettings &settings) const
{
    // The normal placement, so a maximised window comes back to it when restored down.
    // Position of the frame (what move() takes), size of the client area (what resize() takes).
    const QRect normal = m_window->isMaximized() || m_window->isMinimized()
                             ? m_window->normalGeometry()
                             : QRect(m_window->pos(), m_window->size());
    settings.setValue(leftKey, normal.x());
    settings.setValue(topKey, normal.y());
    settings.setValue(widthKey, normal.width());
    settings.setValue(heightKey, normal.height());
    settings.setValue(stateKey, m_window->isMaximized()   ? QStringLiteral("Maximized")
                                : m_window->isMinimized() ? QStringLiteral("Minimized")
                                                          : QStringLiteral("Normal"));
}
