#pragma once

// What the parts of the offline map page share: the rows as the map counts them and the size of
// their circles.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QByteArrayList>

#include "geo/OfflineMap.h"

// The rings of an outline as SVG path data on the map, each closed.
void appendPathData(std::string &page, const std::vector<OutlineRing> &rings);
// A "ring" line's points; nothing when the line does not read.
std::optional<OutlineRing> readRing(const QByteArrayList &words);
// Every region as a path with its code and name, for the script to shade.
void appendRegions(std::string &page, const std::vector<RegionOutline> &regions);
// Rings at the distance bands around the Standort, with their distances, and its mark.
void appendStandort(std::string &page, const MapStandort &standort);

struct Circle
{
    std::size_t row;
    qint32 count;
    MapPoint place;
};

// The rows as the map counts them: a circle for each whole count above 0 at a place, the total
// of the whole counts above 0 (the entries), and of the counts drawn the largest and their sum.
struct CountedRows
{
    std::vector<Circle> circles;
    qint64 total = 0;
    qint64 largest = 0;
    qint64 drawn = 0;
};

// Circles of few entries among many stay visible.
inline constexpr double smallestRadius = 2;

// A circle's radius is unit * sqrt(count): its area says the count.
double circleUnit(const CountedRows &counted);
double radiusFor(qint64 count, double unit);

// The legend, top right over the Baltic Sea and Poland.
void appendLegend(std::string &page, const CountedRows &counted);
