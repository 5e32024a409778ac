// The main window's map button: the Google page or the offline map, the choice between them in
// its menu, the Google key and the offline map's title; and where the Auswertung opens.
#include <algorithm>
#include <utility>

#include <QDate>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/EvaluationWindow.h"
#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "app/StandortSetting.h"
#include "geo/MapPage.h"
#include "geo/PlaceIndex.h"
#include "util/Platform.h"

namespace {

// The Standort as the settings keep it ("Auswertung/Standort", "Auswertung/StandortLand"), with
// its place from the country file; nothing when none is set or its code is not known there.
std::optional<MapStandort> standortOnMap(const QString &executable, PlaceIndex &places)
{
    const auto standort = findStandort(places, readStandortSetting(executable));
    if (!standort)
        return std::nullopt;
    return MapStandort{standortCaption(*standort), standort->lat, standort->lon};
}

// Where a window of `length` starts on a line from `first` to `last`, as near `near` as it fits;
// one longer than the line keeps the line's first or last end (`fromFirst`) and runs over the
// other.
int placeAlong(int near, int first, int last, int length, bool fromFirst)
{
    if (length <= last + 1 - first)
        return std::clamp(near, first, last + 1 - length);
    return fromFirst ? first : last + 1 - length;
}

// Where a window whose frame is `size` (at least `minimum`) stands on `screen`: right of the main
// window's frame `main`, else left of it. On a screen without that room, in the part of the
// screen right of, left of, below or above the input field `field` that shows the most of it,
// shrunk to that part as far as it can be; what does not fit runs over the screen's edge, never
// over the field.
QRect besideMainWindow(const QRect &screen, const QRect &main, const QRect &field, QSize size,
                       QSize minimum)
{
    const QSize fitted = size.boundedTo(screen.size()).expandedTo(minimum);
    const int top = placeAlong(main.top(), screen.top(), screen.bottom(), fitted.height(), true);
    for (const int left : {main.right() + 1, main.left() - fitted.width()}) {
        const QRect beside(QPoint(left, top), fitted);
        if (screen.contains(beside))
            return beside;
    }
    constexpr int gap = 8;
    struct Part
    {
        QRect area;
        bool fromLeft;
        bool fromTop;
    };
    const Part parts[] = {
        {QRect(QPoint(field.right() + 1 + gap, screen.top()), screen.bottomRight()), true, true},
        {QRect(screen.topLeft(), QPoint(field.left() - 1 - gap, screen.bottom())), false, true},
        {QRect(QPoint(screen.left(), field.bottom() + 1 + gap), screen.bottomRight()), true, true},
        {QRect(screen.topLeft(), QPoint(screen.right(), field.top() - 1 - gap)), true, false},
    };
    // Whole on the screen before larger; never with its title bar above the screen.
    QRect best;
    std::pair<bool, qint64> bestShown(false, -1);
    for (const Part &part : parts) {
        if (!part.area.isValid())
            continue;
        const QSize inPart = size.boundedTo(part.area.size()).expandedTo(minimum);
        const QRect placed(QPoint(placeAlong(main.left(), part.area.left(), part.area.right(),
                                             inPart.width(), part.fromLeft),
                                  placeAlong(main.top(), part.area.top(), part.area.bottom(),
                                             inPart.height(), part.fromTop)),
                           inPart);
        const QRect shown = placed & screen;
        const std::pair<bool, qint64> showing(screen.contains(placed),
                                              qint64(shown.width()) * shown.height());
        if (placed.top() >= screen.top() && showing > bestShown) {
            bestShown = showing;
            best = placed;
        }
    }
    return best;
}

} // namespace

void TMainForm::ShowMapsBtnClick()
{
    const MapSettings settings = FormStorage::mapSettings(m_platform.executablePath());
    showMapChoice(settings);
    if (settings.service == MapSettings::Service::Offline)
        showOfflineMap(settings);
    else
        showGoogleMap(settings);
}

void TMainForm::showGoogleMap(const MapSettings &settings)
{
    if (const auto page = m_mapPages.writeMapPage(m_session.table().rows(),
                                                  m_session.GetProgramDir(true), settings))
        openMapPage(*page);
}

void TMainForm::showOfflineMap(const MapSettings &settings)
{
    const OfflineMapTexts texts{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")),
                                settings.title,
                                standortOnMap(m_platform.executablePath(), *m_session.places())};
    if (const auto page = m_mapPages.writeOfflineMap(m_session.table().rows(),
                                                     m_session.GetProgramDir(true), texts))
        openMapPage(*page);
}

void TMainForm::openMapPage(const QString &page)
{
    if (m_platform.openUrl(page))
        return;
    m_platform.showMessage(
        QStringLiteral("Die Karte wurde gespeichert, konnte aber nicht im Browser geöffnet werden. "
                       "Sie können sie von Hand öffnen:\n%1")
            .arg(QDir::toNativeSeparators(page)),
        QStringLiteral("Karte"), Platform::Icon::Error);
}

