#!/usr/bin/python3
"""Writes templates/jhdzd.fr3, the purchase reconciliation statement on A4 portrait: the
company's name ([gsmc]), the title, the date range ([fd], [td]); the rows of dataset "jhbdst"
grouped by supplier with a subtotal each; totals of 数量 and 金额; page numbers."""

import json
import os
import sys

FRAME = {"sides": "ltrb", "width": 0.2, "color": "#000000"}
MONEY = {"kind": "money", "pattern": "#,##0.00"}
NUMBER = {"kind": "number", "pattern": "#,##0.##"}

# (object key, title, column of jhbdst, width in mm, format, summed)
COLUMNS = [
    ("rq", "日期", "日期", 19, None, False),
    ("djbh", "单据编号", "单据编号", 25, None, False),
    ("bh", "商品编号", "商品编号", 22, None, False),
    ("mc", "名称", "名称", 28, None, False),
    ("gg", "规格型号", "规格型号", 20, None, False),
    ("dw", "单位", "单位", 10, None, False),
    ("sl", "数量", "数量", 14, NUMBER, True),
    ("jj", "进价", "进价", 15, MONEY, False),
    ("zk", "折扣(%)", "折扣", 13, NUMBER, False),
    ("je", "金额", "金额", 24, MONEY, True),
]
BODY = 190
ROW = 5.5


def text(name, x, y, w, h, value, size=8.5, bold=False, align=None, frame=False, fill=None,
         fmt=None, family="宋体"):
    o = {"type": "text", "name": name, "x": round(x, 2), "y": round(y, 2),
         "width": round(w, 2), "height": round(h, 2), "text": value,
         "font": {"family": family, "size": size}, "valign": "center", "wordWrap": False}
    if bold:
        o["font"]["bold"] = True
    if align:
        o["align"] = align
    if frame:
        o["frame"] = dict(FRAME)
    if fill:
        o["fill"] = fill
    if fmt:
        o["format"] = dict(fmt)
    return o


def xs():
    out, x = [], 0.0
    for c in COLUMNS:
        out.append(x)
        x += c[3]
    assert abs(x - BODY) < 0.01, x
    return out


def sums_row(prefix, label, y, fill, agg):
    objs = []
    pos = xs()
    first = next(i for i, c in enumerate(COLUMNS) if c[5])
    objs.append(text(prefix + "label", 0, y, pos[first], ROW, label, size=9, bold=True,
                     align="center", frame=True, fill=fill, family="黑体"))
    for i in range(first, len(COLUMNS)):
        key, _, col, w, fmt, summed = COLUMNS[i]
        value = '[%s(jhbdst."%s")]' % (agg, col) if summed else ""
        objs.append(text(prefix + key, pos[i], y, w, ROW, value, size=8.5, bold=True,
                         align="right", frame=True, fill=fill, fmt=fmt if summed else None))
    return objs


def build():
    pos = xs()
    hdr = [
        text("gsmc", 0, 0, BODY, 8, "[gsmc]", size=15, bold=True, align="center",
             family="黑体"),
        text("title", 0, 8.5, BODY, 7, "进 货 对 账 单", size=13, bold=True, align="center",
             family="黑体"),
        text("range", 0, 17, BODY * 0.6, 5,
             "日期范围：[IIF(fd = '', '全部日期', fd & ' 至 ' & td)]", size=9),
        text("gysbox", BODY * 0.6, 17, BODY * 0.4, 5,
             "供应商：[IIF(gys = '', '全部', gys)]", size=9, align="right"),
    ]
    for i, (key, title, col, w, fmt, _) in enumerate(COLUMNS):
        hdr.append(text("h_" + key, pos[i], 23, w, 6, title, size=8.5, bold=True,
                        align="center", frame=True, fill="#e8e8e8", family="黑体"))
    bands = [{"type": "pageHeader", "name": "PageHeader1", "height": 29, "objects": hdr}]
    bands.append({"type": "groupHeader", "name": "GroupHeader1", "height": 6.5,
                  "condition": 'jhbdst."供应商"',
                  "objects": [text("g_gys", 0, 0.5, BODY, 6, '供应商：[jhbdst."供应商"]',
                                   size=9, bold=True, family="黑体")]})
    data = []
    for i, (key, title, col, w, fmt, _) in enumerate(COLUMNS):
        align = "right" if fmt else ("center" if key in ("rq", "dw") else "left")
        data.append(text("d_" + key, pos[i], 0, w, ROW, '[jhbdst."%s"]' % col, align=align,
                         frame=True, fmt=fmt))
    bands.append({"type": "masterData", "name": "MasterData1", "height": ROW,
                  "dataset": "jhbdst", "objects": data})
    bands.append({"type": "groupFooter", "name": "GroupFooter1", "height": ROW + 1,
                  "objects": sums_row("gs_", "小  计", 0, "#f4f4f4", "SUM")})
    bands.append({"type": "reportSummary", "name": "ReportSummary1", "height": ROW + 10,
                  "objects": sums_row("s_", "合  计", 1, "#e8e8e8", "SUM") + [
                      text("sign", 0, ROW + 3, BODY, 5,
                           "供应商确认：                         经办人：", size=9)]})
    bands.append({"type": "pageFooter", "name": "PageFooter1", "height": 6, "objects": [
        text("page", 0, 1, BODY, 5, "第[PAGE#]页  共[TOTALPAGES#]页", size=8.5,
             align="center"),
        text("printed", BODY - 50, 1, 50, 5, "打印日期：[DATE]", size=8, align="right"),
    ]})
    return {"format": "zentavo-report", "version": 1,
            "page": {"paper": "A4", "width": 210, "height": 297, "margins": [10, 10, 10, 10]},
            "bands": bands}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "templates", "jhdzd.fr3")
    with open(out, "w", encoding="utf-8") as f:
        json.dump(build(), f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(out, file=sys.stderr)


if __name__ == "__main__":
    main()
