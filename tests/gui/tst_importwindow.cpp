// The import and the open in the window as the user meets them: real message boxes and the real
// progress window, driven under a deadline; and the questions and boxes of an open.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "app/MainUnit.h"
#include "app/QtPlatform.h"
#include "app/SessionBoxes.h"
#include "io/TallyFile.h"
#include "support/CountryFixtures.h"
#include "support/FakePlatform.h"
#include "support/FormCounts.h"
#include "support/ModalDeadline.h"
#include "support/OpenedRows.h"

namespace {

// The desktop's own boxes and progress window; the file dialog and the folders are the test's.
// Each line of work takes 50 ms, so that the progress window shows and takes clicks between
// the lines as it does with a large file.
class SlowPlatform : public QtPlatform
{
public:
    QString folder;
    QString chosen;

    std::optional<QString> chooseOpenFile(const QString &, const QString &) override
    {
        return chosen;
    }
    QString executablePath() const override { return folder + "/program/brivola"; }
    std::optional<QString> userDataFolder() const override { return folder + "/data"; }

    class Slow : public Progress
    {
    public:
        explicit Slow(std::unique_ptr<Progress> real) : m_real(std::move(real)) {}
        bool update(qint64 done) override
        {
            QThread::msleep(50);
            return m_real->update(done);
        }
        void setWaitingForUser(bool waiting) override { m_real->setWaitingForUser(waiting); }

    private:
        std::unique_ptr<Progress> m_real;
    };
    std::unique_ptr<Progress> startProgress(const QString &label, qint64 total) override
    {
        auto real = QtPlatform::startProgress(label, total);
        QThread::msleep(600); // long enough for the window to show at the first line
        return std::make_unique<Slow>(std::move(real));
    }
};

QProgressDialog *visibleProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *progress = qobject_cast<QProgressDialog *>(widget);
            progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

} // namespace

class ImportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temporary->isValid());
    }
    void boxesComeFirst_data();
    void boxesComeFirst();
    void openAsksOnlyForReadableRows();
    void importSaysWhatNeedsALook_data();
    void importSaysWhatNeedsALook();
    void entryLimitsInTheWindowsWords_data();
    void entryLimitsInTheWindowsWords();

private:
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile file(m_temporary->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test file");
        return file.fileName();
    }

    std::unique_ptr<QTemporaryDir> m_temporary;
};

void ImportWindowTest::boxesComeFirst_data()
{
    QTest::addColumn<int>("optOutAtBox");    // the box whose check box is ticked (from 1; 0: none)
    QTest::addColumn<int>("cancelAfterBox"); // "Abbrechen" after the line of this box (0: none)
    QTest::addColumn<bool>("typeAhead");     // Enter also pressed while the progress shows
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("linesCounted");
    QTest::addColumn<int>("readFirstBoxMs"); // how long the user reads the first box
    QTest::newRow("every box answered with Enter") << 0 << 0 << false << 8 << 8 << 0;
    QTest::newRow("Enter typed ahead between the boxes") << 0 << 0 << true << 8 << 8 << 0;
    QTest::newRow("no more boxes after the second") << 2 << 0 << false << 2 << 8 << 0;
    QTest::newRow("Abbrechen after line 3 of 8") << 0 << 3 << false << 3 << 3 << 0;
    // Longer than the progress window's own timer, which once showed it over the box.
    QTest::newRow("the first box read for five seconds") << 0 << 0 << false << 8 << 8 << 5000;
}

