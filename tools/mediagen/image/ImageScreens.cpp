// Pictures drawn flat on the screen: title, HUD pieces, muzzle flash and the game-over splash.
#include "font/FontBaker.h"
#include "ImagePainters.h"
#include "ImageShading.h"
#include "Noise.h"
#include "RoomGeometry.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPi = static_cast<float>(room::kPi);
const char* const kBoldFont = "DejaVuSans-Bold.ttf";
const Rgba kInkOutline = rgb(22, 8, 8);

// White words with a dark rim, centred on x at the given baseline.
void drawOutlinedLine(ImageCanvas& c, const FontFace& face, float centreX, float baseline,
                      const std::string& text, float outline) {
    // The words get a canvas of their own, as large as the target, so the same coordinates serve
    // both and the outline grows from the letters alone.
    ImageCanvas words(c.width(), c.height());
    face.draw(words, centreX - face.textWidth(text) / 2.0f, baseline, text, rgb(255, 255, 255));
    ImageCanvas shadow = words.dilatedAlpha(outline).tinted(rgb(0, 0, 0, 0.5f));
    shadow.blur(outline * 0.8f);
    // The shadow goes down first, so the outlined words cover all but its offset edge.
    c.drawOver(shadow, 2, 3);
    c.drawOver(words.withOutline(outline, kInkOutline));
}

// Each column's lowest inked row, or -1.
int lowestInk(const ImageCanvas& c, int x) {
    // Scanning upwards from the bottom makes the first hit the lowest; pixels at half alpha or
    // less, such as a soft edge, don't count. The column must lie inside the canvas.
    for (int y = c.height() - 1; y >= 0; --y)
        if (c.at(x, y).a > 0.5f)
            return y;
    return -1;
}

} // namespace

ImageCanvas paintTitle() {
    constexpr int kWidth = 700, kHeight = 400;
    constexpr float kTitleWidth = 600.0f;
    constexpr float kTitleBaseline = 200.0f;
    const std::string title = "Gorvane";

    const int probeSize = 100;
    // Text width grows nearly in step with font size, so one measurement at 100 is enough: a title
    // 400 pixels wide there would get size 150 to fill 600.
    const int titleSize = static_cast<int>(probeSize * kTitleWidth / FontFace(kBoldFont, probeSize).textWidth(title));
    const FontFace titleFace(kBoldFont, titleSize);

    ImageCanvas letters(kWidth, kHeight);
    titleFace.draw(letters, (kWidth - titleFace.textWidth(title)) / 2.0f, kTitleBaseline, title, rgb(255, 255, 255));
    // Blood runs off the bottom edges of the letters.
    // Drips hang only from flat stem feet on the baseline: from a round bowl they read
    // as a different letter.
    SeededRandom rng(101);
    std::vector<int> dripColumns;
    // The attempt limit guarantees an end even when few columns qualify, so there may be fewer
    // than 11 drips. The 40-pixel side margins keep the probes at x - 4 and x + 4 on the canvas.
    for (int attempt = 0; attempt < 80 && dripColumns.size() < 11; ++attempt) {
        const int x = 40 + rng.below(kWidth - 80);
        const int bottom = lowestInk(letters, x);
        // The first test also throws out empty columns, whose -1 is far above row 197. The other
        // two demand ink within one row of this height on both sides, which a curve or a corner
        // fails.
        if (bottom < kTitleBaseline - 3 || std::abs(lowestInk(letters, x - 4) - bottom) > 1 ||
            std::abs(lowestInk(letters, x + 4) - bottom) > 1)
            continue;
        // A drip's end disc has a radius of at most 7.2 pixels, so two drips 16 apart can't merge.
        if (std::any_of(dripColumns.begin(), dripColumns.end(), [x](int other) { return std::abs(other - x) < 16; }))
            continue;
        dripColumns.push_back(x);
        const float width = rng.rangef(5.0f, 10.0f);
        const float length = rng.rangef(14.0f, 60.0f);
        // The stroke starts 6 rows inside the letter to leave no gap. White is only a placeholder,
        // since the colouring pass below keeps nothing but alpha.
        letters.line(x, bottom - 6, x, bottom + length, width, rgb(255, 255, 255));
        letters.disc(x, bottom + length + width * 0.25f, width * 0.72f, rgb(255, 255, 255));
    }
    // Colour: bright blood at the top of the letters, darker where it pools and drips.
    const float capTop = kTitleBaseline - titleSize * 0.75f;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba& p = letters.at(x, y);
            // t runs from 0 at the capital tops to 1 at 50 rows below the baseline and stays there
            // for longer drips. At size 150 the tops are at 87.5, so row 168.75 is the halfway
            // mix.
            const float t = clamp01((y - capTop) / (kTitleBaseline + 50.0f - capTop));
            const Rgba colour = mix(rgb(236, 28, 24), rgb(124, 0, 6), t);
            p = withAlpha(colour, p.a);
        }
    // Shading multiplies the colours already there, so it must follow the colouring, which would
    // overwrite it. The rim is added later and stays flat.
    shadeGlossy(letters, 3.5f, 0.55f);

    ImageCanvas c(kWidth, kHeight);
    // Growing the alpha by the rim's own 5 pixels gives the shadow the silhouette of the outlined
    // title.
    ImageCanvas shadow = letters.dilatedAlpha(5.0f).tinted(rgb(0, 0, 0, 0.55f));
    shadow.blur(4.0f);
    c.drawOver(shadow, 6, 8);
    c.drawOver(letters.withOutline(5.0f, rgb(34, 0, 2)));

    const FontFace lineFace(kBoldFont, 30), smallFace(kBoldFont, 24);
    drawOutlinedLine(c, lineFace, kWidth / 2.0f, 322.0f, "Click or press a key to start", 3.0f);
    drawOutlinedLine(c, smallFace, kWidth / 2.0f, 366.0f, "Esc quits", 3.0f);
    return c;
}

