#!/usr/bin/python3
"""Writes templates/sptm.fr3, the barcode label sheet a new data folder receives: an A4 sheet
of 60 self-adhesive labels, 5 across and 12 down. Slot n is made of the objects barcode<n>,
dm<n>, h<n>, g<n>, gg<n> and mc<n>; every slot shows the current product of the dataset
"tmbdst": its name, model, output size, the code as a barcode with its digits
(EAN-13 for a valid 13-digit EAN, Code 128 otherwise) and the price."""

import json
import os

COLS = 5
ROWS = 12
MARGINS = [4, 8.5, 4, 8.5]
LABEL_W = (210 - MARGINS[0] - MARGINS[2]) / COLS
LABEL_H = (297 - MARGINS[1] - MARGINS[3]) / ROWS


def text(name, x, y, w, h, value, size, bold=False, align=None, fmt=None):
    o = {"type": "text", "name": name, "x": round(x, 2), "y": round(y, 2),
         "width": round(w, 2), "height": round(h, 2), "text": value,
         "font": {"family": "黑体" if bold else "宋体", "size": size},
         "valign": "center", "wordWrap": False}
    if bold:
        o["font"]["bold"] = True
    if align:
        o["align"] = align
    if fmt:
        o["format"] = fmt
    return o


def slot(n, x, y):
    w = LABEL_W
    return [
        {"type": "barcode", "name": "barcode%d" % n, "x": round(x + 2.5, 2),
         "y": round(y + 8, 2), "width": round(w - 5, 2), "height": 11.2,
         "symbology": "auto", "text": '[tmbdst."商品编号"]', "showText": True},
        text("dm%d" % n, x + w * 0.55, y + 4.6, w * 0.45 - 1.5, 3.4,
             '[tmbdst."出片尺寸"]', 6.5, align="right"),
        text("h%d" % n, x + 1.5, y + 19.4, 9, 3.6, "价格：", 7),
        text("g%d" % n, x + 10.5, y + 19.4, w - 12, 3.6, '￥[tmbdst."制作费"]', 7.5,
             bold=True, fmt={"kind": "money", "pattern": "0.00"}),
        text("gg%d" % n, x + 1.5, y + 4.6, w * 0.55 - 1.5, 3.4,
             '[tmbdst."规格型号"]', 6.5),
        text("mc%d" % n, x + 1.5, y + 0.8, w - 3, 3.8, '[tmbdst."名称"]', 8, bold=True,
             align="center"),
    ]


def main():
    objects = []
    for r in range(ROWS):
        for c in range(COLS):
            objects += slot(r * COLS + c + 1, c * LABEL_W, r * LABEL_H)
    doc = {"format": "zentavo-report", "version": 1,
           "page": {"paper": "A4", "width": 210, "height": 297, "margins": MARGINS},
           "bands": [{"type": "masterData", "name": "Labels",
                      "height": round(ROWS * LABEL_H, 2), "objects": objects}]}
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, "templates", "sptm.fr3"), "w", encoding="utf-8") as f:
        json.dump(doc, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
