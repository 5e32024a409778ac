// Writes the map page for a small table whose texts try everything a file from elsewhere could
// put into a page. Arguments: the program folder (holding markerwithlabel.js) and the user data
// folder. Prints the page's path.
#include <cstdio>

#include <QCoreApplication>

#include "geo/MapPages.h"
#include "session/TallySession.h"
#include "support/FakePlatform.h"

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 3)
        return 2;
    FakePlatform platform;
    platform.dataFolder = QString::fromLocal8Bit(argv[2]);
    TallySession session(QString::fromLocal8Bit(argv[1]), platform);
    const std::vector<TallyRow> rows{
        {"10115,10117", "3", "42,86", "52.5323", "13.3846"},
        {"</script><script>window.ran('caption')</script>", "2", "28,57", "48.1374", "11.5755"},
        {"<img src=x onerror=\"window.ran('img')\">", "<b onmouseover=window.ran('label')>1</b>",
         "14,29", "50.9375", "6.9603"},
        {"nowhere", "1", "0,00", "", ""},
        {"quote \" and ' and \\ back\r\nnext", "1", "14,29", " 53.5511", "10.0014 "},
    };
    for (const TallyRow &row : rows)
        session.model().appendRow(row);
    const auto page =
        MapPages(session.programFolder())
            .writeMapPage(session.table().rows(), session.GetProgramDir(true), MapSettings());
    if (!page)
        return 1;
    std::printf("%s\n", qPrintable(*page));
    return 0;
}
