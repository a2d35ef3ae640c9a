// NickColours.
#include "view/NickColours.h"

#include "text/Unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace morva {
namespace {

// Hues spread around the wheel, neighbours far apart, so that nicks next to each other in the list rarely look
// alike.
constexpr std::array<int, NickColours::kHues> kHue = {0,  200, 120, 300, 30,  240, 160, 330,
                                                      60, 270, 180, 15,  220, 90,  285, 345};

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

int NickColours::index(std::string_view nick)
{
    // FNV-1a over the folded form: stable across runs and builds, unlike std::hash.
    std::uint32_t h = 2166136261u;
    for (const unsigned char b : text::upper(nick)) {
        h ^= b;
        h *= 16777619u;
    }
    return static_cast<int>(h % kHues);
}

double NickColours::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor NickColours::colourOf(int index, const QColor& background)
{
    const int hue = kHue[static_cast<std::size_t>(std::clamp(index, 0, kHues - 1))];
    const bool dark = luminance(background) < 0.18;
    // From a middle lightness toward black (light backgrounds) or white (dark ones) until it reads well; the
    // ends always do, so the walk stops.
    double lightness = dark ? 0.60 : 0.42;
    QColor c = QColor::fromHslF(hue / 360.0f, 0.8f, static_cast<float>(lightness));
    for (int step = 0; step < 40 && contrast(c, background) < kMinContrast; ++step) {
        lightness = std::clamp(lightness + (dark ? 0.025 : -0.025), 0.0, 1.0);
        c = QColor::fromHslF(hue / 360.0f, 0.8f, static_cast<float>(lightness));
    }
    return c;
}

QColor NickColours::colour(std::string_view nick, const QColor& background)
{
    return colourOf(index(nick), background);
}

} // namespace morva
