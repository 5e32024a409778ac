// The main window's controls: positions, sizes, captions, glyphs and tab order.
#include <algorithm>
#include <array>
#include <memory>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "app/MainUnit.h"
#include "app/PlaceColumns.h"
#include "app/StatusLine.h"
#include "app/TallyListView.h"
#include "app/TypedLengthValidator.h"
#include "geo/Countries.h"
#include "tally/TallyTable.h"

namespace {

constexpr int clientWidth = 725;
constexpr int clientHeight = 457;
constexpr int bodyFontPixels = 11;
constexpr int entryFontPixels = 24;
constexpr int typedLengthLimit = 5;
// The line under the bottom panel: the window grows by it, so no control moves.
constexpr int statusLineHeight = 22;
constexpr int findBarHeight = 29;
// Header and three rows: what the list keeps on a small screen before the content scrolls.
constexpr int listMinimumHeight = 80;
// The panels' controls reach this far to the right.
constexpr int panelMinimumWidth = 725;

QFrame *makePanel(QWidget *parent, const char *name, int height)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    panel->setFixedHeight(height);
    panel->setMinimumWidth(panelMinimumWidth);
    return panel;
}

// A button at a fixed place. Buttons that the Tab key skips still take the focus on a click.
QPushButton *makeButton(QWidget *panel, const char *name, const QString &caption, QRect place,
                        bool isTabStop, QStyle::StandardPixmap glyph = QStyle::SP_CustomBase)
{
    auto *button = new QPushButton(caption, panel);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(isTabStop ? Qt::StrongFocus : Qt::ClickFocus);
    if (glyph != QStyle::SP_CustomBase) {
        button->setIcon(panel->style()->standardIcon(glyph));
        // Small glyphs leave the long captions room within the buttons' fixed widths.
        button->setIconSize(QSize(12, 12));
    }
    return button;
}

} // namespace

void TMainForm::buildControls()
{
    QFont bodyFont = font();
    bodyFont.setPixelSize(bodyFontPixels);
    setFont(bodyFont);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildScrolledContent(), 1);
    // Below the scrolled content: what the last change did stays in sight on any screen.
    StatusLabel = new StatusLine(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setFixedHeight(statusLineHeight);
    StatusLabel->setContentsMargins(8, 0, 8, 0);
    QFont statusFont = StatusLabel->font();
    statusFont.setBold(true);
    StatusLabel->setFont(statusFont);
    layout->addWidget(StatusLabel);
    resize(clientWidth, clientHeight + statusLineHeight);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    fitToScreen();

    setTabOrder(PlzEd, ListView1);
    setTabOrder(ListView1, LandCombo);
    setTabOrder(LandCombo, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, BitBtn3);
    setTabOrder(BitBtn3, BitBtn4);
    setTabOrder(BitBtn4, CSVExportBtn);
    setTabOrder(CSVExportBtn, BitBtn5);
}

