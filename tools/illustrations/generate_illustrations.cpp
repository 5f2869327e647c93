// Draws the four Space illustrations as pixel art: each scene is painted on a 320 x 180 grid
// with flat colours and ordered-dither blends, then doubled to 640 x 360 without smoothing.
// Every scene is composed around the places the application animates: the café cup's steam,
// the two rain panes, the night window's motes and the lake's shimmer. The line the mascot
// stands on is at 0.82 of the height (0.85 at the lake).
// Usage: generate_illustrations <output folder>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

constexpr int W = 320;
constexpr int H = 180;
constexpr int bayer[4][4] {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

class Scene {
public:
    Scene()
        : m_image(W, H, QImage::Format_RGB32)
    {
        m_image.fill(Qt::black);
    }

    // Pixel rectangle [x0, x1) × [y0, y1).
    void rect(int x0, int y0, int x1, int y1, QRgb c)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, W); ++x)
                m_image.setPixel(x, y, c);
    }
    // Dots of `c` where the Bayer value is below `level` (0...16).
    void dither(int x0, int y0, int x1, int y1, QRgb c, int level)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, W); ++x)
                if (bayer[y & 3][x & 3] < level)
                    m_image.setPixel(x, y, c);
    }
    // A vertical blend from `top` to `bottom`, dithered in 17 steps.
    void gradient(int x0, int y0, int x1, int y1, QRgb top, QRgb bottom)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, H); ++y) {
            const double t = y1 - y0 > 1 ? double(y - y0) / (y1 - y0 - 1) : 0;
            const int level = int(std::round(t * 16));
            for (int x = std::max(x0, 0); x < std::min(x1, W); ++x)
                m_image.setPixel(x, y, bayer[y & 3][x & 3] < level ? bottom : top);
        }
    }
    void disc(double cx, double cy, double r, QRgb c)
    {
        for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
            for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
                if (x >= 0 && x < W && y >= 0 && y < H
                    && (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                    m_image.setPixel(x, y, c);
    }
    void polygon(std::initializer_list<QPoint> points, QRgb c)
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(c));
        painter.drawPolygon(QPolygon(QList<QPoint>(points)));
    }
    void line(int x0, int y0, int x1, int y1, QRgb c)
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(c), 1));
        painter.drawLine(x0, y0, x1, y1);
    }
    void pixel(int x, int y, QRgb c)
    {
        if (x >= 0 && x < W && y >= 0 && y < H)
            m_image.setPixel(x, y, c);
    }
    [[nodiscard]] QImage doubled() const
    {
        return m_image.scaled(W * 2, H * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }

private:
    QImage m_image;
};

// Pseudo-random but fixed, so the files come out the same every time.
unsigned hashOf(unsigned n)
{
    n = (n ^ 61) ^ (n >> 16);
    n *= 9;
    n ^= n >> 4;
    n *= 0x27d4eb2d;
    return n ^ (n >> 15);
}

