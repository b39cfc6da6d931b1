#!/usr/bin/python3
"""Writes the invoice templates a new data folder receives:

- zzsfp.fr3: the VAT invoice printed onto the pre-printed special invoice form (240 x 140 mm):
  only the filled-in texts, no lines or captions of the form (overlay printing);
- zzsfpa4.fr3: the same texts at the same places on plain A4 landscape, with the form's lines
  and captions drawn around them;
- fpqd01.fr3 (24 x 28 cm continuous paper with holes), fpqdA4.fr3 (A4) and fpqd02.fr3 (A4):
  sales lists of the invoice's lines with the totals row;
- zyfpqd.fr3: the special-invoice sales list printed onto its pre-printed form, no totals;
- fp.fr3: the invoice as a plain A4 report with all its lines.

The two invoice templates share one table of positions (FIELDS), so that a text lands on the
same field of the form in both. What the templates read (see templates/README.md): the print
buffer's texts as the variables [Edit1]..[Edit67] (eight boxes per line for the first eight
lines, then the totals of quantity, amount and tax), the invoice head as dataset "hdbst", its
lines as "ddbst" and their totals as "sumdbst" (zsl, zje, zse)."""

import json
import os
import sys

W, H = 240.0, 140.0           # the invoice form
INK = "#7a3b1a"               # the form's own print on A4
FRAME = {"sides": "ltrb", "width": 0.2, "color": "#000000"}
MONEY = {"kind": "money", "pattern": "0.00"}
NUMBER = {"kind": "number", "pattern": "0.#########"}

# The goods table: (caption, left, right) in mm from the form's left edge.
COLUMNS = [
    ("货物或应税劳务名称", 10, 62),
    ("规格型号", 62, 86),
    ("单位", 86, 96),
    ("数量", 96, 114),
    ("单价", 114, 140),
    ("金额", 140, 178),
    ("税率", 178, 190),
    ("税额", 190, 230),
]
ALIGN = ["left", "left", "center", "right", "right", "right", "center", "right"]
TOP, BUYER, GOODS_HEAD, GOODS, TOTAL, CAPITALS, SELLER, BOTTOM = 22, 22, 44, 50, 90, 96, 103, 126
ROW = 5.5       # the rows of the buyer and seller blocks
LINE = 5.0      # the rows of the goods table
SIDE = ["名    称：", "纳税人识别号：", "地址、 电话：", "开户行及账号："]
BUYER_COLS = ["购货单位名称", "购货纳税人识别号", "购货单位地址", "购货单位银行"]
SELLER_COLS = ["销货单位名称", "销货纳税人识别号", "销货单位地址", "销货单位银行"]


def text(name, x, y, w, h, value, size=9.0, align=None, valign="center", family="宋体",
         bold=False, color=None, frame=False, fmt=None, wrap=False, stretch=False, fill=None):
    o = {"type": "text", "name": name, "x": round(x, 2), "y": round(y, 2),
         "width": round(w, 2), "height": round(h, 2), "text": value,
         "font": {"family": family, "size": size}, "valign": valign, "wordWrap": wrap}
    if bold:
        o["font"]["bold"] = True
    if align:
        o["align"] = align
    if color:
        o["color"] = color
    if frame:
        o["frame"] = dict(FRAME)
    if fmt:
        o["format"] = dict(fmt)
    if stretch:
        o["stretch"] = True
    if fill:
        o["fill"] = fill
    return o


def line(name, x1, y1, x2, y2, width=0.25):
    return {"type": "line", "name": name, "x": x1, "y": y1, "width": round(x2 - x1, 2),
            "height": round(y2 - y1, 2), "lineWidth": width}


def field(column):
    return '[hdbst."%s"]' % column


