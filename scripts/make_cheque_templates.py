#!/usr/bin/python3
"""Writes the cheque picture of the cheque window (src/cheque/cheque.svg) and the four cheque
templates a new data folder receives (templates/gsxjhd.fr3, gsxjzd.fr3, wcgzphd.fr3,
wcgzpzd.fr3) from one table of field positions, so that every entry box of the window and
every object of the templates sits on the same field of the form.

The form is the standard Chinese bank cheque, 225 x 80 mm: the counterfoil (存根) on the left
55 mm, the cheque itself on the right 170 mm. The templates print only the filled-in texts
(overlay printing onto the pre-printed form). Every template is laid out as the cheque reads,
landscape. "横打" feeds the form long edge first: the sheet is the cheque as it reads. "纵打"
feeds it short edge first, left end leading: the page carries "rotate": 90, so the sheet that
goes through the printer is 80 mm wide and 225 (170) mm long, and the cheque's content is turned
a quarter clockwise on it (its top edge along the sheet's right edge)."""

import json
import os
import sys

STUB = 55.0      # counterfoil width
WIDTH = 225.0
HEIGHT = 80.0
CELL = 5.0       # digit cell of the amount box
CELLS = 11
CELLS_X = 223.0 - CELLS * CELL   # left edge of the first digit cell
DIGITS_Y = 32.0
DIGITS_H = 10.0
# DejaVu Sans Mono advances 1233/2048 em per character: this size gives one cell per digit.
DIGIT_PT = CELL / (1233.0 / 2048.0) / 25.4 * 72.0

# (object name, x, y, width, height, font size, counterfoil?, alignment)
FIELDS = [
    # counterfoil
    ("cgyx", 3, 4, 49, 6, 10.5, True, "center"),
    ("fjxx1", 3, 20, 49, 5, 9, True, None),
    ("fjxx2", 3, 25.5, 49, 5, 9, True, None),
    ("fjxx3", 3, 31, 49, 5, 9, True, None),
    ("yyx", 15.5, 37, 10.5, 5, 9, True, "center"),
    ("mmx", 29, 37, 6, 5, 9, True, "center"),
    ("ddx", 38, 37, 6, 5, 9, True, "center"),
    ("cskr", 15, 43.5, 37, 5.5, 9, True, None),
    ("cje", 15, 50, 37, 5.5, 9, True, None),
    ("cyt", 15, 56.5, 37, 5.5, 9, True, None),
    ("zg", 15, 69.5, 13, 5.5, 9, True, None),
    ("hj", 36, 69.5, 16, 5.5, 9, True, None),
    # cheque
    ("yxmc", 78, 3.5, 62, 7, 14, False, "right"),
    ("yyd", 89, 13, 18, 6, 10.5, False, "center"),
    ("mmd", 110, 13, 12, 6, 10.5, False, "center"),
    ("ddd", 125, 13, 14, 6, 10.5, False, "center"),
    ("fkh", 168, 13, 55, 6, 10, False, None),
    ("skr", 77, 20, 70, 6, 10.5, False, None),
    ("cprzh", 168, 20, 55, 6, 10, False, None),
    ("jedx", 80, 29, 86, 11, 12, False, None),
    ("yt", 77, 44, 70, 6, 10.5, False, None),
    ("mm", 162, 44, 61, 6, 10.5, False, None),
]
# Boxes of the window that print nothing themselves.
WINDOW_BOXES = [
    ("jexx", CELLS_X - 7, DIGITS_Y, CELLS * CELL + 7, DIGITS_H),  # the amount box
    ("bb", 64.5, 28, 15, 6.5),                                      # currency drop-down
    ("rq", 187, 3.5, 36, 6.5),                                      # date picker
]

INK = "#2f6b4f"
PAPER = "#eef6ee"


