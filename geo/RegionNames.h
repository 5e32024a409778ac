#pragma once

#include <QString>
#include <QStringView>

// The region names of the country files are GeoNames' own, in the language of each region
// ("Canton de Berne", "Ticino", "Kanton Zürich"); the program's lists speak German.

// The German name of a Land, Bundesland or Kanton as a country file names it ("Bern", "Tessin",
// "Wallis", "Genf", "Zürich"); a name it does not know stays as it is.
QString germanRegionName(QStringView region);

// The Bundesland a Kreis key lies in, from its first two digits (the Länder's official numbers:
// "12066" is in Brandenburg); empty for a key of none.
QString landOfKreisKey(QStringView key);

// Whether a code is one of Liechtenstein's (9485 to 9498), which the Swiss file holds.
bool isLiechtensteinCode(QStringView code);