ImageCanvas paintGaugeFrame() {
    using namespace gauge;
    ImageCanvas c(kWidth, kHeight);
    // Brushed steel, shaded like a tube across its width.
    c.roundedRect(0, 0, kWidth, kHeight, 5.0f, rgb(150, 158, 168), 1.0f);
    const PerlinNoise brush(111);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba& p = c.at(x, y);
            const float across = (x + 0.5f) / kWidth * 2.0f - 1.0f;
            // The light peaks where across is -0.3, left of the middle. The noise is stretched
            // along x and squeezed along y, which gives horizontal brush marks; keeping p.a
            // preserves the rounded corners.
            const float light = 0.8f + 0.35f * std::cos((across + 0.3f) * 1.7f) + brush.at(x / 6.0f, y / 0.7f) * 0.06f;
            p = withAlpha(scaled(p, light), p.a);
        }
    // A dark bevel round the window, then the window itself cut out.
    c.roundedRect(kBorder - 1.5f, kBorder - 1.5f, kWidth - kBorder + 1.5f, kHeight - kBorder + 1.5f, 1.5f,
                  rgb(40, 44, 50));
    // The pixels are overwritten because painting a transparent colour over them would not remove
    // the steel. This has to follow the bevel, of which a 1.5-pixel ring remains, and precede the
    // marks and label, which lie inside the window.
    for (int y = kBorder; y < kHeight - kBorder; ++y)
        for (int x = kBorder; x < kWidth - kBorder; ++x)
            c.at(x, y) = Rgba{};
    // Rivets in the corners.
    for (float y : {2.5f, kHeight - 2.5f})
        for (float x : {2.5f, kWidth - 2.5f})
            c.disc(x, y, 1.3f, rgb(230, 234, 240));
    // Quarter marks on both sides of the window.
    for (int quarter = 1; quarter < 4; ++quarter) {
        // Quarters count up from the bottom of the window. The second lands on row 100, the middle
        // of the picture, whatever the border.
        const float y = kHeight - kBorder - (kHeight - 2.0f * kBorder) * quarter / 4.0f;
        c.line(kBorder, y, kBorder + 4.0f, y, 1.2f, rgb(240, 240, 240, 0.8f), 1.0f);
        c.line(kWidth - kBorder - 4.0f, y, kWidth - kBorder, y, 1.2f, rgb(240, 240, 240, 0.8f), 1.0f);
    }
    // The label at the top of the window: the bar is full when the blood reaches it.
    const FontFace labelFace("DejaVuSansCondensed-Bold.ttf", 11);
    // On a separate canvas the outline follows the letters only, not the frame.
    ImageCanvas label(kWidth, kHeight);
    labelFace.draw(label, (kWidth - labelFace.textWidth("FULL")) / 2.0f, kBorder + 11.0f, "FULL", rgb(255, 255, 255));
    c.drawOver(label.withOutline(1.2f, rgb(20, 10, 10)));
    return c;
}