def svg():
    out = []
    w = out.append
    w('<svg xmlns="http://www.w3.org/2000/svg" width="%gmm" height="%gmm" '
      'viewBox="0 0 %g %g">' % (WIDTH, HEIGHT, WIDTH, HEIGHT))

    def text(x, y, s, size=3.2, anchor="start", weight="normal", fill=INK, family="Noto Serif CJK SC"):
        w('<text x="%g" y="%g" font-family="%s" font-size="%g" font-weight="%s" '
          'text-anchor="%s" fill="%s">%s</text>' % (x, y, family, size, weight, anchor, fill, s))

    def line(x1, y1, x2, y2, width=0.2, dash=None):
        extra = ' stroke-dasharray="%s"' % dash if dash else ""
        w('<line x1="%g" y1="%g" x2="%g" y2="%g" stroke="%s" stroke-width="%g"%s/>'
          % (x1, y1, x2, y2, INK, width, extra))

    def rect(x, y, width, height, stroke=0.25, fill="none"):
        w('<rect x="%g" y="%g" width="%g" height="%g" fill="%s" stroke="%s" stroke-width="%g"/>'
          % (x, y, width, height, fill, INK, stroke))

    # paper, a fine guilloche-like pattern, and the perforation between the two parts
    w('<rect x="0" y="0" width="%g" height="%g" fill="#fbfdfb"/>' % (WIDTH, HEIGHT))
    w('<rect x="%g" y="0" width="%g" height="%g" fill="%s"/>' % (STUB, WIDTH - STUB, HEIGHT, PAPER))
    for i in range(0, 40):
        y = 2 * i
        w('<path d="M%g %g q10 -2 20 0 t20 0 t20 0 t20 0 t20 0 t20 0 t20 0 t20 0 t20 0" '
          'fill="none" stroke="#d8ebdc" stroke-width="0.15"/>' % (STUB, y + 1))
    rect(0.3, 0.3, WIDTH - 0.6, HEIGHT - 0.6, 0.4)
    line(STUB, 0, STUB, HEIGHT, 0.3, "1,0.8")

    # counterfoil
    line(3, 10, 52, 10)
    text(27.5, 14, "支 票 存 根", 3.6, "middle", "bold")
    text(3, 18.8, "附加信息", 2.8)
    for y in (25, 30.5, 36):
        line(3, y, 52, y, 0.15)
    text(3, 41, "出票日期", 2.8)
    text(26.3, 41, "年", 2.8)
    text(35.3, 41, "月", 2.8)
    text(44.3, 41, "日", 2.8)
    line(15.5, 42, 47, 42, 0.15)
    rect(2, 43, 51, 19.5, 0.2)
    text(3.5, 47.6, "收款人：", 2.8)
    line(2, 49.5, 53, 49.5, 0.15)
    text(3.5, 54.1, "金　额：", 2.8)
    line(2, 56, 53, 56, 0.15)
    text(3.5, 60.6, "用　途：", 2.8)
    text(3, 73.6, "单位主管", 2.8)
    text(29, 73.6, "会计", 2.8)
    line(15, 75, 28, 75, 0.15)
    line(36, 75, 52, 75, 0.15)

    # cheque
    text(141, 9.5, "支　票", 5.2, "start", "bold")
    line(78, 11, 175, 11, 0.2)
    text(190, 11.8, "No.", 2.6)
    # the payment period, written top to bottom in the left margin of the cheque
    for i, ch in enumerate("付款期限自出票之日起十天"):
        text(59.5, 20 + i * 4.6, ch, 2.9, "middle")
    text(65, 17.5, "出票日期（大写）", 3)
    text(107.4, 17.5, "年", 3)
    text(122.4, 17.5, "月", 3)
    text(139.4, 17.5, "日", 3)
    text(150, 17.5, "付款行名称：", 3)
    text(65, 24.5, "收款人：", 3)
    text(150, 24.5, "出票人账号：", 3)
    for y in (19, 26):
        line(89, y, 142, y, 0.15) if y == 19 else line(77, y, 147, y, 0.15)
        line(168, y, 223, y, 0.15)
    # amount block
    rect(63, 27, 160, 15, 0.3)
    text(66, 38.5, "（大写）", 2.8)
    line(80, 27, 80, 42, 0.2)
    line(CELLS_X - 7, 27, CELLS_X - 7, 42, 0.2)
    units = "亿千百十万千百十元角分"
    line(CELLS_X, DIGITS_Y, 223, DIGITS_Y, 0.15)
    for i in range(CELLS):
        x = CELLS_X + i * CELL
        line(x, 27, x, 42, 0.3 if i in (2, 5, 8) else 0.12)
        text(x + CELL / 2, 30.8, units[i], 2.6, "middle")
    text(65, 48.5, "用途", 3)
    line(77, 50, 147, 50, 0.15)
    text(150, 48.5, "密码", 3)
    line(162, 50, 223, 50, 0.15)
    text(150, 55.5, "行号", 3)
    line(162, 57, 223, 57, 0.15)
    text(65, 55.5, "上列款项请从", 3)
    text(65, 61.5, "我账户内支付", 3)
    text(65, 74, "出票人签章", 3)
    text(170, 74, "复核", 3)
    text(196, 74, "记账", 3)

    # the entry boxes, invisible: the window places its editors on them
    for name, x, y, width, height, *_ in FIELDS:
        w('<rect id="box-%s" x="%g" y="%g" width="%g" height="%g" fill="none" stroke="none"/>'
          % (name, x, y, width, height))
    for name, x, y, width, height in WINDOW_BOXES:
        w('<rect id="box-%s" x="%g" y="%g" width="%g" height="%g" fill="none" stroke="none"/>'
          % (name, x, y, width, height))
    w('</svg>')
    return "\n".join(out) + "\n"


