// The desktop's own answers that the program relies on, under the locale the test runs in.
#include <QApplication>
#include <QTest>

#include "app/QtPlatform.h"

class QtPlatformTest : public QObject
{
    Q_OBJECT

private slots:
    void decimalSeparatorFollowsLocale()
    {
        QCOMPARE(QtPlatform().decimalSeparator(), qEnvironmentVariable("EXPECTED_SEPARATOR"));
    }
    void userDataFolder()
    {
        QCOMPARE(QtPlatform().userDataFolder(), qEnvironmentVariable("XDG_DATA_HOME"));
    }
};

QTEST_MAIN(QtPlatformTest)
#include "tst_qtplatform.moc"