QWidget *TMainForm::buildScrolledContent()
{
    ContentScroll = new QScrollArea(this);
    ContentScroll->setObjectName(QStringLiteral("ContentScroll"));
    ContentScroll->setFrameShape(QFrame::NoFrame);
    ContentScroll->setWidgetResizable(true);
    ContentScroll->setFocusPolicy(Qt::NoFocus);
    auto *content = new QWidget(ContentScroll);
    content->setObjectName(QStringLiteral("Content"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTopPanel();
    buildFindBar();
    ListView1 = new TallyListView(content);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    m_placeColumns = new PlaceColumns(tally(), m_session.places(), this);
    ListView1->setModel(m_placeColumns);
    const int widths[] = {100, 100, 100, 75, 75, 160, 90};
    for (int column = 0; column < PlaceColumns::ColumnCount; ++column)
        ListView1->setColumnWidth(column, widths[column]);
    // On a small screen the list gives up its height first, down to a few rows.
    ListView1->setMinimumHeight(listMinimumHeight);
    buildBottomPanel();
    for (QWidget *panel : {Panel1, FindBar, Panel2})
        panel->setParent(content);
    FindBar->hide(); // until Strg+F
    layout->addWidget(Panel1);
    layout->addWidget(FindBar);
    layout->addWidget(ListView1, 1);
    layout->addWidget(Panel2);
    ContentScroll->setWidget(content);
    return ContentScroll;
}

void TMainForm::fitToScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    // A screen smaller than the layout gets a window that lies on it whole, title bar included;
    // the content scrolls in it. On a larger screen nothing changes.
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // An X11 window manager frames the window only after it is shown, and its title bar then
    // pushes the bottom, the status line, off a small screen: fit again when the frame comes.
    if (margins.isNull() && windowHandle())
        fitAgainWhenMoved();
    if (available.contains(frame))
        return;
    resize(size().boundedTo(available.size().shrunkBy(margins)));
    const QRect fitted = frameGeometry();
    move(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()),
         std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
}

void TMainForm::fitAgainWhenMoved()
{
    auto connections = std::make_shared<std::array<QMetaObject::Connection, 2>>();
    const auto fitOnce = [this, connections] {
        for (const QMetaObject::Connection &connection : *connections)
            disconnect(connection);
        fitToScreen();
    };
    (*connections)[0] = connect(windowHandle(), &QWindow::xChanged, this, fitOnce);
    (*connections)[1] = connect(windowHandle(), &QWindow::yChanged, this, fitOnce);
}

void TMainForm::buildFindBar()
{
    FindBar = makePanel(this, "FindBar", findBarHeight);
    auto *caption = new QLabel(QStringLiteral("Suchen (PLZ oder Ort):"), FindBar);
    caption->setGeometry(8, 6, 130, 17);
    FindEd = new QLineEdit(FindBar);
    FindEd->setObjectName(QStringLiteral("FindEd"));
    FindEd->setGeometry(140, 4, 201, 21);
    FindEd->setToolTip(QStringLiteral("Enter: nächste passende Zeile. Esc: schließen."));
    FindNote = new QLabel(FindBar);
    FindNote->setObjectName(QStringLiteral("FindNote"));
    FindNote->setGeometry(348, 6, 300, 17);
}

void TMainForm::buildTopPanel()
{
    Panel1 = makePanel(this, "Panel1", 49);
    Label1 = new QLabel(QStringLiteral("PLZ erfassen:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 16, 66, 13);
    // The desktop's font may be wider than the one the layout was drawn for: grow the caption
    // to the left, not under the input field.
    const int captionWidth = Label1->sizeHint().width();
    if (captionWidth > 66)
        Label1->setGeometry(std::max(2, 74 - captionWidth), 16, captionWidth, 13);
    PlzEd = new QLineEdit(Panel1);
    PlzEd->setObjectName(QStringLiteral("PlzEd"));
    PlzEd->setGeometry(80, 8, 161, 37);
    QFont entryFont = PlzEd->font();
    entryFont.setPixelSize(entryFontPixels);
    entryFont.setBold(true);
    PlzEd->setFont(entryFont);
    QPalette red = PlzEd->palette();
    red.setColor(QPalette::Text, Qt::red);
    PlzEd->setPalette(red);
    PlzEd->setValidator(new TypedLengthValidator(PlzEd, typedLengthLimit));
    EintragenBtn =
        makeButton(Panel1, "EintragenBtn", QStringLiteral("OK"), {248, 8, 75, 25}, false);
    ShowMapsBtn =
        makeButton(Panel1, "ShowMapsBtn", QStringLiteral("Postleitzahlen im Google Maps ansehen"),
                   {376, 8, 233, 25}, false, QStyle::SP_DialogApplyButton);
}

void TMainForm::buildBottomPanel()
{
    Panel2 = makePanel(this, "Panel2", 105);
    DelOneBtn = makeButton(Panel2, "DelOneBtn", QStringLiteral("Postleitzahl 1 Mal entfernen"),
                           {8, 8, 201, 25}, false, QStyle::SP_DialogCancelButton);
    DelCompletePLZBtn =
        makeButton(Panel2, "DelCompletePLZBtn", QStringLiteral("Postleitzahl komplett entfernen"),
                   {216, 8, 201, 25}, false, QStyle::SP_DialogCancelButton);
    LandCombo = new QComboBox(Panel2);
    LandCombo->setObjectName(QStringLiteral("LandCombo"));
    LandCombo->setGeometry(424, 8, 145, 21);
    for (const Country &country : countries)
        LandCombo->addItem(QString::fromUtf16(country.caption));
    AboutBtn = makeButton(Panel2, "AboutBtn", QStringLiteral("Über das Programm..."),
                          {8, 40, 201, 25}, false, QStyle::SP_DialogHelpButton);
    BitBtn1 =
        makeButton(Panel2, "BitBtn1", QStringLiteral("CSV Import..."), {424, 40, 145, 25}, true);
    CSVExportBtn = makeButton(Panel2, "CSVExportBtn", QStringLiteral("CSV Export..."),
                              {576, 40, 145, 25}, true);
    BitBtn2 =
        makeButton(Panel2, "BitBtn2", QStringLiteral("Daten öffnen..."), {8, 72, 201, 25}, true);
    BitBtn3 = makeButton(Panel2, "BitBtn3", QStringLiteral("Daten speichern..."),
                         {216, 72, 201, 25}, true);
    BitBtn4 = makeButton(Panel2, "BitBtn4", QStringLiteral("Daten neu"), {424, 72, 145, 25}, true);
    BitBtn5 = makeButton(Panel2, "BitBtn5", QStringLiteral("CSV Format..."), {580, 72, 145, 25},
                         true, QStyle::SP_BrowserReload);
}