def text_object(name, x, y, width, height, size, align, family="宋体"):
    o = {"type": "text", "name": name, "x": round(x, 2), "y": round(y, 2),
         "width": round(width, 2), "height": round(height, 2), "text": "",
         "font": {"family": family, "size": round(size, 2)}, "valign": "center",
         "wordWrap": name == "jedx"}
    if align:
        o["align"] = align
    return o


def template(with_stub, portrait_feed):
    dx = 0.0 if with_stub else -STUB
    objects = []
    for name, x, y, width, height, size, stub, align in FIELDS:
        if stub and not with_stub:
            continue
        objects.append(text_object(name, x + dx, y, width, height, size, align))
    # The digits right-aligned so that each falls into its cell; the text's inner edge sits
    # half a millimetre inside the object.
    jexx = text_object("jexx", CELLS_X - 12 + dx, DIGITS_Y, CELLS * CELL + 12.5, DIGITS_H,
                       DIGIT_PT, "right", "DejaVu Sans Mono")
    objects.append(jexx)
    page_w = WIDTH if with_stub else WIDTH - STUB
    page = {"paper": "Custom", "width": page_w, "height": HEIGHT, "margins": [0, 0, 0, 0]}
    if portrait_feed:
        page["rotate"] = 90
    return {"format": "zentavo-report", "version": 1,
            "page": page,
            "bands": [{"type": "masterData", "name": "Cheque", "height": HEIGHT,
                       "objects": objects}]}


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, "src", "cheque", "cheque.svg"), "w", encoding="utf-8") as f:
        f.write(svg())
    # file name: (with counterfoil, fed short edge first)
    forms = {"gsxjhd.fr3": (True, False), "gsxjzd.fr3": (True, True),
             "wcgzphd.fr3": (False, False), "wcgzpzd.fr3": (False, True)}
    for name, (stub, portrait_feed) in forms.items():
        with open(os.path.join(root, "templates", name), "w", encoding="utf-8") as f:
            json.dump(template(stub, portrait_feed), f, ensure_ascii=False, indent=4)
            f.write("\n")


if __name__ == "__main__":
    main()