void TMainForm::showMapChoice(const MapSettings &settings)
{
    const bool offline = settings.service == MapSettings::Service::Offline;
    ShowMapsBtn->setText(offline ? QStringLiteral("Postleitzahlen auf der Karte ansehen")
                                 : QStringLiteral("Postleitzahlen im Google Maps ansehen"));
    ShowMapsBtn->setToolTip(
        QStringLiteral("Zeigt die Postleitzahlen %1. Mit der rechten Maustaste: Google Maps "
                       "oder Offline-Karte wählen, Google-Maps-Schlüssel eingeben, Kartentitel "
                       "ändern, die Auswertung öffnen (auch Strg+Umschalt+A).")
            .arg(offline ? QStringLiteral("auf der Offline-Karte, ohne Internet")
                         : QStringLiteral("im Google Maps")));
}

void TMainForm::ShowMapsBtnContextPopup(QPoint at)
{
    const QString executable = m_platform.executablePath();
    MapSettings settings = FormStorage::mapSettings(executable);
    const bool offline = settings.service == MapSettings::Service::Offline;
    const auto chosen =
        m_platform.chooseFromMenu({QStringLiteral("Google Maps"), QStringLiteral("Offline-Karte"),
                                   QStringLiteral("Google-Maps-Schlüssel…"),
                                   QStringLiteral("Kartentitel…"), EvaluationAction->text()},
                                  offline ? 1 : 0, at);
    if (!chosen)
        return;
    if (*chosen == 2) {
        editMapKey();
        return;
    }
    if (*chosen == 3) {
        editMapTitle();
        return;
    }
    if (*chosen == 4) {
        openEvaluation();
        return;
    }
    settings.service = *chosen == 1 ? MapSettings::Service::Offline : MapSettings::Service::Google;
    FormStorage::storeMapService(executable, settings.service);
    showMapChoice(settings);
    if (settings.service == MapSettings::Service::Offline)
        showOfflineMap(settings);
    else
        showGoogleMap(settings);
}

void TMainForm::editMapKey()
{
    const QString executable = m_platform.executablePath();
    const auto key = m_platform.askText(
        QStringLiteral("Google-Maps-Schlüssel"),
        QStringLiteral("Schlüssel für die Maps JavaScript API (leer: ohne Schlüssel):"),
        FormStorage::mapSettings(executable).apiKey);
    if (!key)
        return;
    const QString trimmed = key->trimmed();
    // The page puts the key into a script address: only what needs no escaping goes in.
    if (!trimmed.isEmpty() && !isPlainMapKey(trimmed)) {
        m_platform.showMessage(QStringLiteral("Der Schlüssel darf nur Buchstaben, Ziffern, „-“ "
                                              "und „_“ enthalten. Er wurde nicht gespeichert."),
                               QStringLiteral("Google-Maps-Schlüssel"), Platform::Icon::Stop);
        return;
    }
    FormStorage::storeMapKey(executable, trimmed);
    showMapChoice(FormStorage::mapSettings(executable));
}

void TMainForm::editMapTitle()
{
    const QString executable = m_platform.executablePath();
    const auto title = m_platform.askText(
        QStringLiteral("Kartentitel"), QStringLiteral("Titel der Offline-Karte (vor dem Datum):"),
        FormStorage::mapSettings(executable).title);
    if (!title)
        return;
    // An empty title would leave the date alone on the map: the default comes back instead.
    const QString trimmed = title->simplified();
    FormStorage::storeMapTitle(executable, trimmed.isEmpty() ? MapSettings().title : trimmed);
}

void TMainForm::openEvaluation()
{
    const QRect field(PlzEd->mapToGlobal(QPoint(0, 0)), PlzEd->size());
    if (!m_evaluation) {
        m_evaluation = new EvaluationWindow(m_session, m_platform, this);
        m_evaluation->setAttribute(Qt::WA_ShowWithoutActivating);
        routeTypingFrom(*m_evaluation);
        placeEvaluation(field);
    } else if (!m_evaluation->isVisible() && m_evaluation->frameGeometry().intersects(field)) {
        placeEvaluation(field); // the main window moved under where it was
    }
    // The next visitor's code goes into the field: the Auswertung takes the keyboard only when
    // clicked. A window system that activates every new window anyway gives it back here.
    const bool hadKeyboard = isActiveWindow();
    m_evaluation->show();
    m_evaluation->raise();
    if (hadKeyboard)
        activateWindow();
}

void TMainForm::placeEvaluation(const QRect &field)
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // Its frame is not known before it is shown: this window's stands for it.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QSize minimum = m_evaluation->minimumSizeHint().expandedTo(m_evaluation->minimumSize());
    const QRect placed =
        besideMainWindow(screen->availableGeometry(), frame, field,
                         m_evaluation->size().grownBy(margins), minimum.grownBy(margins));
    m_evaluation->resize(placed.size().shrunkBy(margins));
    m_evaluation->move(placed.topLeft());
}
