// Draws the images of the main window and the program icon into res/.
// Not part of the build: the PNGs are committed. To draw them again:
//   cmake --build build --target vovudar_drawimages
//   QT_QPA_PLATFORM=offscreen build/app/vovudar_drawimages res
#include <cmath>
#include <cstdio>
#include <functional>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

namespace {

// Every picture is drawn on a 32-unit grid and scaled to its size.
constexpr double kGrid = 32.0;

// Builds a closed ten-point star outline whose points alternate between the outer and inner
// radius, 36 degrees apart, starting from the top tip. For outer 10 and inner 4.5, point 0 is 10
// units straight above the centre and point 1 is 4.5 units out at -54 degrees.
QPainterPath starPath(QPointF centre, double outer, double inner) {
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? outer : inner;
        // -π/2 points straight up because the painter's y axis grows downward; odd steps such as i
        // = 5 land on the inner radius, so the star has one tip up and a notch straight down.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        // Only the first point starts the subpath; every later one is joined to the point before
        // it.
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    // Joins the tenth point back to the first, so the fill has no gap at the top tip.
    path.closeSubpath();
    return path;
}

// The inner radius is 0.45 of the outer one. The gradient runs vertically from the top tip to the
// bottom of the outer circle, light to deep orange. Pen and brush stay set on the painter
// afterwards, so each caller sets its own before drawing anything else.
void drawStar(QPainter& p, QPointF centre, double outer) {
    const QPainterPath star = starPath(centre, outer, outer * 0.45);
    QLinearGradient fill(centre.x(), centre.y() - outer, centre.x(), centre.y() + outer);
    fill.setColorAt(0, QColor(255, 236, 120));
    fill.setColorAt(0.55, QColor(255, 196, 20));
    fill.setColorAt(1, QColor(236, 150, 0));
    p.setPen(QPen(QColor(176, 104, 0), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(star);
}

void drawPlusBadge(QPainter& p, QPointF centre, double radius) {
    // The gradient's focus sits a third of the radius up and left of the centre, and its radius of
    // 1.4 times the disc's carries the dark end past the rim, leaving the highlight in the upper
    // left.
    QRadialGradient fill(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    fill.setColorAt(0, QColor(120, 220, 100));
    fill.setColorAt(1, QColor(30, 140, 40));
    p.setPen(QPen(QColor(20, 100, 30), 1.4));
    p.setBrush(fill);
    p.drawEllipse(centre, radius, radius);
    // With round caps each arm reaches arm plus half the pen width, 0.52r + 0.21r = 0.73r, so the
    // plus stays inside the disc; for radius 7.2 it reaches about 5.3.
    p.setPen(QPen(Qt::white, radius * 0.42, Qt::SolidLine, Qt::RoundCap));
    const double arm = radius * 0.52;
    p.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    p.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

// A sheet of paper with a folded corner; `lines` draws grey text lines on it.
void drawDocument(QPainter& p, QRectF rect, bool lines) {
    // The fold is 32% of the width, 6.4 for a 20-wide sheet; the page path cuts the top right
    // corner diagonally and the corner triangle is drawn over that cut.
    const double fold = rect.width() * 0.32;
    QPainterPath page;
    page.moveTo(rect.topLeft());
    page.lineTo(rect.right() - fold, rect.top());
    page.lineTo(rect.right(), rect.top() + fold);
    page.lineTo(rect.bottomRight());
    page.lineTo(rect.bottomLeft());
    page.closeSubpath();
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor(222, 228, 236));
    p.setPen(QPen(QColor(110, 120, 135), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(rect.right() - fold, rect.top());
    corner.lineTo(rect.right() - fold, rect.top() + fold);
    corner.lineTo(rect.right(), rect.top() + fold);
    p.setBrush(QColor(200, 208, 220));
    p.drawPath(corner);
    if (!lines)
        return;
    p.setPen(QPen(QColor(150, 160, 175), 1.6, Qt::SolidLine, Qt::RoundCap));
    const double left = rect.left() + 3.5;
    // Text lines begin 3 units below the fold and stop 2.5 above the bottom. For the 3,2,20,26
    // sheet they fall at y 11.4, 15, 18.6 and 22.2; 25.8 is past the 25.5 limit.
    for (double y = rect.top() + fold + 3; y < rect.bottom() - 2.5; y += 3.6)
        p.drawLine(QPointF(left, y), QPointF(rect.right() - 3.5, y));
}

void drawFavourites(QPainter& p) {
    // The centre sits one unit below the middle because the top tip reaches 14.5 up, to y 2.5,
    // while the lowest tips reach only about 11.7 down, to y 28.7.
    drawStar(p, QPointF(16, 17), 14.5);
}

// A person as a dome-shaped body under a round head, shaded top to bottom from light to dark, with
// an outline darker than the dark colour.
void drawFigure(QPainter& p, QPointF head, double scale, QColor light, QColor dark) {
    QLinearGradient fill(head.x(), head.y() - 5 * scale, head.x(), head.y() + 16 * scale);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(140), 1.2));
    p.setBrush(fill);
    QPainterPath body;
    const double w = 8.5 * scale;
    const double top = head.y() + 5.5 * scale;
    const double bottom = head.y() + 15 * scale;
    body.moveTo(head.x() - w, bottom);
    // The curve's control points sit at shoulder height, but a cubic only reaches three quarters
    // of the way to them: with scale 1 its top is at (2·15 + 6·5.5)/8 ≈ 7.9 below the head centre,
    // while the head reaches 4.6, which leaves a neck gap.
    body.cubicTo(head.x() - w, top, head.x() + w, top, head.x() + w, bottom);
    // Closing the subpath draws the body's flat bottom edge.
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(head, 4.6 * scale, 4.6 * scale);
}

void drawGroup(QPainter& p) {
    // The two smaller side figures are drawn first, so the larger, lower front figure painted
    // after them overlaps both; its body spans x 7.1 to 24.9.
    drawFigure(p, QPointF(8, 10), 0.85, QColor(170, 200, 235), QColor(70, 110, 170));
    drawFigure(p, QPointF(24, 10), 0.85, QColor(170, 200, 235), QColor(70, 110, 170));
    drawFigure(p, QPointF(16, 13), 1.05, QColor(120, 170, 240), QColor(30, 70, 150));
}

// Draws a thick arc with an arrowhead at its end. Angles are in degrees, counted counter-clockwise
// on screen from three o'clock; a negative span runs clockwise.
void drawArrowArc(QPainter& p, QPointF centre, double radius, double startDeg, double spanDeg,
                  QColor colour) {
    QPainterPath arc;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, spanDeg);
    p.setBrush(Qt::NoBrush);
    // A wide dark stroke under a narrower coloured one leaves a dark rim of 1.2 on each side; flat
    // caps keep the arc ending exactly at the arrowhead.
    p.setPen(QPen(colour.darker(150), 6.2, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    p.setPen(QPen(colour, 3.8, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(arc);
    // Arrowhead at the end of the arc, pointing along it.
    const double end = (startDeg + spanDeg) * M_PI / 180;
    // y is subtracted because arc angles count counter-clockwise on screen while y grows downward:
    // 0 degrees is the right-hand point and 90 degrees the top.
    const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
    const QPointF along(std::sin(end), std::cos(end)); // direction of travel (clockwise)
    const QPointF outward(std::cos(end), -std::sin(end));
    // along points clockwise, so it is kept for a negative span and reversed for a positive one;
    // either way the point lies ahead of the arc.
    const double sign = spanDeg < 0 ? 1 : -1;
    QPolygonF head;
    // The arrowhead's point lies 5.5 ahead of the arc's end, and its 13-wide base lies across the
    // arc, wider than the 6.2 stroke.
    head << tip + along * sign * 5.5 << tip + outward * 6.5 << tip - outward * 6.5;
    p.setPen(QPen(colour.darker(150), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPolygon(head);
}

void drawRefresh(QPainter& p) {
    const QColor green(60, 180, 60);
    // Each arc sweeps 125 degrees clockwise, from 160 to 35 and from -20 to -145; the two
    // 55-degree gaps left between them hold the arrowheads.
    drawArrowArc(p, QPointF(16, 16), 10.5, 160, -125, green);
    drawArrowArc(p, QPointF(16, 16), 10.5, -20, -125, green);
}

void drawInfo(QPainter& p) {
    // The gradient is centred up and left of the disc's centre, so the upper left is lightest.
    QRadialGradient fill(QPointF(12, 10), 18);
    fill.setColorAt(0, QColor(110, 180, 255));
    fill.setColorAt(1, QColor(20, 80, 190));
    p.setPen(QPen(QColor(15, 55, 140), 1.5));
    p.setBrush(fill);
    p.drawEllipse(QPointF(16, 16), 14.2, 14.2);
    // The dot and stem are drawn white and without outline; the stem, 4.8 wide from x 13.6, is
    // centred on the disc like the dot.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 8.8), 2.6, 2.6);
    QPainterPath stem;
    stem.addRoundedRect(QRectF(13.6, 13, 4.8, 12.5), 1.4, 1.4);
    p.drawPath(stem);
}

void drawFolder(QPainter& p) {
    // Back of the folder with its tab.
    QPainterPath back;
    // The back runs from the tab at the top left, y 6, down the slant to the folder's top edge at
    // y 10.
    back.moveTo(2, 7);
    back.lineTo(2, 27);
    back.lineTo(27, 27);
    back.lineTo(27, 10);
    back.lineTo(14, 10);
    back.lineTo(11, 6);
    back.lineTo(3, 6);
    back.closeSubpath();
    p.setPen(QPen(QColor(170, 120, 20), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(236, 184, 60));
    p.drawPath(back);
    // The open front flap, leaning forward.
    QPolygonF front;
    // The front flap is drawn after the back and covers its lower part; its top edge reaches x 31,
    // past the back's right side at 27, so it seems to lean forward.
    front << QPointF(2, 27) << QPointF(7, 14) << QPointF(31, 14) << QPointF(27, 27);
    QLinearGradient fill(0, 14, 0, 27);
    fill.setColorAt(0, QColor(255, 226, 120));
    fill.setColorAt(1, QColor(246, 196, 70));
    p.setBrush(fill);
    p.drawPolygon(front);
}

void drawSpreadsheet(QPainter& p) {
    // The border is stroked first, the fills and grid go inside it, and it is stroked again
    // without brush on top, so the grid ends and fills lie beneath it.
    const QRectF sheet(3.5, 3.5, 25, 25);
    p.setPen(QPen(QColor(25, 110, 50), 1.6));
    p.setBrush(Qt::white);
    p.drawRoundedRect(sheet, 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 150, 70));
    // Fills start at 4.3, the border's 3.5 plus half its 1.6 pen, giving a header row and a first
    // column 6 units deep.
    p.drawRect(QRectF(4.3, 4.3, 23.4, 6));
    p.setBrush(QColor(205, 235, 210));
    p.drawRect(QRectF(4.3, 10.3, 6, 17.4));
    p.setPen(QPen(QColor(40, 150, 70), 1.0));
    // Row lines fall at y 16, 21.8 and 27.6, and column lines at x 10.3 and 19; the next column,
    // 27.7, is past the limit of 27.
    for (double y = 16; y < 28; y += 5.8)
        p.drawLine(QPointF(4.3, y), QPointF(27.7, y));
    for (double x = 10.3; x < 27; x += 8.7)
        p.drawLine(QPointF(x, 10.3), QPointF(x, 27.7));
    p.setPen(QPen(QColor(25, 110, 50), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(sheet, 2, 2);
}

void drawMagnifier(QPainter& p, QPointF centre, double radius) {
    p.setPen(QPen(QColor(90, 60, 30), 5.0, Qt::SolidLine, Qt::RoundCap));
    // The handle starts 0.72 of the radius along each axis, about 1.02 radii from the centre, just
    // outside the rim, and is drawn first so the lens covers its inner end.
    const QPointF handleStart = centre + QPointF(radius * 0.72, radius * 0.72);
    p.drawLine(handleStart, handleStart + QPointF(7, 7));
    QRadialGradient glass(centre - QPointF(radius / 3, radius / 3), radius * 1.3);
    // Both gradient colours are partly transparent, so the document lines beneath show through the
    // lens.
    glass.setColorAt(0, QColor(235, 248, 255, 230));
    glass.setColorAt(1, QColor(140, 190, 230, 200));
    p.setPen(QPen(QColor(60, 70, 85), 2.6));
    p.setBrush(glass);
    p.drawEllipse(centre, radius, radius);
}

void drawCard(QPainter& p) {
    drawDocument(p, QRectF(3, 2, 20, 26), true);
    // The magnifier is drawn after the sheet, over its lower right part.
    drawMagnifier(p, QPointF(19, 18), 6.8);
}

void drawDelete(QPainter& p) {
    const QPointF a(7, 7), b(25, 25), c(25, 7), d(7, 25);
    // Each stroke is drawn wide and dark, then narrower and bright, leaving a dark rim of 1.3 on
    // each side; the thin light lines last lie along the upper halves as a highlight.
    p.setPen(QPen(QColor(150, 10, 10), 8.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.drawLine(c, d);
    p.setPen(QPen(QColor(230, 40, 35), 5.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.drawLine(c, d);
    p.setPen(QPen(QColor(255, 130, 120), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 7.2), QPointF(15, 14.2));
    p.drawLine(QPointF(24, 7.2), QPointF(17.6, 13.6));
}

void drawToFavourites(QPainter& p) {
    drawStar(p, QPointF(14, 15), 13);
    // The badge is drawn after the star and covers its lower right tips.
    drawPlusBadge(p, QPointF(24, 24), 7.2);
}

void drawFunnel(QPainter& p) {
    QPainterPath funnel;
    funnel.moveTo(3, 5);
    funnel.lineTo(29, 5);
    funnel.lineTo(19, 17);
    funnel.lineTo(19, 27);
    funnel.lineTo(13, 30);
    funnel.lineTo(13, 17);
    // The outline runs across the wide top, down to the spout between x 13 and 19 and back, with
    // the spout's bottom slanting down from y 27 to 30.
    funnel.closeSubpath();
    QLinearGradient fill(3, 0, 29, 0);
    fill.setColorAt(0, QColor(205, 208, 212));
    fill.setColorAt(0.45, QColor(160, 164, 170));
    fill.setColorAt(1, QColor(100, 104, 110));
    p.setPen(QPen(QColor(70, 72, 78), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(funnel);
    // The ellipse over the top edge is the funnel's open rim.
    p.setBrush(QColor(230, 232, 235));
    p.drawEllipse(QRectF(3, 3, 26, 4.4));
}

void drawToReplays(QPainter& p) {
    // The sheet takes the right side, from x 9 to 29; the left-pointing arrow drawn after it
    // overlaps its left edge, with the point at x 1.5 and the shaft running back to x 20.
    drawDocument(p, QRectF(9, 2, 20, 26), true);
    QPolygonF arrow;
    arrow << QPointF(1.5, 20) << QPointF(11, 11.5) << QPointF(11, 16.5) << QPointF(20, 16.5)
          << QPointF(20, 23.5) << QPointF(11, 23.5) << QPointF(11, 28.5);
    QLinearGradient fill(0, 11, 0, 29);
    fill.setColorAt(0, QColor(110, 210, 90));
    fill.setColorAt(1, QColor(30, 140, 40));
    p.setPen(QPen(QColor(20, 100, 30), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPolygon(arrow);
}

void drawTools(QPainter& p) {
    // Screwdriver, from bottom right to top left.
    p.save();
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(QPen(QColor(90, 95, 105), 1.0));
    p.setBrush(QColor(190, 195, 205));
    p.drawRect(QRectF(-1.4, -14, 2.8, 14));
    QLinearGradient handle(-3.5, 0, 3.5, 0);
    handle.setColorAt(0, QColor(255, 120, 60));
    handle.setColorAt(1, QColor(190, 50, 20));
    p.setPen(QPen(QColor(140, 40, 10), 1.2));
    p.setBrush(handle);
    p.drawRoundedRect(QRectF(-3.6, 0, 7.2, 14.5), 2.5, 2.5);
    p.restore();
    // Wrench, from bottom left to top right.
    p.save();
    p.translate(16, 16);
    p.rotate(45);
    QPainterPath wrench;
    wrench.addRoundedRect(QRectF(-2.4, -8, 4.8, 22), 2.2, 2.2);
    QPainterPath head;
    head.addEllipse(QPointF(0, -10.5), 6.2, 6.2);
    QPainterPath jaw;
    jaw.addRect(QRectF(-2.3, -18, 4.6, 8));
    // The shaft united with the circular head, minus a slot from above the head down to its
    // centre, leaves the open jaw; the wrench is drawn over the screwdriver.
    const QPainterPath shape = wrench.united(head).subtracted(jaw);
    QLinearGradient steel(-6, 0, 6, 0);
    steel.setColorAt(0, QColor(230, 233, 238));
    steel.setColorAt(1, QColor(140, 146, 156));
    p.setPen(QPen(QColor(70, 75, 85), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(steel);
    p.drawPath(shape);
    p.restore();
}

void drawStatistics(QPainter& p) {
    // Three bars on a base line, and the win rate rising over them.
    p.setPen(QPen(QColor(70, 75, 85), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 29), QPointF(29.5, 29));
    const struct {
        double x;
        double top;
        QColor light;
        QColor dark;
    } bars[] = {
        {5, 19, QColor(150, 200, 255), QColor(40, 100, 200)},
        {13, 12, QColor(130, 225, 120), QColor(30, 140, 40)},
        {21, 16, QColor(255, 210, 110), QColor(220, 130, 0)},
    };
    for (const auto& bar : bars) {
        QLinearGradient fill(bar.x, 0, bar.x + 7, 0);
        fill.setColorAt(0, bar.light);
        fill.setColorAt(1, bar.dark);
        p.setPen(QPen(bar.dark.darker(140), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        // Bars end at 28.2, just above the base line whose 1.8 pen reaches up to 28.1; the heights
        // are 28.2 minus each top, such as 16.2 for the middle bar.
        p.drawRect(QRectF(bar.x, bar.top, 6.5, 28.2 - bar.top));
    }
    QPolygonF line;
    line << QPointF(3.5, 16) << QPointF(12, 9) << QPointF(19, 11.5) << QPointF(28.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 10, 10), 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The line is drawn last, over the bars, again as a wide dark stroke under a narrower red one.
    p.drawPolyline(line);
    p.setPen(QPen(QColor(230, 40, 35), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
}

void drawProgramIcon(QPainter& p) {
    QLinearGradient back(0, 0, 0, 32);
    back.setColorAt(0, QColor(92, 120, 70));
    back.setColorAt(1, QColor(44, 62, 34));
    p.setPen(QPen(QColor(30, 42, 24), 0.8));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    // A reel: a ring with five holes and a play mark in the middle.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 232, 214));
    QPainterPath reel;
    reel.addEllipse(QPointF(16, 16), 11, 11);
    // Five holes, 72 degrees apart from the top, sit 6.4 from the centre; with radius 2.4 each
    // spans 4 to 8.8 from the centre, inside the 11-wide disc.
    for (int i = 0; i < 5; ++i) {
        const double angle = -M_PI / 2 + i * 2 * M_PI / 5;
        reel.addEllipse(QPointF(16 + 6.4 * std::cos(angle), 16 + 6.4 * std::sin(angle)), 2.4, 2.4);
    }
    // With the odd-even rule every area covered by both the disc and a hole stays unfilled, so the
    // holes are cut out of the reel.
    reel.setFillRule(Qt::OddEvenFill);
    p.drawPath(reel);
    QPolygonF play;
    play << QPointF(14.4, 13.6) << QPointF(18.6, 16) << QPointF(14.4, 18.4);
    p.setBrush(QColor(200, 60, 40));
    p.drawPolygon(play);
    // The star comes last, over the lower right of the reel.
    drawStar(p, QPointF(25.5, 25.5), 6);
}

bool draw(const QString& folder, const QString& name, int size,
          const std::function<void(QPainter&)>& picture) {
    // A new QImage holds no defined pixels, so it is cleared to transparent before drawing.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size / 32 maps the grid onto the image: 0.75 for 24 pixels, 8 for the 256-pixel
    // icon.
    painter.scale(size / kGrid, size / kGrid);
    picture(painter);
    // Painting is ended before saving so everything drawn is in the image; the file format is
    // taken from the name's suffix.
    painter.end();
    const bool saved = image.save(folder + QStringLiteral("/") + name);
    if (!saved)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The target folder is the first argument, or res relative to the working directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("res");
    // mkpath creates the folder and its icons subfolder when they are missing.
    bool ok = QDir(folder).mkpath(QStringLiteral("icons"));
    // Results are joined with &=, so every image is still attempted after a failure and any
    // failure makes the result false.
    ok &= draw(folder, QStringLiteral("image0.png"), 32, drawFavourites);
    ok &= draw(folder, QStringLiteral("image1.png"), 32, drawGroup);
    ok &= draw(folder, QStringLiteral("image3.png"), 24, drawRefresh);
    ok &= draw(folder, QStringLiteral("image4.png"), 24, drawInfo);
    ok &= draw(folder, QStringLiteral("image5.png"), 16, drawFolder);
    ok &= draw(folder, QStringLiteral("image6.png"), 24, drawSpreadsheet);
    ok &= draw(folder, QStringLiteral("image7.png"), 24, drawCard);
    ok &= draw(folder, QStringLiteral("image8.png"), 24, drawDelete);
    ok &= draw(folder, QStringLiteral("image9.png"), 32, drawToFavourites);
    ok &= draw(folder, QStringLiteral("image10.png"), 32, drawFunnel);
    ok &= draw(folder, QStringLiteral("image11.png"), 24, drawToReplays);
    ok &= draw(folder, QStringLiteral("image12.png"), 24, drawTools);
    ok &= draw(folder, QStringLiteral("image13.png"), 24, drawStatistics);
    ok &= draw(folder, QStringLiteral("icon.png"), 256, drawProgramIcon);
    // The installed program's icon in the sizes desktops ask for; each is
    // drawn at its size rather than scaled down from the large one.
    for (int size : {16, 24, 32, 48, 64, 128})
        ok &= draw(folder, QStringLiteral("icons/%1.png").arg(size), size, drawProgramIcon);
    // The exit status is 1 if the folder could not be made or any image was not written.
    return ok ? 0 : 1;
}
