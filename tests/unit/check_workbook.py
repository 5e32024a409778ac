"""Reads a workbook exported from a known tally with openpyxl, a peer that shares no code with
the writer, and checks every cell's type and value. Exit status 0 when all match."""
import sys

import openpyxl

COUNTS = [
    ("01067", "Dresden", "Deutschland", 7, 25.00, 51.0493, 13.7381),
    ("10115,10117", "Berlin", "Deutschland", 6, 21.43, 52.5244, 13.38),
    ("1010", "Wien", "Österreich", 5, 17.86, 48.2085, 16.3721),
    ("8001", "Zürich", "Schweiz", 4, 14.29, 47.3769, 8.5417),
    ("99999", None, None, 3, 10.71, None, None),
    ("50667", "Köln", "Deutschland", 2, 7.14, 50.9333, 6.95),
    ("9490", "Vaduz", "Schweiz", 1, 3.57, 47.141, 9.5215),
]
REGIONS = [
    ("Deutschland", "Berlin", 6),
    ("Deutschland", "Nordrhein-Westfalen", 2),
    ("Deutschland", "Sachsen", 7),
    ("Österreich", "Wien", 5),
    ("Schweiz", "Kanton Zürich", 4),
    ("Schweiz", "Liechtenstein", 1),
]
errors = []


def check(sheet, row, col, expected, number_format=None):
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
            or abs(cell.value - expected) > 0.006:
        errors.append(f"{where}: {cell.value!r} ({cell.data_type}), expected number {expected}")
    if number_format and cell.number_format != number_format:
        errors.append(f"{where}: format {cell.number_format!r}, expected {number_format!r}")


book = openpyxl.load_workbook(sys.argv[1])
if book.sheetnames != ["Zählung", "Regionen"]:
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
            check(counts, row, col, value, formats[col - 1])
    regions = book["Regionen"]
    for col, title in enumerate(("Land", "Region", "Anzahl"), 1):
        check(regions, 1, col, title)
    if regions.max_row != len(REGIONS) + 1:
        errors.append(f"{regions.max_row - 1} region rows, expected {len(REGIONS)}")
    for row, values in enumerate(REGIONS, 2):
        for col, value in enumerate(values, 1):
            check(regions, row, col, value)

for error in errors:
    print(error)
sys.exit(1 if errors else 0)
