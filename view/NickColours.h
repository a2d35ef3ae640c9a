// Nick colours: a stable colour per nick, whatever its case, readable on the background it is drawn on.
#pragma once

#include <cstddef>
#include <string_view>

#include <QColor>

namespace morva {

// The colour of a nick comes from a fixed set of hues, picked by a hash of the nick's folded form, so that "Bob" and
// "bob" look alike in every window and every session. Each hue is made dark enough on a light background and light
// enough on a dark one to keep a contrast of at least kMinContrast with it. Stateless; any thread.
class NickColours
{
public:
    static constexpr int kHues = 16;
    static constexpr double kMinContrast = 4.5;

    // Which of the kHues hues the nick takes; the same for every spelling that differs only in case.
    static int index(std::string_view nick);
    // The nick's colour on that background.
    static QColor colour(std::string_view nick, const QColor& background);
    static QColor colourOf(int index, const QColor& background);
    // The contrast ratio of two colours (1 to 21), as readability is usually measured.
    static double contrast(const QColor& a, const QColor& b);
};

} // namespace morva