ImageCanvas paintCrosshair(float scale) {
    const int size = static_cast<int>(std::lround(48 * scale));
    const float centre = size / 2.0f;
    ImageCanvas c(size, size);
    const Rgba white = rgb(255, 255, 255);
    c.fillShape(0, 0, size, size,
                [=](float x, float y) {
                    // A signed distance, negative inside the ring: at scale 1 the stroke covers
                    // radii 11.1 to 13.9.
                    return std::fabs(std::hypot(x - centre, y - centre) - 12.5f * scale) - 1.4f * scale;
                },
                white, 1.0f);
    for (int arm = 0; arm < 4; ++arm) {
        // The scale is already in dx and dy, so the 5.5 and 20 below need no factor, while the
        // stroke width does.
        const float dx = std::cos(arm * kPi / 2) * scale, dy = std::sin(arm * kPi / 2) * scale;
        c.line(centre + dx * 5.5f, centre + dy * 5.5f, centre + dx * 20.0f, centre + dy * 20.0f, 2.4f * scale, white);
    }
    c.disc(centre, centre, 1.5f * scale, white);
    return c.withOutline(1.8f * scale, rgb(16, 16, 16, 0.95f));
}

ImageCanvas paintMuzzleFlash() {
    constexpr int kWidth = 256, kHeight = 192;
    // The centre of the star sits 6 pixels below the picture, so only its upper part shows.
    const Point root{kWidth / 2.0f, kHeight + 6.0f};
    struct Spike {
        float angle, length, halfWidth;
    };
    // Angles are measured from straight up; the flash fans upwards from the bottom edge.
    SeededRandom rng(121);
    std::vector<Spike> outer, inner;
    constexpr int kOuterSpikes = 17, kInnerSpikes = 11;
    for (int i = 0; i < kOuterSpikes; ++i) {
        // Each spike gets its own slot of 2.8 / 17 radians and moves only within the slot's middle
        // half, so the fan has no large gaps and the spikes stay in order.
        const float angle = -1.4f + 2.8f * (i + rng.rangef(0.25f, 0.75f)) / kOuterSpikes;
        // Long spikes near the vertical, shorter ones sideways so none leaves the picture.
        const float reach = std::min(190.0f, 124.0f / std::max(0.05f, std::fabs(std::sin(angle))));
        // The reach limits sideways travel to 124 of the 128 pixels on each side, and its 0.05
        // floor avoids dividing by zero for a vertical spike. Odd spikes are shorter, giving a
        // ragged edge.
        const float length = (i % 2 ? rng.rangef(0.55f, 0.75f) : rng.rangef(0.85f, 1.0f)) * reach;
        outer.push_back({angle, length, rng.rangef(0.1f, 0.17f)});
    }
    // Values inside braces are evaluated left to right, so the order of the random draws is fixed
    // here.
    for (int i = 0; i < kInnerSpikes; ++i)
        inner.push_back({-1.3f + 2.6f * (i + rng.rangef(0.3f, 0.7f)) / kInnerSpikes, rng.rangef(60.0f, 105.0f),
                         rng.rangef(0.14f, 0.24f)});
    // Each spike is a triangle over angle, falling from its length to zero at halfWidth. With base
    // 62, a spike of length 100 and half-width 0.1 gives 80 at 0.02 off its axis, but at 0.05 its
    // 50 loses to the base. The result is never below base, so dividing by it is sound.
    auto starRadius = [](const std::vector<Spike>& spikes, float base, float angle) {
        float r = base;
        for (const Spike& s : spikes)
            r = std::max(r, s.length * (1.0f - std::fabs(angle - s.angle) / s.halfWidth));
        return r;
    };
    ImageCanvas c(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const float dx = x + 0.5f - root.x, dy = root.y - (y + 0.5f);
            // The arguments of atan2 are swapped on purpose: zero is then straight up and positive
            // angles lean right, matching the spikes.
            const float r = std::hypot(dx, dy), angle = std::atan2(dx, dy);
            const float outerT = r / starRadius(outer, 62.0f, angle);
            const float innerT = r / starRadius(inner, 40.0f, angle);
            const float glow = std::exp(-(r * r) / (46.0f * 46.0f));
            const float heat = clamp01(std::max({1.0f - outerT, (1.0f - innerT) * 1.4f, glow}));
            // Opacity climbs over the outer 18 percent of the star's radius, and the two weights
            // add up to 1.
            const float alpha = smoothstep(0.0f, 0.18f, 1.0f - outerT) * 0.95f + glow * 0.05f;
            if (alpha <= 0.0f)
                continue;
            Rgba colour;
            // Neighbouring bands share their end colours, so the ramp has no visible steps.
            if (heat < 0.35f)
                colour = mix(rgb(226, 60, 8), rgb(255, 150, 20), heat / 0.35f);
            else if (heat < 0.7f)
                colour = mix(rgb(255, 150, 20), rgb(255, 226, 70), (heat - 0.35f) / 0.35f);
            else
                colour = mix(rgb(255, 226, 70), rgb(255, 255, 236), (heat - 0.7f) / 0.3f);
            c.at(x, y) = withAlpha(colour, clamp01(alpha));
        }
    return c;
}