QImage morningCafe()
{
    Scene s;
    s.gradient(0, 0, W, 148, 0xEAD8B4, 0xD8BE93); // warm wall
    s.dither(0, 0, W, 148, 0xDDC8A0, 2);
    s.rect(0, 10, W, 13, 0xF0E2C4); // picture rail
    // Window with a morning view.
    s.rect(62, 14, 258, 110, 0x8F6F4C);
    s.gradient(67, 19, 253, 105, 0xF3EBCF, 0xC9D9CF);
    s.disc(206, 42, 11, 0xFFF4CC);
    s.dither(67, 19, 253, 60, 0xFAF0D6, 3);
    s.polygon(
        {{67, 86}, {95, 70}, {120, 78}, {150, 64}, {185, 80}, {220, 68}, {253, 78}, {253, 105}, {67, 105}}, 0xA9B89D);
    for (int k = 0; k < 9; ++k) { // rooftops
        const int x = 70 + k * 21;
        const int h = 10 + int(hashOf(k) % 14);
        s.rect(x, 105 - h, x + 15, 105, 0x95A487);
        s.polygon({{x - 2, 105 - h}, {x + 7, 97 - h}, {x + 17, 105 - h}}, 0xB07A5C);
        s.rect(x + 4, 108 - h, x + 7, 111 - h, 0xF6E7B5);
    }
    s.rect(157, 19, 162, 105, 0x8F6F4C); // mullions and transom
    s.rect(67, 58, 253, 62, 0x8F6F4C);
    s.rect(58, 108, 262, 114, 0xB59671); // sill
    s.rect(60, 114, 260, 116, 0x8A6C4A);
    // Chalk menu on the left wall.
    s.rect(8, 26, 50, 78, 0x6B4E36);
    s.rect(11, 29, 47, 75, 0x33443B);
    for (int k = 0; k < 5; ++k)
        s.rect(15, 35 + k * 8, 15 + 14 + int(hashOf(k + 40) % 16), 37 + k * 8, 0xC8D2C2);
    // Shelf with jars on the right.
    s.rect(266, 62, 314, 65, 0x7E5C3C);
    const std::array<QRgb, 4> jars {0xC2823F, 0x9DAF8B, 0xE0C48C, 0xA76A4F};
    for (int k = 0; k < 4; ++k) {
        const int x = 269 + k * 11;
        s.rect(x, 50, x + 8, 62, jars[k]);
        s.rect(x + 1, 48, x + 7, 50, 0x6E5036);
        s.rect(x + 1, 52, x + 3, 59, 0xF2E3C2);
    }
    // Hanging plant.
    s.rect(286, 0, 287, 20, 0x6E5036);
    s.rect(279, 20, 295, 28, 0xB8704E);
    for (int k = 0; k < 7; ++k)
        s.rect(276 + k * 3, 26 + int(hashOf(k + 7) % 16), 279 + k * 3, 30 + int(hashOf(k + 7) % 16) + 4,
            k % 2 ? 0x6F8A55 : 0x58733F);
    // Counter: the mascot walks along its top edge at 0.82.
    s.rect(0, 148, W, 155, 0xCBA474);
    s.rect(0, 155, W, 157, 0x7A5234);
    s.rect(0, 157, W, H, 0x9B6F47);
    s.dither(0, 165, W, H, 0x8A603C, 4);
    for (int x = 40; x < W; x += 64)
        s.rect(x, 157, x + 1, H, 0x7A5234);
    // The cup, its steam rising from (0.119, 0.75).
    s.rect(27, 146, 50, 148, 0x8A7151); // saucer
    s.rect(31, 135, 45, 147, 0xF1E6CC);
    s.rect(31, 135, 45, 137, 0x6B4F34); // coffee
    s.rect(45, 138, 48, 144, 0xF1E6CC); // handle
    s.rect(46, 139, 47, 143, 0xD8BE93);
    s.rect(33, 140, 35, 145, 0xFFFFFF);
    // A croissant on a plate.
    s.rect(250, 145, 282, 148, 0xEDE4D0);
    s.polygon({{254, 145}, {260, 137}, {268, 135}, {276, 137}, {280, 145}}, 0xD99A4E);
    s.line(262, 137, 262, 145, 0xB6763A);
    s.line(270, 136, 270, 145, 0xB6763A);
    return s.doubled();
}

