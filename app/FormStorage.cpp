#include "app/FormStorage.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include "util/Errors.h"
#include "util/WholeNumber.h"

namespace {

const QString leftKey = QStringLiteral("Left");
const QString topKey = QStringLiteral("Top");
const QString widthKey = QStringLiteral("Width");
const QString heightKey = QStringLiteral("Height");
const QString stateKey = QStringLiteral("State");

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

void FormStorage::addInteger(const QString &key, std::function<int()> read,
                             std::function<void(int)> write)
{
    m_properties.push_back(
        {key, [read] { return QString::number(read()); },
         [write](const QString &text) { write(toWholeNumber(text).value_or(0)); }});
}

void FormStorage::restore()
{
    QSettings settings(m_file, QSettings::IniFormat);
    if (settings.status() == QSettings::FormatError)
        throw FileError(QStringLiteral("Die Einstellungen in %1 sind beschädigt").arg(m_file));
    settings.beginGroup(m_section);
    restorePlacement(settings);
    for (const Property &property : m_properties) {
        if (settings.contains(property.key))
            property.write(settings.value(property.key).toString());
    }
    m_restored = true;
    m_savedSinceRestore = false;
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
    settings.sync();
    m_savedSinceRestore = true;
    if (settings.status() != QSettings::NoError)
        throw FileError(
            QStringLiteral("Die Einstellungen konnten nicht in %1 gespeichert werden").arg(m_file));
}

void FormStorage::restorePlacement(QSettings &settings)
{
    const auto left = storedInteger(settings, leftKey);
    const auto top = storedInteger(settings, topKey);
    const auto width = storedInteger(settings, widthKey);
    const auto height = storedInteger(settings, heightKey);
    if (left && top)
        m_window->move(*left, *top);
    if (width && height && *width > 0 && *height > 0)
        m_window->resize(*width, *height);
    const QString state = settings.value(stateKey).toString();
    if (state == u"Maximized")
        m_window->setWindowState(Qt::WindowMaximized);
    else if (state == u"Minimized")
        m_window->setWindowState(Qt::WindowMinimized);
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