ImageCanvas paintShell(bool loaded) {
    constexpr int kWidth = 24, kHeight = 48;
    ImageCanvas c(kWidth, kHeight);
    const Rgba hull = loaded ? rgb(206, 32, 30) : rgb(112, 112, 118);
    const Rgba brass = loaded ? rgb(218, 172, 64) : rgb(150, 150, 154);
    const Rgba rim = loaded ? rgb(196, 150, 52) : rgb(134, 134, 138);
    // Crimped hull, brass head, wider rim at the bottom.
    c.roundedRect(5.0f, 4.0f, 19.0f, 34.0f, 3.5f, hull);
    c.roundedRect(4.5f, 32.0f, 19.5f, 42.5f, 1.0f, brass);
    c.roundedRect(3.0f, 41.5f, 21.0f, 45.5f, 1.2f, rim);
    // Round across: light on the left, shade on the right.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba& p = c.at(x, y);
            // The rim's half-width is 9, so across is -1 and 1 at its edges. Light is about 1.17
            // near x = 9 and falls to about 0.52 at the right edge.
            const float across = (x + 0.5f - 12.0f) / 9.0f;
            const float light = 0.72f + 0.45f * std::cos((across + 0.35f) * 1.5f);
            p = withAlpha(scaled(p, light), p.a);
        }
    // Details come after the shading loop, so they keep the colours given here.
    const Rgba crimp = loaded ? rgb(120, 10, 10) : rgb(70, 70, 74);
    for (float x : {8.5f, 12.0f, 15.5f})
        c.line(x, 4.5f, 12.0f + (x - 12.0f) * 0.4f, 8.5f, 1.0f, crimp);
    c.line(4.5f, 32.5f, 19.5f, 32.5f, 1.0f, scaled(rim, 0.7f));
    c.line(8.0f, 11.0f, 8.0f, 30.0f, 1.6f, rgb(255, 255, 255, loaded ? 0.45f : 0.2f), 1.5f);
    c.line(7.5f, 35.0f, 7.5f, 44.0f, 1.4f, rgb(255, 255, 240, loaded ? 0.6f : 0.25f), 1.2f);
    if (!loaded)
        c.scaleAlpha(0.85f);
    return c.withOutline(1.0f, rgb(26, 14, 10, 0.9f));
}