// Each line's box has the keyboard, the progress window never covers it, Enter answers the box,
// and "Abbrechen" stops the import at once, its lines one undo step.
void ImportWindowTest::boxesComeFirst()
{
    QFETCH(int, optOutAtBox);
    QFETCH(int, cancelAfterBox);
    QFETCH(bool, typeAhead);
    QFETCH(int, boxes);
    QFETCH(int, linesCounted);
    QFETCH(int, readFirstBoxMs);
    QByteArray csv = "PLZ;Anzahl\n";
    for (int line = 1; line <= 8; ++line)
        csv += QByteArray::number(10100 + line) + ";1\n";
    SlowPlatform platform;
    platform.folder = m_temporary->path();
    platform.chosen = writeFile("eight.csv", csv);
    TMainForm form(platform);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.addplznow("80331", 2);
    const auto start = form.tally().rows();

    ModalDeadline deadline(20000 + readFirstBoxMs);
    deadline.waitFor("the line boxes of the import");
    int shown = 0;
    bool cancelWanted = false;
    QElapsedTimer reading;
    QStringList faults;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (cancelWanted) {
            if (QProgressDialog *progress = visibleProgress()) {
                cancelWanted = false;
                const auto buttons = progress->findChildren<QPushButton *>();
                if (!buttons.isEmpty())
                    QTest::mouseClick(buttons.constFirst(), Qt::LeftButton);
            }
        }
        auto *box = standingBox();
        if (typeAhead && !box) {
            if (QProgressDialog *progress = visibleProgress()) {
                QWidget *focus = QApplication::focusWidget();
                QTest::keyClick(focus ? focus : progress, Qt::Key_Return);
            }
        }
        if (!box || box->property("answered").toBool())
            return;
        // The window system hands the keyboard over a moment after the box shows: up to a
        // second of polls, then the box that still lacks it is a fault.
        QWidget *focus = QApplication::focusWidget();
        const bool hasKeyboard = focus && (focus == box || box->isAncestorOf(focus));
        const int polls = box->property("polls").toInt() + 1;
        box->setProperty("polls", polls);
        if (!hasKeyboard && polls < 200)
            return;
        // The first box stands while the user reads it; the progress window stays away.
        if (hasKeyboard && shown == 0 && readFirstBoxMs > 0) {
            if (!reading.isValid())
                reading.start();
            if (visibleProgress())
                faults << QStringLiteral("the progress window over the box being read");
            else if (!reading.hasExpired(readFirstBoxMs))
                return;
        }
        box->setProperty("answered", true);
        ++shown;
        if (visibleProgress())
            faults << QStringLiteral("box %1 under the progress window").arg(shown);
        if (box->windowTitle() != QStringLiteral("CSV-Import – Zeile %1").arg(shown + 1) ||
            box->text() != QStringLiteral("PLZ: %1\nAnzahl: 1").arg(10100 + shown))
            faults << QStringLiteral("box %1 titled „%2“: „%3“")
                          .arg(shown)
                          .arg(box->windowTitle(), box->text());
        if (!hasKeyboard) {
            faults << QStringLiteral("box %1 without the keyboard").arg(shown);
            box->accept();
            return;
        }
        if (!box->checkBox() ||
            box->checkBox()->text() != "Keine weiteren Meldungen für diese Datei")
            faults << QStringLiteral("box %1 without its check box").arg(shown);
        else if (shown == optOutAtBox)
            box->checkBox()->setChecked(true);
        if (shown == cancelAfterBox)
            cancelWanted = true;
        QTest::keyClick(focus, Qt::Key_Return);
    });
    poll.start(5);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    poll.stop();
    QVERIFY2(!deadline.expired(), deadline.failure().constData());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("; ")));
    QCOMPARE(shown, boxes);
    QCOMPARE(form.tally().size(), 1 + linesCounted);
    QCOMPARE(openedRows(m_temporary->filePath("data/Quarnet/Brivola/plzsave2.dat")),
             form.tally().rows());
    const QString line = form.StatusLabel->text();
    QVERIFY2(
        cancelAfterBox
            ? line.startsWith(
                  QStringLiteral("CSV-Import abgebrochen nach Zeile %1:").arg(cancelAfterBox + 1))
            : line.startsWith("CSV-Import: 8 Zeilen"),
        qPrintable(line));
    QVERIFY(!visibleProgress());
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(form.PlzEd, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form.tally().rows(), start);
}

// A file without a readable row replaces nothing and says so; a damaged one asks with Nein as
// the answer of Enter.
void ImportWindowTest::openAsksOnlyForReadableRows()
{
    FakePlatform platform = FakePlatform::inFolder(m_temporary->path());
    TMainForm form(platform);
    form.show();
    form.addplznow("80331", 2);
    QByteArray damaged = encodeTallyFile({{"10115", "3", "", "", ""}, {"01067", "1", "", "", ""}});
    damaged.chop(2);
    platform.answers = {Platform::Answer::No, Platform::Answer::No};
    platform.chosenFiles = {writeFile("garbage.plz", QByteArray(3000, '\x7f')),
                            writeFile("damaged.plz", damaged)};
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton); // "Nein": not saved first
    QCOMPARE(platform.messages.size(), std::size_t(1));
    QVERIFY2(platform.messages[0].text.contains("garbage.plz") &&
                 platform.messages[0].text.contains("keine PLZ-Datei"),
             qPrintable(platform.messages[0].text));
    QCOMPARE(counts(form), QStringList{"80331=2"});

    platform.answers = {Platform::Answer::No, Platform::Answer::No};
    QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
    QCOMPARE(platform.questions.back().title, QStringLiteral("Daten öffnen"));
    QVERIFY(platform.questions.back().text.contains("Nur die lesbaren Zeilen öffnen?"));
    QCOMPARE(platform.questions.back().preferred, Platform::Answer::No);
    QCOMPARE(counts(form), QStringList{"80331=2"});
}

