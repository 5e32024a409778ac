#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "util/Cp1252.h"

// Small country files for workbook tests, in the country-file format (Windows-1252, tab
// separated). Codes 6900 (Bregenz and Lugano) and 1010 (Wien and Lausanne) exist in two
// countries, so only the coordinates or a country column tell them apart.
inline bool writeCountryFixtures(const QString &programFolder)
{
    const QString files[3][2] = {
        {"de.txt", "1\tSN\tDresden\tDresden\t51.0493\t13.7381\tSachsen\t01067\n"
                   "2\tBE\tBerlin\tBerlin\t52.5244\t13.3800\tBerlin\t10115,10117\n"
                   "3\tNW\tKoeln\tKöln\t50.9333\t6.9500\tNordrhein-Westfalen\t50667\n"
                   "4\tBY\tMuenchen\tMünchen\t48.1372\t11.5755\tBayern\t80331\n"},
        {"at.txt", "1\t9\tWien\tWien\t48.2085\t16.3721\tWien\t1010\n"
                   "2\t8\tBregenz\tBregenz\t47.5031\t9.7471\tVorarlberg\t6900\n"
                   "3\t7\tInnsbruck\tInnsbruck\t47.2654\t11.3928\tTirol\t6020\n"},
        {"ch.txt", "1\tZH\tZuerich\tZürich\t47.3769\t8.5417\tKanton Zürich\t8001\n"
                   "2\tTI\tLugano\tLugano\t46.0037\t8.9511\tTicino\t6900\n"
                   "3\tVD\tLausanne\tLausanne\t46.5197\t6.6323\tVaud\t1010\n"
                   "4\tLI\tVaduz\tVaduz\t47.1410\t9.5215\tLiechtenstein\t9490\n"},
    };
    if (!QDir().mkpath(programFolder))
        return false;
    for (const auto &[name, text] : files) {
        QFile file(programFolder + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(cp1252::encode(text)) < 0)
            return false;
    }
    return true;
}

// The Kreis file beside those country files: Dresden (twice: the first line counts), Berlin's
// 10117 but not 10115, Köln; München's lines are damaged; Austria's 1010 stands in it although
// only German rows have a Kreis.
inline bool writeKreisFixture(const QString &programFolder)
{
    const QByteArray text = "01067\t14612\tKreisfreie Stadt Dresden\n"
                            "10117\t11000\tBerlin, Stadt\n"
                            "50667\t05315\tKreisfreie Stadt K\xc3\xb6ln\r\n"
                            "80331\tx9162\tKreisfreie Stadt M\xc3\xbcnchen\n"
                            "80331\t09162\tKreisfreie Stadt M\xfcnchen\n"
                            "just some text\n"
                            "1010\t90101\tWien\n"
                            "01067\t14628\tLandkreis S\xc3\xa4"
                            "chsische Schweiz-Osterzgebirge\n";
    QFile file(programFolder + "kreise.txt");
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}
