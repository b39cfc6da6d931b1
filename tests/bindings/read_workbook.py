#!/usr/bin/python3
"""Prints the first sheet of an .xlsx workbook as JSON, read with openpyxl: per row a list of
cells, each [value, kind, number format] with kind "n" for numbers and "s" for text."""
import json
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
rows = []
for row in ws.iter_rows(min_row=1, max_row=ws.max_row):
    cells = []
    for c in row:
        if c.value is None:
            cells.append(None)
        elif isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
            cells.append([c.value, "n", c.number_format])
        else:
            cells.append([str(c.value), "s", c.number_format])
    while cells and cells[-1] is None:
        cells.pop()
    rows.append(cells)
print(json.dumps({"sheets": wb.sheetnames, "rows": rows}, ensure_ascii=False))
