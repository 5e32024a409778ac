"""Reads a workbook exported from a known tally with openpyxl, a peer that shares no code with
the writer, and checks every cell's type and value. Exit status 0 when all match."""
import datetime
import sys

import openpyxl

TOTAL = 28
# Prozent is the exact share: the table's own text is rounded (25,00; 21,42 …).
COUNTS = [
    ("01067", "Dresden", "Deutschland", 7, 7 * 100 / TOTAL, 51.0493, 13.7381),
    ("10115,10117", "Berlin", "Deutschland", 6, 6 * 100 / TOTAL, 52.5244, 13.38),
    ("1010", "Wien", "Österreich", 5, 5 * 100 / TOTAL, 48.2085, 16.3721),
    ("8001", "Zürich", "Schweiz", 4, 4 * 100 / TOTAL, 47.3769, 8.5417),
    ("99999", None, None, 3, 3 * 100 / TOTAL, None, None),
    ("50667", "Köln", "Deutschland", 2, 2 * 100 / TOTAL, 50.9333, 6.95),
    ("9490", "Vaduz", "Liechtenstein", 1, 1 * 100 / TOTAL, 47.141, 9.5215),
]
# German region names, a sum per country, the entries without a place and the total.
REGIONS = [
    ("Deutschland", "Berlin", 6),
    ("Deutschland", "Nordrhein-Westfalen", 2),
    ("Deutschland", "Sachsen", 7),
    ("Deutschland", "Summe", 15),
    ("Österreich", "Wien", 5),
    ("Österreich", "Summe", 5),
    ("Schweiz", "Zürich", 4),
    ("Schweiz", "Summe", 4),
    ("Liechtenstein", "Liechtenstein", 1),
    ("Liechtenstein", "Summe", 1),
    (None, "ohne Zuordnung", 3),
    ("Gesamt", None, TOTAL),
]
# Germany's entries per Kreis, under their Bundesland: Berlin's code lacks a Kreis in the file.
# Keys stay text with their leading zero.
KREISE = [
    ("Kreisfreie Stadt Köln", "05315", "Nordrhein-Westfalen", 2, 2 * 100 / TOTAL),
    ("Kreisfreie Stadt Dresden", "14612", "Sachsen", 7, 7 * 100 / TOTAL),
    ("ohne Zuordnung", None, None, 6, 6 * 100 / TOTAL),
    ("Summe Deutschland", None, None, 15, 15 * 100 / TOTAL),
]
# From Dresden: Dresden 0 km; Berlin 165.86; Wien 368.42, Köln 475.11, Vaduz 531.90 and
# Zürich 555.81 km, worked out separately. 25 entries have coordinates.
DISTANCES = [
    ("0–10 km", 7, 28.0),
    ("10–25 km", 0, 0.0),
    ("25–50 km", 0, 0.0),
    ("50–100 km", 0, 0.0),
    ("100–250 km", 6, 24.0),
    ("über 250 km", 12, 48.0),
    ("ohne Koordinaten", 3, None),
    # Half of 25 is passed with Berlin (7 + 6), 80 % (20) with Köln (7 + 6 + 5 + 2).
    ("50 % innerhalb von km", 165.86, None),
    ("80 % innerhalb von km", 475.11, None),
    ("Standort", "01067 Dresden", None),
]
# Day, total, then the entries per country (DE, AT) the journal gave for it.
DAYS = [
    (datetime.datetime(2026, 12, 1), 4, 4, 0, 0),
    (datetime.datetime(2026, 12, 2), 0, 0, 0, 0),
    (datetime.datetime(2026, 12, 3), 3, 1, 2, 0),
    ("ohne Zeit", 21, None, None, None),
]
errors = []


def check(sheet, row, col, expected, number_format=None, tolerance=0.006):
    cell = sheet.cell(row=row, column=col)
    where = f"{sheet.title}!{cell.coordinate}"
    if expected is None:
        if cell.value is not None:
            errors.append(f"{where}: {cell.value!r}, expected an empty cell")
        return
    if isinstance(expected, str):
        if cell.data_type != "s" or cell.value != expected:
            errors.append(f"{where}: {cell.value!r} ({cell.data_type}), expected text {expected!r}")
        return
    if cell.data_type != "n" or not isinstance(cell.value, (int, float)) \
            or abs(cell.value - expected) > tolerance:
        errors.append(f"{where}: {cell.value!r} ({cell.data_type}), expected number {expected}")
    if number_format and cell.number_format != number_format:
        errors.append(f"{where}: format {cell.number_format!r}, expected {number_format!r}")


