#!/usr/bin/python3
"""Writes templates/dzd.fr3, the reconciliation statement a new data folder receives: landscape
A4, the company's letterhead, the customer and date range, every line of dataset "dzdbdst" with
its fees, totals, the amount total in capitals, signature lines for both sides and page
numbers. The program fills the objects gsmc, gsdz, dhcz, khmc, rqfw, dxje (text) and gsbz
(picture)."""

import json
import os
import sys

FRAME = {"sides": "ltrb", "width": 0.2, "color": "#000000"}
MONEY = {"kind": "money", "pattern": "#,##0.00"}
NUMBER = {"kind": "number", "pattern": "0.##"}
DATE = {"kind": "date", "pattern": "yyyy-MM-dd"}
DS = "dzdbdst"

# (object key, title, column of dzdbdst, width weight, format, summed)
COLUMNS = [
    ("rq", "日期", "日期2", 17, DATE, False),
    ("dh", "送货单号", "送货单号", 20, None, False),
    ("kh", "客户名称", "客户名称", 24, None, False),
    ("cp", "送货车牌", "送货车牌", 14, None, False),
    ("yw", "业务员", "业务员", 11, None, False),
    ("bh", "编号/条码", "商品编号", 15, None, False),
    ("mc", "名称", "名称", 20, None, False),
    ("gg", "产品规格", "规格型号", 20, None, False),
    ("cc", "出片尺寸", "类别", 14, None, False),
    ("sl", "数量", "数量", 10, NUMBER, True),
    ("cpf", "出片费", "散数", 14, MONEY, True),
    ("zzf", "制作费", "售价", 14, MONEY, True),
    ("sjf", "设计费", "散数单价", 13, MONEY, True),
    ("jpf", "加P费", "税额", 13, MONEY, True),
    ("je", "金额", "金额", 17, MONEY, True),
    ("bz", "备注", "备注", 20, None, False),
]


def text(name, x, y, w, h, value, size=8, family="宋体", bold=False, align=None,
         valign="center", frame=False, fill=None, fmt=None, stretch=False, wrap=None,
         color=None):
    o = {"type": "text", "name": name, "x": round(x, 2), "y": round(y, 2),
         "width": round(w, 2), "height": round(h, 2), "text": value,
         "font": {"family": family, "size": size}}
    if bold:
        o["font"]["bold"] = True
    if align:
        o["align"] = align
    if valign:
        o["valign"] = valign
    if frame:
        o["frame"] = dict(FRAME)
    if fill:
        o["fill"] = fill
    if fmt:
        o["format"] = dict(fmt)
    if stretch:
        o["stretch"] = True
    if wrap is not None:
        o["wordWrap"] = wrap
    if color:
        o["color"] = color
    return o


def line(name, x, y, w, h, width=0.3):
    return {"type": "line", "name": name, "x": x, "y": y, "width": w, "height": h,
            "lineWidth": width}