void ImportWindowTest::importSaysWhatNeedsALook_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("said"); // in the box after the import; empty: no box
    QTest::newRow("LibreOffice's default, with commas")
        << QByteArray("PLZ,Ort,Anzahl\n10115,Berlin,2\n80331,Muenchen,1\n")
        << QStringList{"CSV-Import: 2 Zeilen", "„CSV Format…“", "Tabellen-Import"};
    QTest::newRow("codes without their zero")
        << QByteArray("PLZ\n1067\n") << QStringList{"1 deutsche PLZ stand ohne"};
    QTest::newRow("a code too long")
        << QByteArray("PLZ\n10115\n123456789012345678901\n")
        << QStringList{"übersprungen, weil ihre PLZ länger als 20 Zeichen ist"};
    QTest::newRow("a first line of data left out")
        << QByteArray("10115\n80331\n")
        << QStringList{"CSV-Import: 1 Zeile, 1 Eintrag:", "erste Zeile nicht importiert („10115“)",
                       "Strg+Z"};
    QTest::newRow("all well") << QByteArray("PLZ\n10115\n80331\n") << QStringList{};
}

// Something that needs a look gets a box after the import; an import that went well gets the
// line alone.
void ImportWindowTest::importSaysWhatNeedsALook()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, said);
    FakePlatform platform = FakePlatform::inFolder(m_temporary->path());
    QVERIFY(writeCountryFixtures(m_temporary->filePath("program/")));
    TMainForm form(platform);
    form.show();
    platform.chosenFiles = {writeFile("import.csv", csv)};
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QCOMPARE(platform.messages.size(), std::size_t(said.isEmpty() ? 0 : 1));
    for (const QString &text : said) {
        QCOMPARE(platform.messages[0].title, QStringLiteral("CSV-Import"));
        QVERIFY2(platform.messages[0].text.contains(text), qPrintable(platform.messages[0].text));
    }
}

void ImportWindowTest::entryLimitsInTheWindowsWords_data()
{
    QTest::addColumn<qint32>("refused");
    QTest::addColumn<QStringList>("atLimit");
    QTest::addColumn<QStringList>("boxes"); // title|text
    QTest::newRow("rows at the limit, each named once")
        << 0 << QStringList{"1001,1009", "1001"}
        << QStringList{"Höchstzahl erreicht|Die Anzahl von 1001,1009; 1001 steht bereits bei "
                       "2.147.483.647 und kann nicht weiter erhöht werden."};
    QTest::newRow("comma entries refused")
        << 10001 << QStringList{}
        << QStringList{"Zu viele Einträge|„1,2“ enthält ein Komma und wird darum nie in einer "
                       "vorhandenen Zeile gezählt: jeder Eintrag gäbe eine neue Zeile. Die 10.001 "
                       "Einträge wurden nicht übernommen; mehr als 10.000 auf einmal sind nicht "
                       "möglich."};
}

// What the session tells its listener of entries that could not count, the window shows in its
// own words, one stop box each.
void ImportWindowTest::entryLimitsInTheWindowsWords()
{
    QFETCH(qint32, refused);
    QFETCH(QStringList, atLimit);
    QFETCH(QStringList, boxes);
    FakePlatform platform;
    SessionBoxes window(platform);
    EntryOutcome outcome;
    outcome.refusedEntries = refused;
    outcome.rowsAtCountLimit = atLimit;
    window.entryLimits(QString::fromUtf8(refused > 0 ? "1,2" : "1001"), outcome);
    QStringList shown;
    for (const auto &box : platform.messages) {
        QCOMPARE(box.icon, Platform::Icon::Stop);
        shown << box.title + u'|' + box.text;
    }
    QCOMPARE(shown, boxes);
}

QTEST_MAIN(ImportWindowTest)
#include "tst_importwindow.moc"
