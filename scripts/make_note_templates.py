#!/usr/bin/python3
"""Writes the delivery-note templates a new data folder receives: templates/送货单.fr3 (a
241 x 140 mm continuous form) and templates/送货单A4.fr3 (A4 portrait). Both carry the objects
the program fills by name: gsmc, gsdz, dhcz, shrq, shdno, dxje (text) and gsbz (picture)."""

import json
import os
import sys

FRAME = {"sides": "ltrb", "width": 0.2, "color": "#000000"}
MONEY = {"kind": "money", "pattern": "#,##0.00"}
NUMBER = {"kind": "number", "pattern": "0.##"}

# (object key, title, column of sdbst, width weight, format, summed); a column's objects are
# h_key (title), d_key (line) and s_key (total).
COLUMNS = [
    ("bh", "编号/条码", "商品编号", 17, None, False),
    ("gg", "产品规格", "规格型号", 24, None, False),
    ("cc", "出片尺寸", "类别", 15, None, False),
    ("c", "长\n(CM)", "税率", 10, NUMBER, False),
    ("k", "宽\n(CM)", "含税单价", 10, NUMBER, False),
    ("cpsl", "出片\n数量", "出片数量", 11, NUMBER, True),
    ("cpf", "出片费", "散数", 15, MONEY, True),
    ("sl", "制作\n数量", "数量", 11, NUMBER, True),
    ("zzf", "制作费", "售价", 15, MONEY, True),
    ("zps", "总P数", "其它3", 11, NUMBER, True),
    ("jpf", "加P费", "税额", 14, MONEY, True),
    ("sjf", "设计费", "散数单价", 14, MONEY, True),
    ("je", "金额", "金额", 18, MONEY, True),
    ("bz", "备注", "备注", 30, None, False),
]