def build():
    body = 277.0
    weight = sum(c[3] for c in COLUMNS)
    ws = [round(c[3] * body / weight, 1) for c in COLUMNS]
    ws[-1] = round(body - sum(ws[:-1]), 1)
    xs = [round(sum(ws[:i]), 2) for i in range(len(ws))]

    title = [
        {"type": "picture", "name": "gsbz", "x": 0, "y": 0, "width": 30, "height": 18,
         "keepAspect": True},
        text("gsmc", 40, 0, body - 80, 8, "公司名称", size=16, family="黑体", bold=True,
             align="center"),
        text("gsdz", 40, 8.5, body - 80, 4.5, "公司地址", size=9, align="center"),
        text("dhcz", 40, 13, body - 80, 4.5, "电话", size=9, align="center"),
        text("title", body / 2 - 40, 19, 80, 9, "送 货 对 账 单", size=18, family="黑体",
             bold=True, align="center"),
        line("titleLine1", body / 2 - 32, 28.4, 64, 0, 0.5),
        line("titleLine2", body / 2 - 32, 29.2, 64, 0, 0.2),
        text("khmcLabel", 0, 31, 24, 6, "客户名称：", size=10, bold=True, wrap=False),
        text("khmc", 24, 31, 120, 6, "", size=10, wrap=False),
        text("rqfwLabel", body - 88, 31, 24, 6, "对账日期：", size=10, bold=True, wrap=False),
        text("rqfw", body - 64, 31, 64, 6, "", size=10, align="right", wrap=False),
    ]
    report_title = {"type": "reportTitle", "name": "ReportTitle1", "height": 38, "objects": title}

    hdr = []
    for i, (key, ttl, col, _, fmt, _) in enumerate(COLUMNS):
        hdr.append(text("h_" + key, xs[i], 0, ws[i], 7, ttl, size=8, family="黑体", bold=True,
                        align="center", frame=True, fill="#e8e8e8"))
    page_header = {"type": "pageHeader", "name": "PageHeader1", "height": 7, "objects": hdr}

    data = []
    for i, (key, ttl, col, _, fmt, _) in enumerate(COLUMNS):
        if fmt in (MONEY, NUMBER):
            align = "right"
        elif col in ("日期2", "送货单号", "送货车牌", "类别", "业务员"):
            align = "center"
        else:
            align = "left"
        data.append(text("d_" + key, xs[i], 0, ws[i], 5.5, '[%s."%s"]' % (DS, col), size=7.5,
                         align=align, frame=True, fmt=fmt, stretch=True))
    master = {"type": "masterData", "name": "MasterData1", "height": 5.5, "dataset": DS,
              "stretch": True, "objects": data}

    summary = []
    first = next(i for i, c in enumerate(COLUMNS) if c[5])
    summary.append(text("s_label", 0, 0, xs[first], 6.5, "合    计", size=9, family="黑体",
                        bold=True, align="center", frame=True, fill="#f4f4f4"))
    for i in range(first, len(COLUMNS)):
        key, ttl, col, _, fmt, summed = COLUMNS[i]
        value = '[SUM(%s."%s")]' % (DS, col) if summed else ""
        summary.append(text("s_" + key, xs[i], 0, ws[i], 6.5, value, size=8,
                            bold=col in ("金额", "数量"), align="right", frame=True,
                            fill="#f4f4f4", fmt=fmt if summed else None))
    y = 6.5
    je = next(i for i, c in enumerate(COLUMNS) if c[2] == "金额")
    summary.append(text("dxjeLabel", 0, y, 34, 7, "金额合计(大写)：", size=9.5, bold=True,
                        frame=True))
    summary.append(text("dxje", 34, y, xs[je] - 34, 7, "", size=10, family="黑体", bold=True,
                        frame=True))
    summary.append(text("je", xs[je], y, body - xs[je], 7, '¥[SUM(%s."金额")]' % DS, size=10,
                        family="黑体", bold=True, align="right", frame=True, fmt=MONEY))
    y += 9
    summary.append(text("tip", 0, y, body, 4.5,
                        "说明：以上为本期送货明细，请贵单位核对。如有不符，请于收到本对账单后七日内"
                        "提出；逾期未提出视为确认无误。", size=8))
    y += 9
    half = body / 2
    for side, (label, name) in enumerate([("供货单位(盖章)：", "gfSig"),
                                          ("客户确认(盖章)：", "khSig")]):
        x = side * half
        summary.append(text(name, x, y, 32, 6, label, size=10, bold=True, valign="bottom"))
        summary.append(line(name + "Line", x + 32, y + 6, half - 50, 0, 0.2))
        summary.append(text(name + "Date", x, y + 9, 32, 6, "日    期：", size=10, bold=True,
                            valign="bottom"))
        summary.append(line(name + "DateLine", x + 32, y + 15, half - 50, 0, 0.2))
    report_summary = {"type": "reportSummary", "name": "ReportSummary1",
                      "height": round(y + 17, 2), "objects": summary}

    footer = [
        line("footerLine", 0, 0.5, body, 0, 0.2),
        text("pageNo", body / 2 - 30, 1, 60, 4.5, "第 [PAGE#] 页　共 [TOTALPAGES#] 页", size=8,
             align="center"),
        text("xjLabel", xs[je] - 22, 1, 22, 4.5, "本页小计：", size=8, align="right"),
        text("xj", xs[je], 1, ws[je], 4.5, '[SUM(%s."金额")]' % DS, size=8, align="right",
             fmt=MONEY),
        text("printDate", 0, 1, 50, 4.5, "打印日期：[DATE]", size=8, fmt=DATE),
    ]
    page_footer = {"type": "pageFooter", "name": "PageFooter1", "height": 6, "objects": footer}
    return {"format": "zentavo-report", "version": 1,
            "page": {"paper": "A4", "width": 297, "height": 210, "margins": [10, 8, 10, 8]},
            "bands": [report_title, page_header, master, report_summary, page_footer]}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "templates")
    with open(os.path.join(out, "dzd.fr3"), "w", encoding="utf-8") as f:
        json.dump(build(), f, ensure_ascii=False, indent=4)
        f.write("\n")


if __name__ == "__main__":
    main()