def check_table(sheet, titles, rows, formats=(), tolerance=0.006):
    """Checks a sheet's header, every cell of `rows` below it, and that no row more follows."""
    for col, title in enumerate(titles, 1):
        check(sheet, 1, col, title)
    if sheet.max_row != len(rows) + 1:
        errors.append(f"{sheet.title}: {sheet.max_row - 1} rows, expected {len(rows)}")
    for row, values in enumerate(rows, 2):
        for col, value in enumerate(values, 1):
            number_format = formats[col - 1] if col <= len(formats) else None
            check(sheet, row, col, value, number_format, tolerance)


book = openpyxl.load_workbook(sys.argv[1])
if book.sheetnames != ["Zählung", "Regionen", "Kreise", "Entfernung", "Tage"]:
    errors.append(f"sheets {book.sheetnames}")
else:
    counts = book["Zählung"]
    header = ("PLZ", "Ort", "Land", "Anzahl", "Prozent", "Lat", "Lon")
    for col, title in enumerate(header, 1):
        check(counts, 1, col, title)
        if not counts.cell(row=1, column=col).font.b:
            errors.append(f"header {title} is not bold")
    if counts.freeze_panes != "A2":
        errors.append(f"frozen at {counts.freeze_panes}, expected A2")
    if counts.max_row != len(COUNTS) + 1:
        errors.append(f"{counts.max_row - 1} rows, expected {len(COUNTS)}")
    formats = (None, None, None, None, "0.00", "0.0000", "0.0000")
    for row, values in enumerate(COUNTS, 2):
        for col, value in enumerate(values, 1):
            check(counts, row, col, value, formats[col - 1], 1e-9 if col == 5 else 0.006)
    regions = book["Regionen"]
    check_table(regions, ("Land", "Region", "Anzahl"), REGIONS)
    shares = sum(counts.cell(row=row, column=5).value for row in range(2, len(COUNTS) + 2))
    if abs(shares - 100) > 1e-9:
        errors.append(f"the shares add up to {shares}")
    listed = sum(regions.cell(row=row, column=3).value for row, values in
                 enumerate(REGIONS, 2) if values[1] not in ("Summe", None))
    if listed != TOTAL:
        errors.append(f"the regions and the entries without a place add up to {listed}")
    kreise = book["Kreise"]
    check_table(kreise, ("Kreis", "Schlüssel", "Bundesland", "Einträge", "Anteil"), KREISE,
                (None, None, None, None, "0.00"), 1e-9)
    if not kreise.cell(row=len(KREISE) + 1, column=1).font.b:
        errors.append("the sum of the Kreise is not bold")
    in_kreise = sum(kreise.cell(row=row, column=4).value for row in range(2, len(KREISE) + 1))
    germany = next(values[2] for values in REGIONS if values[:2] == ("Deutschland", "Summe"))
    if in_kreise != germany:
        errors.append(f"the Kreise hold {in_kreise} entries, Germany among the regions {germany}")
    distances = book["Entfernung"]
    check_table(distances, ("Entfernung", "Anzahl", "Anteil"), DISTANCES, tolerance=0.01)
    days = book["Tage"]
    # Every country of the list has its column, with entries on a day or not.
    for col, title in enumerate(("Tag", "Anzahl", "DE", "AT", "CH"), 1):
        check(days, 1, col, title)
    if days.max_column != 5:
        errors.append(f"{days.max_column} day columns, expected 5")
    if days.max_row != len(DAYS) + 1:
        errors.append(f"{days.max_row - 1} day rows, expected {len(DAYS)}")
    for row, (day, count, germany, austria, switzerland) in enumerate(DAYS, 2):
        cell = days.cell(row=row, column=1)
        if isinstance(day, str):
            check(days, row, 1, day)
        elif cell.value != day or not cell.is_date:
            errors.append(f"Tage!A{row}: {cell.value!r}, expected the date {day:%d.%m.%Y}")
        check(days, row, 2, count)
        check(days, row, 3, germany)
        check(days, row, 4, austria)
        check(days, row, 5, switzerland)

for error in errors:
    print(error)
sys.exit(1 if errors else 0)
