// Draws the mascot's sprites: one small round pixel character on a 48 x 48 grid, scaled four
// times without smoothing to 192 x 192, in four directions and seven expressions, plus the
// front-facing neutral sprite with its eyes closed. The front eyes sit inside the two eye
// rectangles the mascot view blinks through: (0.354, 0.279, 0.104, 0.144) and
// (0.536, 0.279, 0.104, 0.144) of the sprite, i.e. columns 17...21 and 26...30, rows 14...19
// of the grid; the closed-eyes sprite differs from the open one only there.
// Usage: generate_sprites <output folder>

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cmath>
#include <cstdio>

namespace {

constexpr int G = 48;
constexpr int scale = 4;

constexpr QRgb clear = 0x00000000;
constexpr QRgb outline = 0xff2b2230;
constexpr QRgb body = 0xfff2e3c2;
constexpr QRgb shade = 0xffd9c29a;
constexpr QRgb cheek = 0xfff0a39a;
constexpr QRgb eye = 0xff2b2230;
constexpr QRgb shine = 0xffffffff;
constexpr QRgb foot = 0xff5a4636;
constexpr QRgb antenna = 0xffe0704f;

enum class Direction { front, left, right, back };
enum class Expression { neutral, happy, thinking, confused, sleepy, excited, annoyed };

const char *directionNames[] = {"front", "left", "right", "back"};
const char *expressionNames[] = {"neutral", "happy", "thinking", "confused", "sleepy", "excited", "annoyed"};

class Sprite {
public:
    Sprite()
        : m_image(G, G, QImage::Format_ARGB32)
    {
        m_image.fill(clear);
    }
    void set(int x, int y, QRgb c)
    {
        if (x >= 0 && y >= 0 && x < G && y < G)
            m_image.setPixel(x, y, c);
    }
    QRgb at(int x, int y) const { return (x >= 0 && y >= 0 && x < G && y < G) ? m_image.pixel(x, y) : clear; }
    // Cells [x0, x1) x [y0, y1).
    void rect(int x0, int y0, int x1, int y1, QRgb c)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, c);
    }
    void ellipse(double cx, double cy, double rx, double ry, QRgb c)
    {
        for (int y = 0; y < G; ++y)
            for (int x = 0; x < G; ++x) {
                const double dx = (x + 0.5 - cx) / rx;
                const double dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1)
                    set(x, y, c);
            }
    }
    // A one-cell outline around everything drawn so far.
    void outlineAll()
    {
        QImage copy = m_image;
        for (int y = 0; y < G; ++y)
            for (int x = 0; x < G; ++x) {
                if (qAlpha(copy.pixel(x, y)) != 0)
                    continue;
                bool edge = false;
                for (auto [dx, dy] : {std::pair {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (x + dx >= 0 && y + dy >= 0 && x + dx < G && y + dy < G && qAlpha(copy.pixel(x + dx, y + dy)))
                        edge = true;
                if (edge)
                    set(x, y, outline);
            }
    }
    QImage scaled() const { return m_image.scaled(G * scale, G * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation); }
    QImage mirrored() const { return m_image.mirrored(true, false); }
    void replace(const QImage &image) { m_image = image; }

private:
    QImage m_image;
};

// The body, feet and antenna; `lean` shifts the antenna for a side view.
void drawBody(Sprite &s, Direction direction)
{
    const int lean = direction == Direction::left ? -2 : direction == Direction::right ? 2 : 0;
    s.rect(16, 37, 21, 41, foot);
    s.rect(27, 37, 32, 41, foot);
    s.ellipse(24, 23.5, 15.5, 15, body);
    // Shading along the bottom and the far side.
    for (int y = 30; y < 39; ++y)
        for (int x = 8; x < 40; ++x)
            if (s.at(x, y) == body && ((x + y) % 2 == 0 || y > 34))
                s.set(x, y, shade);
    s.rect(24 + lean, 4, 25 + lean, 9, outline);
    s.rect(23 + lean, 2, 26 + lean, 5, antenna);
    if (direction == Direction::back) {
        // A little stripe down the back instead of a face.
        s.rect(22, 12, 26, 30, shade);
        s.rect(23, 31, 25, 34, shade);
    }
}

// Front eyes: two 3 x 4 blocks inside the blink rectangles (columns 18...20 and 27...29).
void openEyes(Sprite &s, int dx = 0, int dy = 0)
{
    s.rect(18 + dx, 15 + dy, 21 + dx, 19 + dy, eye);
    s.rect(27 + dx, 15 + dy, 30 + dx, 19 + dy, eye);
    s.set(18 + dx, 15 + dy, shine);
    s.set(27 + dx, 15 + dy, shine);
}

void closedEyes(Sprite &s)
{
    s.rect(17, 17, 21, 18, eye);
    s.rect(26, 17, 30, 18, eye);
}

void drawFace(Sprite &s, Expression e)
{
    s.rect(14, 21, 17, 23, cheek);
    s.rect(31, 21, 34, 23, cheek);
    switch (e) {
    case Expression::neutral:
        openEyes(s);
        s.rect(22, 25, 26, 26, outline);
        break;
    case Expression::happy:
        // Closed, smiling eyes and a wide smile.
        s.rect(18, 16, 21, 17, eye);
        s.set(17, 17, eye), s.set(21, 17, eye);
        s.rect(27, 16, 30, 17, eye);
        s.set(26, 17, eye), s.set(30, 17, eye);
        s.rect(21, 25, 27, 26, outline);
        s.set(20, 24, outline), s.set(27, 24, outline);
        s.rect(22, 26, 26, 27, cheek);
        break;
    case Expression::thinking:
        openEyes(s, 1, -1);
        s.rect(24, 25, 27, 26, outline);
        s.rect(36, 8, 38, 10, outline);
        s.rect(39, 5, 42, 8, outline);
        break;
    case Expression::confused:
        openEyes(s);
        s.rect(27, 13, 30, 14, outline);
        s.set(21, 26, outline), s.set(22, 25, outline), s.set(23, 26, outline), s.set(24, 25, outline),
            s.set(25, 26, outline), s.set(26, 25, outline);
        break;
    case Expression::sleepy:
        s.rect(18, 18, 21, 19, eye);
        s.rect(27, 18, 30, 19, eye);
        s.rect(23, 25, 25, 26, outline);
        s.rect(36, 6, 40, 7, outline), s.set(38, 7, outline), s.set(37, 8, outline), s.rect(36, 9, 40, 10, outline);
        break;
    case Expression::excited:
        s.rect(17, 14, 21, 19, eye);
        s.rect(27, 14, 31, 19, eye);
        s.set(18, 15, shine), s.set(28, 15, shine), s.set(19, 17, shine), s.set(29, 17, shine);
        s.rect(22, 24, 26, 28, outline);
        s.rect(23, 25, 25, 27, cheek);
        break;
    case Expression::annoyed:
        openEyes(s, 0, 1);
        s.set(17, 14, outline), s.rect(18, 15, 21, 16, outline);
        s.set(30, 14, outline), s.rect(27, 15, 30, 16, outline);
        s.rect(21, 26, 27, 27, outline);
        break;
    }
}

// A side view: the front face moved towards the side the character faces, then mirrored for
// the right. Drawn facing left.
void drawSideFace(Sprite &s, Expression e)
{
    Sprite face;
    drawFace(face, e);
    for (int y = 0; y < G; ++y)
        for (int x = 0; x < G; ++x) {
            const QRgb c = face.at(x + 5, y);
            if (qAlpha(c) && s.at(x, y) != clear)
                s.set(x, y, c);
        }
}

QImage make(Direction direction, Expression expression)
{
    Sprite s;
    drawBody(s, direction == Direction::right ? Direction::left : direction);
    if (direction == Direction::front)
        drawFace(s, expression);
    else if (direction != Direction::back)
        drawSideFace(s, expression);
    s.outlineAll();
    if (direction == Direction::right)
        s.replace(s.mirrored());
    return s.scaled();
}

QImage makeBlinkClosed()
{
    Sprite s;
    drawBody(s, Direction::front);
    drawFace(s, Expression::neutral);
    // Back to skin over the open eyes, then the closed lids; nothing else changes.
    s.rect(18, 15, 21, 19, body);
    s.rect(27, 15, 30, 19, body);
    closedEyes(s);
    s.outlineAll();
    return s.scaled();
}

bool save(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: generate_sprites <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int d = 0; d < 4; ++d)
        for (int e = 0; e < 7; ++e) {
            const QString name = QStringLiteral("%1/plenk-%2-%3-00.png")
                                     .arg(out, QLatin1String(directionNames[d]), QLatin1String(expressionNames[e]));
            if (!save(make(Direction(d), Expression(e)), name))
                return 1;
        }
    return save(makeBlinkClosed(), out + QStringLiteral("/plenk-front-neutral-blink-closed.png")) ? 0 : 1;
}