def text(name, x, y, w, h, value, size=9, family="宋体", bold=False, align=None,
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


def widths(total):
    weight = sum(c[3] for c in COLUMNS)
    out = [round(c[3] * total / weight, 1) for c in COLUMNS]
    out[-1] = round(total - sum(out[:-1]), 1)
    return out


def build(page, body, title_size, name_size, cell_size, row_h):
    ws = widths(body)
    xs = [round(sum(ws[:i]), 2) for i in range(len(ws))]
    hdr = []
    # Letterhead: logo on the left, the company's name and the title centred, address and
    # telephone under them.
    hdr.append({"type": "picture", "name": "gsbz", "x": 0, "y": 0, "width": 24,
                "height": 15, "keepAspect": True})
    hdr.append(text("gsmc", 26, 0, body - 52, 8, "公司名称", size=name_size,
                    family="黑体", bold=True, align="center"))
    hdr.append(text("gsdz", 26, 8, body - 52, 4.5, "公司地址", size=8.5, align="center"))
    hdr.append(text("dhcz", 26, 12.5, body - 52, 4.5, "电话", size=8.5, align="center"))
    hdr.append(text("title", body / 2 - 25, 17, 50, 7, "送  货  单", size=title_size,
                    family="黑体", bold=True, align="center"))
    hdr.append(line("titleLine", body / 2 - 20, 24.2, 40, 0, 0.4))
    hdr.append(text("shdnoLabel", body - 58, 18.5, 14, 5, "单号：", size=9, bold=True))
    hdr.append(text("shdno", body - 44, 18.5, 44, 5, "", size=10, family="黑体",
                    bold=True, color="#c00000"))

    # Customer block: three rows of label and value pairs.
    y0 = 25.5
    rh = 5
    thirds = [0, body * 0.40, body * 0.70]
    spans = [body * 0.40, body * 0.30, body * 0.30]
    rows = [
        [("客户名称：", '[xhbdbst."客户名称"]', "khmc"), ("联系电话：", '[xhbdbst."联系电话"]',
          "lxdh"), ("送货日期：", None, "shrq")],
        [("客户地址：", '[xhbdbst."送货地址"]', "shdz"), ("送货车牌：", '[xhbdbst."送货车牌"]',
          "shcp"), ("业 务 员：", '[xhbdbst."业务员"]', "ywy")],
        [("收款方式：", '[xhbdbst."收款方式"]', "skfs"), ("备    注：", '[xhbdbst."备注"]',
          "bz"), ("开单人员：", '[xhbdbst."开单人员"]', "kdr")],
    ]
    for r, row in enumerate(rows):
        for c, (label, value, name) in enumerate(row):
            x = thirds[c]
            y = y0 + r * rh
            hdr.append(text(name + "Label", x, y, 17, rh, label, size=9, bold=True))
            if name == "shrq":
                hdr.append(text("shrq", x + 17, y, spans[c] - 17, rh, "", size=9))
            else:
                hdr.append(text(name, x + 17, y, spans[c] - 18, rh, value, size=9,
                                wrap=False))
    ty = y0 + 3 * rh + 1
    th = 8
    for i, (key, title, col, _, fmt, _) in enumerate(COLUMNS):
        hdr.append(text("h_" + key, xs[i], ty, ws[i], th, title, size=cell_size,
                        family="黑体", bold=True, align="center", frame=True, fill="#e8e8e8"))
    page_header = {"type": "pageHeader", "name": "PageHeader1", "height": round(ty + th, 2),
                   "objects": hdr}

    data = []
    for i, (key, title, col, _, fmt, _) in enumerate(COLUMNS):
        align = "right" if fmt else ("left" if col in ("备注", "规格型号") else "center")
        data.append(text("d_" + key, xs[i], 0, ws[i], row_h, '[sdbst."%s"]' % col,
                         size=cell_size, align=align, frame=True, fmt=fmt, stretch=True))
    master = {"type": "masterData", "name": "MasterData1", "height": row_h,
              "dataset": "sdbst", "stretch": True, "objects": data}

    summary = []
    first_sum = next(i for i, c in enumerate(COLUMNS) if c[5])
    summary.append(text("s_label", 0, 0, xs[first_sum], row_h + 0.5, "合    计",
                        size=cell_size + 0.5, family="黑体", bold=True, align="center",
                        frame=True, fill="#f4f4f4"))
    for i in range(first_sum, len(COLUMNS)):
        key, title, col, _, fmt, summed = COLUMNS[i]
        value = '[SUM(sdbst."%s")]' % col if summed else ""
        summary.append(text("s_" + key, xs[i], 0, ws[i], row_h + 0.5, value,
                            size=cell_size, bold=col == "金额", align="right", frame=True,
                            fill="#f4f4f4", fmt=fmt if summed else None))
    y = row_h + 0.5
    summary.append(text("dxjeLabel", 0, y, 30, 7, "金额(大写)：", size=9.5, bold=True,
                        frame=True))
    summary.append(text("dxje", 30, y, xs[12] - 30, 7, "", size=10, family="黑体",
                        bold=True, frame=True))
    summary.append(text("je", xs[12], y, body - xs[12], 7, '¥[SUM(sdbst."金额")]', size=10,
                        family="黑体", bold=True, align="right", frame=True, fmt=MONEY))
    y += 8.5
    summary.append(text("tip", 0, y, body, 4.5,
                        "说明：出片费+制作费+加P费+设计费=金额。收货时请当面点清，"
                        "如有质量问题请于三日内提出。", size=7.5))
    y += 6
    sig = [("送货人：", "shrSig"), ("收货人签字：", "qsSig"), ("收货日期：", "qsrqSig")]
    span = body / 3
    for i, (label, name) in enumerate(sig):
        x = i * span
        summary.append(text(name, x, y, span - 6, 6, label, size=9.5, bold=True,
                            valign="bottom"))
        summary.append(line(name + "Line", x + (24 if i == 1 else 17), y + 6,
                            span - 6 - (24 if i == 1 else 17), 0, 0.2))
    report_summary = {"type": "reportSummary", "name": "ReportSummary1",
                      "height": round(y + 7, 2), "objects": summary}

    footer = [
        line("footerLine", 0, 0.5, body, 0, 0.2),
        text("pageNo", 0, 1, 60, 4.5, "第 [PAGE#] 页　共 [TOTALPAGES#] 页", size=8),
        text("xjLabel", xs[12] - 22, 1, 22, 4.5, "本页小计：", size=8, align="right"),
        text("xj", xs[12], 1, ws[12], 4.5, '[SUM(sdbst."金额")]', size=8, align="right",
             fmt=MONEY),
        text("printDate", 62, 1, 45, 4.5, "打印日期：[DATE]", size=8,
             fmt={"kind": "date", "pattern": "yyyy-MM-dd"}),
    ]
    page_footer = {"type": "pageFooter", "name": "PageFooter1", "height": 6, "objects": footer}
    return {"format": "zentavo-report", "version": 1, "page": page,
            "bands": [page_header, master, report_summary, page_footer]}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "templates")
    forms = {
        "送货单.fr3": build({"paper": "Custom", "width": 241, "height": 140,
                             "margins": [7, 5, 7, 5]}, 227, 15, 15, 8, 5.5),
        "送货单A4.fr3": build({"paper": "A4", "width": 210, "height": 297,
                               "margins": [10, 10, 10, 10]}, 190, 16, 17, 7.5, 6.5),
    }
    for name, doc in forms.items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            json.dump(doc, f, ensure_ascii=False, indent=4)
            f.write("\n")


if __name__ == "__main__":
    main()
