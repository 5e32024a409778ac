// The offline map's writer of table texts: its quick way for short plain texts against the one
// escaping every page text goes through.
#include <QRandomGenerator>
#include <QTest>

#include "geo/HtmlText.h"
#include "geo/OfflineMapWriting.h"

class OfflineMapWritingTest : public QObject
{
    Q_OBJECT

private slots:
    // Any text, short or long, plain or not, comes out as the escaping writes it.
    void escapedAsTheEscapingWritesIt()
    {
        QRandomGenerator random(34);
        // Mostly what codes, counts and shares hold, and each character the escaping changes.
        const QString alphabet =
            QString::fromUtf16(u"0123456789,.-% azAZ&<>\"'\\\r\n\t;+=@äöüß€ā") + QChar(0xD83D) +
            QChar(0xDE00);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int plainOnly = random.bounded(0, 2);
            for (int n = random.bounded(0, 40); n > 0; --n)
                text += alphabet[random.bounded(0, plainOnly ? 19 : int(alphabet.size()))];
            std::string quick = "<";
            appendEscaped(quick, text);
            std::string plain = "<";
            appendHtmlText(plain, text, LineBreaks::AsReferences);
            QCOMPARE(QByteArray::fromStdString(quick), QByteArray::fromStdString(plain));
        }
    }
};

QTEST_GUILESS_MAIN(OfflineMapWritingTest)
#include "tst_offlinemapwriting.moc"