ImageCanvas paintGameOverSplash() {
    constexpr int kWidth = 600, kHeight = 400;
    constexpr float kCx = kWidth / 2.0f, kCy = kHeight / 2.0f;
    const Rgba blood = rgb(150, 4, 10);
    ImageCanvas c(kWidth, kHeight);
    // The main splash: a wobbly disc stretched wide, with spikes where the blood shot out.
    const PerlinNoise wobble(131);
    std::vector<Point> outline;
    SeededRandom rng(132);
    std::vector<float> spikeAngles;
    for (int i = 0; i < 16; ++i)
        spikeAngles.push_back(rng.rangef(0, 2 * kPi));
    for (int i = 0; i < 360; ++i) {
        const float a = i * 2 * kPi / 360;
        // Sampling the noise around a circle makes the outline close without a jump between the
        // last point and the first.
        float r = 1.0f + 0.28f * wobble.fractal(1.8f * std::cos(a) + 3, 1.8f * std::sin(a) + 3, 4);
        for (float s : spikeAngles) {
            // The remainder takes the short way round: angles 0.01 and 6.27 are about 0.023 apart,
            // not 6.26. Spikes that overlap add up.
            const float d = std::fabs(std::remainder(a - s, 2 * kPi));
            r += 0.3f * std::max(0.0f, 1.0f - d / 0.05f);
        }
        outline.push_back({kCx + 182.0f * r * std::cos(a), kCy + 118.0f * r * std::sin(a)});
    }
    c.polygon(outline, blood, 1.5f);
    // Droplets flung further out, kept inside the picture.
    for (int i = 0; i < 46; ++i) {
        const float a = rng.rangef(0, 2 * kPi), d = rng.rangef(1.08f, 1.5f);
        const float x = kCx + 182.0f * d * std::cos(a), y = kCy + 118.0f * d * std::sin(a);
        const float r = rng.rangef(2.5f, 11.0f);
        if (x - r < 2 || y - r < 2 || x + r > kWidth - 2 || y + r > kHeight - 2)
            continue;
        c.disc(x, y, r, blood, 1.3f);
    }
    // Runs dripping from the lower edge.
    for (int i = 0; i < 7; ++i) {
        // The run hangs from the lowest ink in its column, which may belong to a droplet or an
        // earlier run.
        const float x = kCx + rng.rangef(-150.0f, 150.0f);
        int bottom = -1;
        for (int y = kHeight - 1; y >= 0 && bottom < 0; --y)
            if (c.at(static_cast<int>(x), y).a > 0.5f)
                bottom = y;
        if (bottom < 0)
            continue;
        // Stopping 14 rows above the edge leaves room for the end disc, whose radius is at most
        // 9.8.
        const float width = rng.rangef(7.0f, 14.0f), end = std::min(kHeight - 14.0f, bottom + rng.rangef(20.0f, 60.0f));
        c.line(x, bottom - 10, x, end, width, blood, 1.3f);
        c.disc(x, end, width * 0.7f, blood, 1.3f);
    }
    // Shading reads alpha as height, so it waits until all shapes are joined and comes before the
    // fade, which would flatten the relief.
    shadeGlossy(c, 6.0f, 0.35f);
    c.scaleAlpha(0.94f);
    return c;
}
