#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/MainUnit.h"
#include "app/QtPlatform.h"

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brivola"));
    // The interface is German; so are the standard buttons of message boxes.
    QTranslator qtTranslations;
    if (qtTranslations.load(QStringLiteral("qtbase_de"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    QtPlatform platform;
    TMainForm mainForm(platform);
    mainForm.show();
    return QApplication::exec();
}