QImage rainyWindow()
{
    Scene s;
    s.gradient(0, 0, W, 148, 0x53697A, 0x435867); // cool wall
    s.dither(0, 0, W, 148, 0x4B6070, 3);
    // Window: left pane (0.207, 0.139)-(0.547, 0.671), right pane (0.584, 0.139)-(0.842, 0.639).
    s.rect(58, 18, 277, 128, 0x2F4754);
    s.rect(62, 21, 273, 124, 0x3B5563);
    for (const auto &[x0, y0, x1, y1] : {std::array {66, 25, 175, 121}, std::array {187, 25, 269, 115}}) {
        s.gradient(x0, y0, x1, y1, 0x9AAEB2, 0x5F7D87);
        s.dither(x0, y0, x1, y0 + 30, 0xAFC0C2, 4);
        // Distant town in the rain.
        for (int x = x0; x < x1; x += 9) {
            const int h = 12 + int(hashOf(unsigned(x)) % 22);
            s.rect(x, y1 - h, std::min(x + 7, x1), y1, 0x4E6B76);
            if (hashOf(unsigned(x) + 3) % 3 == 0)
                s.rect(x + 2, y1 - h + 4, x + 4, y1 - h + 6, 0xD6D1A8);
        }
        // Drops on the glass.
        for (unsigned k = 0; k < 40; ++k) {
            const int x = x0 + 2 + int(hashOf(k * 7 + unsigned(x0)) % unsigned(x1 - x0 - 4));
            const int y = y0 + 2 + int(hashOf(k * 13 + unsigned(y0)) % unsigned(y1 - y0 - 6));
            s.pixel(x, y, 0xD3E0E0);
            s.pixel(x, y + 1, 0x8FA6AB);
        }
    }
    s.rect(175, 25, 187, 124, 0x2F4754); // mullion between the panes
    s.rect(184, 115, 273, 124, 0x3B5563);
    s.rect(52, 124, 283, 130, 0x7F9299); // sill
    s.rect(52, 130, 283, 133, 0x34495A);
    // Curtains.
    s.rect(40, 10, 58, 136, 0x8C6E6A);
    s.dither(40, 10, 58, 136, 0x7A5D5A, 6);
    s.rect(277, 10, 295, 136, 0x8C6E6A);
    s.dither(277, 10, 295, 136, 0x7A5D5A, 6);
    s.rect(34, 6, 301, 10, 0x2B3A44);
    // Floor: the mascot walks along 0.82.
    s.rect(0, 148, W, 150, 0x7B9096);
    s.rect(0, 150, W, H, 0x344C57);
    s.dither(0, 160, W, H, 0x2C424C, 5);
    for (int y = 158; y < H; y += 8)
        s.rect(0, y, W, y + 1, 0x263C46);
    // Books and a mug by the left wall, a plant on the right.
    s.rect(8, 140, 36, 148, 0x8A9A93);
    s.rect(11, 133, 33, 140, 0xB6B0A0);
    s.rect(13, 127, 31, 133, 0x8E8B9B);
    s.rect(18, 121, 25, 127, 0xE0D7C4);
    s.rect(292, 130, 308, 148, 0xB4A18C);
    s.rect(290, 128, 310, 131, 0xC7B49C);
    for (int k = 0; k < 6; ++k)
        s.polygon(
            {{300, 128}, {290 + k * 4, 104 + int(hashOf(k + 90) % 12)}, {293 + k * 4, 106 + int(hashOf(k + 90) % 12)}},
            k % 2 ? 0x6C8A74 : 0x8BA491);
    return s.doubled();
}

QImage midnightDesk()
{
    Scene s;
    s.gradient(0, 0, W, 148, 0x2B2940, 0x221F31); // night wall
    s.dither(0, 0, W, 148, 0x262338, 3);
    // Window, upper right; motes drift in (0.59, 0.04)-(0.785, 0.21).
    s.rect(180, 0, 264, 84, 0x4A4560);
    s.gradient(185, 0, 259, 79, 0x10162E, 0x23284A);
    for (unsigned k = 0; k < 30; ++k)
        s.pixel(186 + int(hashOf(k + 200) % 72), 1 + int(hashOf(k + 300) % 60), k % 4 ? 0x7E819D : 0xDAD0EA);
    s.disc(244, 18, 8, 0xE9DEBD);
    s.disc(248, 15, 7, 0x141A33);
    s.polygon({{185, 70}, {205, 60}, {222, 66}, {240, 57}, {259, 64}, {259, 79}, {185, 79}}, 0x1C1F36);
    s.rect(220, 0, 224, 84, 0x4A4560);
    s.rect(176, 84, 268, 89, 0x5E5670);
    // Bookshelf on the left.
    s.rect(10, 40, 112, 43, 0x544A5C);
    const std::array<QRgb, 3> spines {0x877389, 0x777D8D, 0xAD937B};
    for (int k = 0; k < 11; ++k) {
        const int h = 12 + int(hashOf(k + 11) % 8);
        s.rect(14 + k * 8, 40 - h, 20 + k * 8, 40, spines[k % 3]);
        s.rect(15 + k * 8, 40 - h + 2, 19 + k * 8, 40 - h + 3, 0xCBB9A8);
    }
    // Lamplight pooling on the desk.
    s.polygon({{34, 92}, {58, 92}, {120, 148}, {0, 148}}, 0x3B3340);
    s.dither(10, 100, 110, 148, 0x564743, 5);
    // Desk lamp.
    s.rect(18, 143, 44, 148, 0x8D7C71);
    s.line(30, 143, 34, 115, 0x928574);
    s.line(34, 115, 46, 94, 0x928574);
    s.polygon({{26, 94}, {36, 80}, {56, 86}, {60, 95}}, 0x938576);
    s.rect(30, 95, 58, 97, 0xF1D59B);
    // An old computer: the desk's quiet hum.
    s.rect(118, 96, 178, 140, 0xBDB39E);
    s.rect(124, 101, 172, 131, 0x1E2B2A);
    s.gradient(126, 103, 170, 129, 0x2F5C49, 0x1E3B32);
    for (int k = 0; k < 5; ++k)
        s.rect(130, 107 + k * 4, 130 + 10 + int(hashOf(k + 60) % 28), 108 + k * 4, 0x7FD0A0);
    s.rect(140, 140, 156, 145, 0xA59B87);
    s.rect(112, 144, 186, 148, 0xCFC6B0); // keyboard
    for (int x = 114; x < 184; x += 4)
        s.pixel(x, 145, 0x8E8672);
    // Notebook and mug on the right.
    s.polygon({{226, 146}, {258, 142}, {266, 147}, {232, 148}}, 0xD2C5AA);
    s.rect(282, 134, 294, 148, 0x6F8CA6);
    s.rect(294, 137, 297, 144, 0x6F8CA6);
    // Desk: the mascot walks along its top edge at 0.82.
    s.rect(0, 148, W, 151, 0x958077);
    s.rect(0, 151, W, 153, 0x352F3E);
    s.rect(0, 153, W, H, 0x564A51);
    s.dither(0, 160, W, H, 0x4A404A, 5);
    return s.doubled();
}