# The filled-in texts of the invoice form: (name, x, y, width, height, text, size, align,
# family, format).
def fields():
    out = [
        ("fphm", 188, 7, 40, 6, field("发票号码"), 12, "left", "宋体", None),
        ("kprq", 188, 15, 40, 5, field("开票日期"), 9, "left", "宋体",
         {"kind": "date", "pattern": "yyyy年MM月dd日"}),
    ]
    names = ["gfmc", "gfsh", "gfdz", "gfyh"]
    for i, col in enumerate(BUYER_COLS):
        out.append((names[i], 45, BUYER + 0.25 + i * ROW, 82, 5, field(col), 9, "left", "宋体",
                    None))
    for i in range(4):
        out.append(("mm%d" % (i + 1), 137, BUYER + 0.25 + i * ROW, 92, 5,
                    field("密码%d" % (i + 1)), 10.5, "left", "DejaVu Sans Mono", None))
    for k in range(8):
        for c, (caption, left, right) in enumerate(COLUMNS):
            box = k * 8 + c + 1
            out.append(("h%dc%d" % (k + 1, c + 1), left + 0.8, GOODS + 0.1 + k * LINE,
                        right - left - 1.6, LINE - 0.2, "[Edit%d]" % box, 9, ALIGN[c], "宋体",
                        None))
    out += [
        ("hjsl", 96.8, TOTAL + 0.5, 16.4, 5, "[Edit65]", 9, "right", "宋体", None),
        ("hjje", 140.8, TOTAL + 0.5, 36.4, 5, "￥[Edit66]", 9, "right", "宋体", None),
        ("hjse", 190.8, TOTAL + 0.5, 38.4, 5, "￥[Edit67]", 9, "right", "宋体", None),
        ("dxje", 60, CAPITALS + 0.5, 98, 6, field("大写金额"), 10.5, "left", "宋体", None),
        ("xxje", 180, CAPITALS + 0.5, 49, 6, field("小写金额"), 10.5, "left", "宋体",
         {"kind": "money", "pattern": "￥0.00"}),
    ]
    names = ["xfmc", "xfsh", "xfdz", "xfyh"]
    for i, col in enumerate(SELLER_COLS):
        out.append((names[i], 45, SELLER + 0.25 + i * ROW, 82, 5, field(col), 9, "left", "宋体",
                    None))
    out += [
        ("bz", 137, SELLER + 0.5, 92, 21, field("备注"), 9, "left", "宋体", None),
        ("skr", 24, BOTTOM + 2, 36, 5, field("收款人"), 9, "left", "宋体", None),
    ]
    return out


def field_objects():
    objs = []
    for name, x, y, w, h, value, size, align, family, fmt in fields():
        o = text(name, x, y, w, h, value, size=size, align=align, family=family, fmt=fmt,
                 wrap=(name == "bz"))
        if name == "bz":
            o["valign"] = "top"
        objs.append(o)
    return objs


def form_objects():
    """The lines and captions of the form, for printing on plain paper."""
    objs = []
    n = [0]

    def ln(x1, y1, x2, y2, width=0.25):
        n[0] += 1
        o = line("fl%d" % n[0], x1, y1, x2, y2, width)
        objs.append(o)

    def cap(x, y, w, h, value, size=9.0, align="left", bold=False):
        n[0] += 1
        objs.append(text("fc%d" % n[0], x, y, w, h, value, size=size, align=align, color=INK,
                         bold=bold))

    def vertical(x, y1, y2, chars, size=9.0):
        step = (y2 - y1) / len(chars)
        for i, ch in enumerate(chars):
            cap(x, y1 + i * step, 7, step, ch, size=size, align="center")

    cap(60, 3, 120, 10, "增值税专用发票", size=20, align="center", bold=True)
    ln(92, 14, 148, 14, 0.4)
    ln(92, 15, 148, 15, 0.4)
    cap(100, 15.5, 40, 5, "发  票  联", size=9, align="center")
    cap(178, 7, 10, 6, "No", size=12, bold=True)
    cap(168, 15, 20, 5, "开票日期：")
    # Outer frame and the rows.
    ln(10, TOP, 230, TOP, 0.4)
    ln(10, BOTTOM, 230, BOTTOM, 0.4)
    ln(10, TOP, 10, BOTTOM, 0.4)
    ln(230, TOP, 230, BOTTOM, 0.4)
    for y in (GOODS_HEAD, CAPITALS, SELLER):
        ln(10, y, 230, y)
    ln(10, GOODS, 230, GOODS, 0.15)
    ln(10, TOTAL, 230, TOTAL, 0.15)
    # Buyer and seller blocks with the cipher area and the remarks.
    for y1, y2, side, right in ((BUYER, GOODS_HEAD, "购货单位", "密码区"),
                                (SELLER, BOTTOM, "销货单位", "备注")):
        ln(17, y1, 17, y2)
        ln(128, y1, 128, y2)
        ln(135, y1, 135, y2)
        vertical(10, y1 + 1, y2 - 1, side)
        vertical(128, y1 + 1, y2 - 1, right)
        for i, s in enumerate(SIDE):
            cap(18, y1 + 0.25 + i * ROW, 27, 5, s)
    # The goods table.
    for caption, left, right in COLUMNS[1:]:
        ln(left, GOODS_HEAD, left, CAPITALS)
    for caption, left, right in COLUMNS:
        cap(left, GOODS_HEAD + 0.5, right - left, 5, caption, align="center")
    cap(10, TOTAL + 0.5, 52, 5, "合          计", align="center")
    # The total in words and figures.
    ln(52, CAPITALS, 52, SELLER)
    cap(10, CAPITALS + 0.5, 42, 6, "价税合计（大写）", align="center")
    cap(53, CAPITALS + 0.5, 6, 6, "ⓧ", size=10.5, align="center")
    cap(164, CAPITALS + 0.5, 16, 6, "（小写）")
    # Under the form.
    cap(10, BOTTOM + 2, 14, 5, "收款人：")
    cap(70, BOTTOM + 2, 12, 5, "复核：")
    cap(120, BOTTOM + 2, 14, 5, "开票人：")
    cap(178, BOTTOM + 2, 30, 5, "销货单位：（章）")
    return objs


