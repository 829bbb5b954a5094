// SPDX-License-Identifier: GPL-3.0-or-later
// The few colours the window gives texts of its own (the captions of the active list, the method
// buttons, "Device is not ready. "), kept readable on the background the desktop's palette gives them.
#pragma once

#include <QColor>

// What a text needs against its background to be read with ease, and what a text that should read
// like plain text gets: the contrast ratios of the web content accessibility guidelines.
inline constexpr double kReadableContrast = 4.5;
inline constexpr double kTextContrast = 7.0;

// The contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& a, const QColor& b);

// A dark background: one that light text shows better on than dark text.
bool IsDarkBackground(const QColor& background);

// `designed` as it is on a light background, which the window's colours were chosen for. On a dark one
// it is made lighter, keeping its hue, until it reaches `minimum` contrast against `background`.
QColor ReadableColour(const QColor& designed, const QColor& background, double minimum);
