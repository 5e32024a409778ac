#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QStringView>

class TallyTable;

// Looks a code up in the coordinate table: true with lat and lon set, or false leaving them.
using LatLonLookup = std::function<bool(QString &lat, QString &lon, const QString &plz)>;

struct EntryOutcome
{
    // Captions of rows that held the code but whose count stands at the 32-bit maximum and so
    // was left as it is.
    QStringList rowsAtCountLimit;
    // Entries of a code holding a comma that were refused: each would have made a row of its
    // own, and a count from a file can ask for two billion of them.
    qint32 refusedEntries = 0;
    // The first row that took the code, as it stood before the re-sort (-1: none took it).
    int countedRow = -1;
    // When that row took the code into its caption (a code of its place): the caption before.
    QString joinedCaption;
    // The code lay in two other countries and the user chose neither place: nothing counted.
    bool declined = false;
    // The country whose file placed the code (a country list index; -1: none).
    int placedIn = -1;
};

struct TallyRow;

// Where the chosen country's file places a code: its latitude and longitude texts.
struct CodePlace
{
    QString lat;
    QString lon;
};

// Looks a code up once: the file's place of it, or nothing when the file does not hold it.
std::optional<CodePlace> placeOf(const QString &code, const LatLonLookup &getlatlon);

// What the country files say of a code for one entry: the place it is counted at (nothing when
// no file holds it), and the places that the other countries' files give the same code.
struct CodePlaces
{
    std::optional<CodePlace> own;
    // The other places, asked for only when a row lies near the code's place but not at it
    // (rarely: most rows lie at it or far off); empty: none.
    std::function<std::vector<CodePlace>()> elsewhere;
};
using PlacesLookup = std::function<CodePlaces(const QString &code)>;
// One country file's lookup as a PlacesLookup: no other country is asked.
PlacesLookup oneFileLookup(LatLonLookup getlatlon);

// Codes of different countries can be equal (924 Swiss codes are Austrian too), so a row that
// holds the code takes it only when it lies at the code's place: when it has no coordinates,
// when the file does not hold the code, or when its coordinates lie within this many km of the
// file's place. Farther apart than that, the row is another country's place of the same code.
inline constexpr double samePlaceKm = 50.0;
// Great-circle distance in km between two points given in degrees.
double distanceKm(double lat1, double lon1, double lat2, double lon2);
// How a row's coordinates stand to a place's: the very same texts; within samePlaceKm, both read
// as decimal numbers (decimalValue); farther apart; or one of the four is no decimal number.
enum class PlaceMatch { Exactly, Near, Far, Unreadable };
// The one rule of "this row stands at that place" (Exactly or Near): the entry's rowTakesCode and
// the place index's row places both ask it.
PlaceMatch placeMatch(QStringView rowLat, QStringView rowLon, QStringView placeLat,
                      QStringView placeLon);
bool rowTakesCode(const TallyRow &row, const std::optional<CodePlace> &filePlace);
// The same, but a row standing exactly at another country's place of the code never takes it:
// entry puts a code only where a file places it, so that row holds the other country's code.
// This keeps one Enter in one row when two countries' places of a code lie close together.
bool rowTakesCode(const TallyRow &row, const CodePlaces &places);

// The text of the input field without leading and trailing characters up to U+0020.
QString trimmedEntry(QStringView text);

// Whether one of the comma-separated parts of a caption is exactly the code.
bool captionHoldsCode(QStringView caption, QStringView code);

// Counts one entry of an already trimmed, non-empty code: in every row that holds it and lies at
// its place (rowTakesCode); else in the first row at the code's coordinates (the code joins its
// caption); else in a new row. Then every percentage is rewritten over the new total. The code
// is looked up at most once. Saving and re-sorting are the caller's; the table stands in the
// order that every change leaves it in. It is a BulkEntry of one entry: every entry, typed or
// imported, counts by that one rule.
//
// Only rows without coordinates, or rows at (or near) the code's own place, take it. A table
// built by entry holds a code at most once per place, so one Enter counts in one row; two rows
// holding one code at one place come only from a file, and both count, as they always did.
EntryOutcome countCode(TallyTable &table, const QString &code, const PlacesLookup &lookup);
EntryOutcome countCode(TallyTable &table, const QString &code, const LatLonLookup &getlatlon);