def invoice(on_a4):
    objs = (form_objects() if on_a4 else []) + field_objects()
    band = {"type": "reportTitle", "name": "Invoice", "height": H, "objects": objs}
    if on_a4:
        # A4 landscape with the form in the middle.
        lm = (297 - W) / 2
        tm = (210 - H) / 2
        page = {"paper": "A4", "width": 297, "height": 210, "margins": [lm, tm, lm, tm]}
    else:
        page = {"paper": "Custom", "width": W, "height": H, "margins": [0, 0, 0, 0]}
    return {"format": "zentavo-report", "version": 1, "page": page, "bands": [band]}


# Sales lists: (key, caption, column of ddbst, width share, align, format).
LIST_COLUMNS = [
    ("xh", "序号", None, 9, "center", None),
    ("mc", "货物（劳务）名称", "货物应税名称", 40, "left", None),
    ("gg", "规格型号", "规格型号", 20, "left", None),
    ("dw", "单位", "单位", 10, "center", None),
    ("sl", "数量", "数量", 16, "right", NUMBER),
    ("dj", "单价", "单价", 22, "right", NUMBER),
    ("je", "金额", "金额", 25, "right", MONEY),
    ("sv", "税率", "税率", 10, "center", None),
    ("se", "税额", "税额", 22, "right", MONEY),
]


def list_xs(body):
    total = sum(c[3] for c in LIST_COLUMNS)
    out, x = [], 0.0
    for c in LIST_COLUMNS:
        w = body * c[3] / total
        out.append((x, w))
        x += w
    return out