QImage stillwater()
{
    Scene s;
    // Dusk sky down to the far shore.
    s.gradient(0, 0, W, 40, 0x263153, 0x4C4D6E);
    s.gradient(0, 40, W, 78, 0x4C4D6E, 0xC58A6E);
    s.disc(236, 70, 12, 0xF0C28E);
    for (unsigned k = 0; k < 18; ++k)
        s.pixel(int(hashOf(k + 500) % W), int(hashOf(k + 600) % 30), 0xB9B6D2);
    s.polygon(
        {{0, 74}, {40, 62}, {85, 70}, {130, 58}, {170, 72}, {215, 66}, {260, 74}, {300, 64}, {W, 70}, {W, 84}, {0, 84}},
        0x3A4562);
    s.polygon({{0, 80}, {60, 74}, {120, 80}, {190, 76}, {250, 81}, {W, 77}, {W, 85}, {0, 85}}, 0x2C3650);
    // The lake; shimmer plays on (0.22, 0.47)-(0.81, 0.73).
    s.gradient(0, 85, W, 153, 0x3C4A62, 0x1B3440);
    for (int y = 86; y < 150; y += 3) {
        const int half = 4 + (y - 85) / 4;
        s.rect(236 - half, y, 236 + half, y + 1, y < 110 ? 0xD79E7A : 0x7E7A78); // the sun's path
    }
    for (unsigned k = 0; k < 40; ++k) {
        const int y = 88 + int(hashOf(k + 700) % 60);
        const int x = int(hashOf(k + 800) % W);
        s.rect(x, y, x + 4 + int(k % 5), y + 1, 0x5F7F88);
    }
    // Near shore: the mascot stands at 0.85.
    s.polygon({{0, 153}, {40, 151}, {90, 154}, {160, 152}, {230, 154}, {W, 152}, {W, H}, {0, H}}, 0x1E3539);
    s.rect(0, 153, W, 155, 0x34503F);
    s.dither(0, 158, W, H, 0x193035, 5);
    for (int k = 0; k < 7; ++k) { // reeds
        const int x = 6 + k * 5;
        const int top = 118 + int(hashOf(k + 900) % 16);
        s.line(x, 153, x + 2, top, 0x657F6B);
        s.rect(x + 1, top, x + 3, top + 8, 0xA09B77);
    }
    // Jetty reaching into the lake on the right.
    s.polygon({{268, 146}, {W, 142}, {W, 152}, {268, 153}}, 0x675F53);
    s.line(270, 148, W, 145, 0x95866B);
    s.rect(276, 152, 279, 168, 0x4E5148);
    s.rect(300, 150, 303, 166, 0x4E5148);
    for (const auto &[x, y] : {std::pair {60, 166}, std::pair {118, 160}, std::pair {190, 170}})
        s.rect(x, y, x + 5, y + 3, 0x40534D);
    return s.doubled();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: generate_illustrations <output folder>\n", stderr);
        return 2;
    }
    const std::string out = argv[1];
    const std::pair<const char *, QImage (*)()> scenes[] {{"morning-cafe-interior", morningCafe},
        {"rainy-window-nook", rainyWindow}, {"midnight-desk-study", midnightDesk}, {"stillwater-lake", stillwater}};
    for (const auto &[name, draw] : scenes) {
        const QString path = QString::fromStdString(out + "/" + name + ".png");
        if (!draw().save(path, "PNG", 0)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
