// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReadableColours.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(const QColor& colour)
{
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The luminance at which black and white text contrast equally with the background.
constexpr double kEvenLuminance = 0.179;
constexpr double kLighterStep = 0.01;

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDarkBackground(const QColor& background)
{
    return Luminance(background) < kEvenLuminance;
}

QColor ReadableColour(const QColor& designed, const QColor& background, double minimum)
{
    if (!IsDarkBackground(background) || ContrastRatio(designed, background) >= minimum) return designed;
    const QColor hsl = designed.toHsl();
    const float hue = hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    for (float lightness = hsl.lightnessF(); lightness < 1.0F; lightness += static_cast<float>(kLighterStep)) {
        const QColor lighter = QColor::fromHslF(hue, saturation, lightness).toRgb();
        if (ContrastRatio(lighter, background) >= minimum) return lighter;
    }
    return QColor(Qt::white);
}
