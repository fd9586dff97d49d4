"""Reads an XLSX file with openpyxl and prints what a spreadsheet user would see, as JSON.

Usage: check_xlsx.py FILE
Output: {"sheets": [{"name", "freeze", "widths": {column: width}, "cells": [[ref, value, bold], ...]}]}
"""
import json
import sys

from openpyxl import load_workbook


def describe(path):
    workbook = load_workbook(path)
    sheets = []
    for sheet in workbook.worksheets:
        cells = []
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is not None:
                    cells.append([cell.coordinate, cell.value, bool(cell.font.b)])
        widths = {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.customWidth}
        sheets.append({"name": sheet.title, "freeze": sheet.freeze_panes, "widths": widths, "cells": cells})
    return {"sheets": sheets}


if __name__ == "__main__":
    json.dump(describe(sys.argv[1]), sys.stdout, ensure_ascii=False)