def sales_list(title, page, body, totals, overlay=False, subtitle=None, taxpayers=False):
    """A list of every line of the invoice in id order; the head on every page. The overlay
    keeps the places of the texts and leaves out what the pre-printed form carries: the
    title, the captions, the rules and the totals."""
    xs = list_xs(body)
    row = 6.0
    head = []
    y = 0.0
    head.append(text("title", 0, y, body, 9, title, size=15, align="center", bold=True,
                     family="黑体"))
    y += 9
    if subtitle:
        head.append(text("subtitle", 0, y, body, 5, subtitle, size=9, align="center"))
        y += 5
    y += 2
    pairs = [
        ("购买方名称：" if not taxpayers else "购货单位：", field("购货单位名称"),
         "销售方名称：" if not taxpayers else "销货单位：", field("销货单位名称")),
    ]
    if taxpayers:
        pairs.append(("纳税人识别号：", field("购货纳税人识别号"),
                      "纳税人识别号：", field("销货纳税人识别号")))
    pairs.append(("所属增值税专用发票号码：", field("发票号码"),
                  "开票日期：", field("开票日期")))
    half = body / 2
    for i, (l1, v1, l2, v2) in enumerate(pairs):
        lw1 = 40 if "号码" in l1 else 24
        lw2 = 24
        head.append(text("hl%da" % i, 0, y, lw1, 5.5, l1))
        head.append(text("hl%db" % i, half, y, lw2, 5.5, l2))
        o2 = text("hv%db" % i, half + lw2, y, half - lw2, 5.5, v2)
        if "开票日期" in l2:
            o2["format"] = {"kind": "date", "pattern": "yyyy年MM月dd日"}
        head.append(text("hv%da" % i, lw1, y, half - lw1, 5.5, v1))
        head.append(o2)
        y += 6
    head.append(text("pages", body - 40, y, 40, 5.5, "共 [TOTALPAGES#] 页  第 [PAGE#] 页",
                     align="right"))
    head.append(text("unit", 0, y, 60, 5.5, "金额单位：元"))
    y += 6.5
    for (key, caption, col, share, align, fmt), (x, w) in zip(LIST_COLUMNS, xs):
        head.append(text("t" + key, x, y, w, 7, caption, align="center", frame=True,
                         bold=True, fill="#f0f0f0"))
    y += 7
    if overlay:
        head = [o for o in head if o["name"].startswith("hv") or o["name"] == "pages"]
        for o in head:
            if o["name"] == "pages":
                o["text"] = "[TOTALPAGES#]　　　　　[PAGE#]"
    bands = [{"type": "pageHeader", "name": "PageHeader1", "height": round(y, 2),
              "objects": head}]

    data = []
    for (key, caption, col, share, align, fmt), (x, w) in zip(LIST_COLUMNS, xs):
        value = "[LINE#]" if col is None else '[ddbst."%s"]' % col
        if key == "sv":
            value = '[ddbst."税率"]%'
        data.append(text(key, x, 0, w, row, value, align=align, frame=not overlay, fmt=fmt,
                         wrap=(key == "mc"), stretch=True))
    bands.append({"type": "masterData", "name": "Lines", "height": row, "dataset": "ddbst",
                  "stretch": True, "objects": data})

    if totals:
        def cell(key, i, value, fmt=None):
            return text(key, xs[i][0], 0, xs[i][1], 7, value, align="right", frame=True,
                        fmt=fmt)
        summary = [
            text("zjlabel", 0, 0, xs[4][0], 7, "总    计", align="center", frame=True,
                 bold=True),
            cell("zsl", 4, '[sumdbst."zsl"]', NUMBER),
            cell("zdj", 5, ""),
            cell("zje", 6, '[sumdbst."zje"]', MONEY),
            cell("zsv", 7, ""),
            cell("zse", 8, '[sumdbst."zse"]', MONEY),
            text("jshj", 0, 7, body, 7, "价税合计（大写）：" + field("大写金额") +
                 "　　（小写）￥[FORMAT(hdbst.\"小写金额\", '0.00')]", frame=True),
            text("bzlabel", 0, 16, 16, 6, "备注："),
            text("bz", 16, 16, body - 16, 6, field("备注")),
            text("xfz", 0, 24, half, 6, "销售方（章）："),
            text("tkrq", half, 24, half, 6, "填开日期：[DATE]", align="right"),
        ]
        bands.append({"type": "reportSummary", "name": "Totals", "height": 31,
                      "objects": summary})
    return {"format": "zentavo-report", "version": 1, "page": page, "bands": bands}


