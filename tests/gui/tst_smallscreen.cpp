// The window on the screen it is given (see CMakeLists.txt: a netbook of 1024 x 600 at scale
// 1.5, and a usual screen): every control and the status line can be reached, and where the
// layout fits nothing moves.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "app/FormStorage.h"
#include "app/MainUnit.h"
#include "app/StatusLine.h"
#include "support/FakePlatform.h"

class SmallScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void windowLiesOnTheScreen();
    void everyControlCanBeReached_data();
    void everyControlCanBeReached();
    void layoutThatFitsStaysAsDesigned();
    void longMessageKeepsTheWidth();

private:
    std::unique_ptr<TMainForm> makeForm();
    // Whether the designed client area (725 x 479 with the status line) and the frame fit.
    static bool layoutFits(const TMainForm &form);

    QTemporaryDir m_dir;
    FakePlatform m_platform;
};

void SmallScreenTest::init()
{
    QVERIFY(m_dir.isValid());
    m_platform = FakePlatform::inFolder(m_dir.path());
    QFile::remove(FormStorage::settingsFile(m_platform.executable));
    // The screen this run was given, so that a run on the wrong screen cannot pass unnoticed.
    const QStringList size = qEnvironmentVariable("EXPECTED_SCREEN").split(u'x');
    QCOMPARE(size.size(), 2);
    const QSize expected(size[0].toInt(), size[1].toInt());
    QVERIFY(QGuiApplication::primaryScreen());
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), expected);
}

std::unique_ptr<TMainForm> SmallScreenTest::makeForm()
{
    auto form = std::make_unique<TMainForm>(m_platform);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        qWarning("the window was not shown");
    return form;
}

bool SmallScreenTest::layoutFits(const TMainForm &form)
{
    const QRect frame = form.frameGeometry();
    const QSize margins = frame.size() - form.size();
    const QSize available = form.screen()->availableGeometry().size();
    return available.width() >= 725 + margins.width() &&
           available.height() >= 479 + margins.height();
}

void SmallScreenTest::windowLiesOnTheScreen()
{
    auto form = makeForm();
    const QRect available = form->screen()->availableGeometry();
    QVERIFY2(available.contains(form->frameGeometry()),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                            .arg(form->frameGeometry().x())
                            .arg(form->frameGeometry().y())
                            .arg(form->frameGeometry().width())
                            .arg(form->frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
}

void SmallScreenTest::everyControlCanBeReached_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name :
         {"PlzEd", "EintragenBtn", "ShowMapsBtn", "DelOneBtn", "DelCompletePLZBtn", "LandCombo",
          "AboutBtn", "BitBtn1", "CSVExportBtn", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5",
          "StatusLabel"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Scrolled to, the control lies whole in the window's visible part.
void SmallScreenTest::everyControlCanBeReached()
{
    QFETCH(QString, name);
    auto form = makeForm();
    auto *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    if (control == form->StatusLabel) {
        // The line stands below the scrolled part, always in sight.
        QVERIFY(form->rect().contains(form->StatusLabel->geometry()));
        QVERIFY(form->StatusLabel->isVisible());
        return;
    }
    form->ContentScroll->ensureWidgetVisible(control, 0, 0);
    QWidget *viewport = form->ContentScroll->viewport();
    const QRect shown(control->mapTo(viewport, QPoint(0, 0)), control->size());
    QVERIFY2(viewport->rect().contains(shown), qPrintable(name));
    QVERIFY(
        form->rect().contains(QRect(viewport->mapTo(form.get(), QPoint(0, 0)), viewport->size())));
    // The list gives up height, but keeps a few rows.
    QVERIFY(form->ListView1->height() >= 80);
}

void SmallScreenTest::layoutThatFitsStaysAsDesigned()
{
    auto form = makeForm();
    // Within their panels the controls keep their places on any screen.
    QCOMPARE(form->DelOneBtn->geometry(), QRect(8, 8, 201, 25));
    QCOMPARE(form->BitBtn5->geometry(), QRect(580, 72, 145, 25));
    QCOMPARE(form->PlzEd->geometry(), QRect(80, 8, 161, 37));
    if (!layoutFits(*form)) {
        QVERIFY(form->width() < 725 || form->height() < 479);
        return;
    }
    QCOMPARE(form->size(), QSize(725, 479));
    QVERIFY(!form->ContentScroll->horizontalScrollBar()->isVisible());
    QVERIFY(!form->ContentScroll->verticalScrollBar()->isVisible());
    QCOMPARE(form->Panel1->mapTo(form.get(), QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(form->Panel2->mapTo(form.get(), QPoint(0, 0)), QPoint(0, 479 - 22 - 105));
    QCOMPARE(form->StatusLabel->mapTo(form.get(), QPoint(0, 0)), QPoint(0, 479 - 22));
}

// A message longer than the line is cut short, not the window widened; the tooltip holds it whole.
void SmallScreenTest::longMessageKeepsTheWidth()
{
    auto form = makeForm();
    const QSize before = form->size();
    auto *line = static_cast<StatusLine *>(form->StatusLabel);
    const QString message =
        QStringLiteral("Importiert aus /home/zaehler/Dokumente/Besucherzählung/Sonderausstellung "
                       "Winter 2026/Kasse 2/Tagesliste vom 30. November 2026 (Nachtrag).csv: "
                       "1.499 Einträge in 1.213 Zeilen, 3 Zeilen übersprungen");
    line->setText(message);
    line->setToolTip(QStringLiteral("/home/zaehler/Dokumente"));
    // The layout reacts to the new text on the next turn of the event loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(form->size(), before);
    QVERIFY(form->minimumWidth() <= before.width());
    QVERIFY(form->rect().contains(line->geometry()));
    const QString shown = line->shownText();
    QVERIFY2(shown.endsWith(u'…') && shown.size() < message.size(), qPrintable(shown));
    QVERIFY(line->fontMetrics().horizontalAdvance(shown) <= line->contentsRect().width());
    QHelpEvent help(QEvent::ToolTip, line->rect().center(),
                    line->mapToGlobal(line->rect().center()));
    QCoreApplication::sendEvent(line, &help);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
    QCOMPARE(QToolTip::text(), message + QStringLiteral("\n/home/zaehler/Dokumente"));
    QToolTip::hideText();
}

QTEST_MAIN(SmallScreenTest)
#include "tst_smallscreen.moc"
