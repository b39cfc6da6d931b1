#!/usr/bin/env bash
# Renders the program's icon (src/app/icons/zentavo.svg) into the PNG sizes the desktop menus
# use, with Qt's own SVG renderer. Run after changing the drawing; the PNGs are committed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat >"$work/render.cpp" <<'CPP'
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    for (int i = 3; i < argc; ++i) {
        const int s = atoi(argv[i]);
        QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        img.save(QString::fromLocal8Bit(argv[2]) + QString("/zentavo-%1.png").arg(s));
    }
}
CPP
g++ -std=c++17 -fPIC "$work/render.cpp" -o "$work/render" $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
QT_QPA_PLATFORM=offscreen "$work/render" "$here/src/app/icons/zentavo.svg" "$here/src/app/icons" \
    16 32 48 64 128 256