def invoice_report():
    """The invoice with every line on A4 portrait."""
    body = 186
    half = body / 2
    head = [
        text("title", 0, 0, body, 10, "增值税发票", size=16, align="center", bold=True,
             family="黑体"),
        text("fphm", half, 11, half, 5.5, "发票号码：" + field("发票号码"), align="right"),
        text("kprq", 0, 11, half, 5.5, "开票日期：" + field("开票日期")),
    ]
    head[2]["format"] = {"kind": "date", "pattern": "yyyy年MM月dd日"}
    head.append(text("gfbt", 0, 18, half, 5.5, "购货单位", bold=True))
    head.append(text("mmbt", half, 18, half, 5.5, "密码区", bold=True))
    y = 24
    for i, (s, b, c) in enumerate(zip(SIDE, BUYER_COLS, SELLER_COLS)):
        head.append(text("gl%d" % i, 0, y + i * 5.5, 26, 5.5, s))
        head.append(text("gv%d" % i, 26, y + i * 5.5, half - 28, 5.5, field(b)))
        head.append(text("ml%d" % i, half, y + i * 5.5, half, 5.5,
                         field("密码%d" % (i + 1)), family="DejaVu Sans Mono"))
    y += 4 * 5.5 + 2
    xs = list_xs(body)
    for (key, caption, col, share, align, fmt), (x, w) in zip(LIST_COLUMNS, xs):
        head.append(text("t" + key, x, y, w, 7, caption, align="center", frame=True, bold=True,
                         fill="#f0f0f0"))
    y += 7
    bands = [{"type": "reportTitle", "name": "Head", "height": y, "objects": head}]
    data = []
    for (key, caption, col, share, align, fmt), (x, w) in zip(LIST_COLUMNS, xs):
        value = "[LINE#]" if col is None else '[ddbst."%s"]' % col
        if key == "sv":
            value = '[ddbst."税率"]%'
        data.append(text(key, x, 0, w, 6, value, align=align, frame=True, fmt=fmt,
                         wrap=(key == "mc"), stretch=True))
    bands.append({"type": "masterData", "name": "Lines", "height": 6, "dataset": "ddbst",
                  "stretch": True, "objects": data})
    summary = [
        text("hjlabel", 0, 0, xs[4][0], 7, "合    计", align="center", frame=True, bold=True),
        text("hjsl", xs[4][0], 0, xs[4][1], 7, '[SUM(ddbst."数量")]', align="right",
             frame=True, fmt=NUMBER),
        text("hjdj", xs[5][0], 0, xs[5][1], 7, "", frame=True),
        text("hjje", xs[6][0], 0, xs[6][1], 7, '[SUM(ddbst."金额")]', align="right",
             frame=True, fmt=MONEY),
        text("hjsv", xs[7][0], 0, xs[7][1], 7, "", frame=True),
        text("hjse", xs[8][0], 0, xs[8][1], 7, '[SUM(ddbst."税额")]', align="right",
             frame=True, fmt=MONEY),
        text("jshj", 0, 7, body, 7,
             '价税合计（大写）：[hdbst."大写金额"]　　（小写）￥[FORMAT(hdbst."小写金额", \'0.00\')]',
             frame=True),
    ]
    summary.append(text("xfbt", 0, 16, half, 5.5, "销货单位", bold=True))
    y = 22
    for i, (s, c) in enumerate(zip(SIDE, SELLER_COLS)):
        summary.append(text("xl%d" % i, 0, y + i * 5.5, 26, 5.5, s))
        summary.append(text("xv%d" % i, 26, y + i * 5.5, half - 28, 5.5, field(c)))
    summary.append(text("bzl", half, y, 12, 5.5, "备注："))
    summary.append(text("bz", half + 12, y, half - 12, 22, field("备注"), wrap=True,
                        valign="top"))
    summary.append(text("skr", 0, y + 24, half, 5.5, "收款人：" + field("收款人")))
    bands.append({"type": "reportSummary", "name": "Totals", "height": y + 30,
                  "objects": summary})
    bands.append({"type": "pageFooter", "name": "PageFooter1", "height": 7, "objects": [
        text("pageno", 0, 1, body, 5, "第 [PAGE#] 页  共 [TOTALPAGES#] 页", size=8.5,
             align="center")]})
    return {"format": "zentavo-report", "version": 1,
            "page": {"paper": "A4", "width": 210, "height": 297,
                     "margins": [12, 12, 12, 12]},
            "bands": bands}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    a4 = {"paper": "A4", "width": 210, "height": 297, "margins": [12, 12, 12, 12]}
    files = {
        "zzsfp.fr3": invoice(False),
        "zzsfpa4.fr3": invoice(True),
        # 24 x 28 cm continuous paper: the holes run down both edges.
        "fpqd01.fr3": sales_list("销售货物或者提供应税劳务清单",
                                 {"paper": "Custom", "width": 240, "height": 280,
                                  "margins": [18, 12, 18, 12]}, 204, True),
        "fpqdA4.fr3": sales_list("销售货物或者提供应税劳务清单", a4, 186, True),
        "fpqd02.fr3": sales_list("增值税应税货物或劳务销货清单", a4, 186, True,
                                 subtitle="（本清单与增值税专用发票同时使用）",
                                 taxpayers=True),
        # The pre-printed list form: its captions and rules are on the paper.
        "zyfpqd.fr3": sales_list("销售货物或者提供应税劳务清单", a4, 186, False, overlay=True),
        "fp.fr3": invoice_report(),
    }
    for name, tpl in files.items():
        out = os.path.join(here, "..", "templates", name)
        with open(out, "w", encoding="utf-8") as f:
            json.dump(tpl, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(out, file=sys.stderr)


if __name__ == "__main__":
    main()
