/*
 * Loads the bundled font files into the application font database and builds the QFonts of the
 * four text styles from them. loadFonts records each file's reported family in a shared static
 * array. textStyleFont picks a file by style and uses that recorded family or, before loading or
 * after a failure, the style's generic family name. The metric and drawing functions build their
 * fonts through textStyleFont, so they follow whatever was loaded; loadFonts must run before
 * drawing for the bundled faces to appear.
 */
#include "fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>
#include <array>

namespace veltrim::ui {

namespace {

struct FontFile {
    const char* file;
    const char* styleFamily;  // the family name the text styles use
    QFont::Weight weight;
};

constexpr std::array<FontFile, 4> kFontFiles = {{
    {"Montserrat_600SemiBold.ttf", "Montserrat", QFont::DemiBold},
    {"Montserrat_700Bold.ttf", "Montserrat", QFont::Bold},
    {"SourceSansPro_400Regular.ttf", "SourceSansPro", QFont::Normal},
    {"SourceSansPro_600SemiBold.ttf", "SourceSansPro", QFont::DemiBold},
}};

// The family that QFontDatabase reported for each loaded file, in kFontFiles order. Platforms
// differ in whether a weight gets a family of its own ("Montserrat SemiBold"), so the styles use
// exactly what was reported.
std::array<QString, kFontFiles.size()>& loadedFamilies() {
    static std::array<QString, kFontFiles.size()> families;
    return families;
}

// Returns an index into both kFontFiles and loadedFamilies; the return after the switch covers a
// value outside the named enumerators.
int fontIndexFor(TextStyle style) {
    switch (style) {
        case TextStyle::title:
            return 1;
        case TextStyle::sectionTitle:
            return 0;
        case TextStyle::body:
            return 2;
        case TextStyle::menuLabel:
            return 3;
    }
    return 2;
}

int pixelSizeFor(TextStyle style) {
    switch (style) {
        case TextStyle::title:
            return 20;
        case TextStyle::menuLabel:
            return 16;
        case TextStyle::sectionTitle:
        case TextStyle::body:
            return 14;
    }
    return 14;
}

}  // namespace

QString defaultFontsDirectory() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("data/resources/assets/fonts"));
}

bool loadFonts(const QString& dir) {
    bool all = true;
    auto& families = loadedFamilies();
    for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
        // A file already loaded keeps its family, so repeated calls never add a font twice and
        // retry only the files that failed.
        if (!families[i].isEmpty()) continue;
        const int id = QFontDatabase::addApplicationFont(
            QDir(dir).filePath(QLatin1String(kFontFiles[i].file)));
        const QStringList reported =
            id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // addApplicationFont gives a negative id when the file cannot be loaded. No reported
        // family also counts as a failure, and the slot stays empty so the next call tries again.
        if (reported.isEmpty()) {
            all = false;
            continue;
        }
        families[i] = reported.first();
        const QString styleFamily = QLatin1String(kFontFiles[i].styleFamily);
        // The substitution lets fonts that name only the generic family resolve to the loaded
        // face. It is skipped when the names already match or the substitute is already
        // registered, so repeated loading does not add it twice.
        if (families[i] != styleFamily && !QFont::substitutes(styleFamily).contains(families[i])) {
            QFont::insertSubstitution(styleFamily, families[i]);
        }
    }
    return all;
}

QFont textStyleFont(TextStyle style) {
    const int index = fontIndexFor(style);
    const QString& loaded = loadedFamilies()[index];
    // Before loading, or when loading failed, the generic family name is used, leaving the choice
    // of face to the system.
    QFont font(loaded.isEmpty() ? QString::fromLatin1(kFontFiles[index].styleFamily) : loaded);
    font.setWeight(kFontFiles[index].weight);
    font.setPixelSize(pixelSizeFor(style));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont titleFont() {
    return textStyleFont(TextStyle::title);
}
QFont sectionTitleFont() {
    return textStyleFont(TextStyle::sectionTitle);
}
QFont bodyFont() {
    return textStyleFont(TextStyle::body);
}
QFont menuLabelFont() {
    return textStyleFont(TextStyle::menuLabel);
}

double textStyleLineHeight(TextStyle style) {
    // Menu labels get 16 × 1.2 = 19.2 px; for every other style the line box equals its pixel
    // size.
    return pixelSizeFor(style) * (style == TextStyle::menuLabel ? 1.2 : 1.0);
}

double textStyleWidth(TextStyle style, const QString& text) {
    return QFontMetricsF(textStyleFont(style)).horizontalAdvance(text);
}

void drawStyledText(QPainter& painter, QPointF topLeft, const QString& text, TextStyle style,
                    const QColor& color) {
    const QFont font = textStyleFont(style);
    const QFontMetricsF metrics(font);
    const double glyphHeight = metrics.ascent() + metrics.descent();
    const double lineHeight = textStyleLineHeight(style);
    // The line box is split in the ratio of ascent to descent: with ascent 15 and descent 5 on a
    // 20 px line, the baseline sits 15 px below topLeft. A font reporting zero height puts the
    // baseline at the bottom of the line box.
    const double baseline =
        topLeft.y() + (glyphHeight > 0 ? lineHeight * metrics.ascent() / glyphHeight : lineHeight);
    // save and restore leave the caller's font and pen as they were.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPointF(topLeft.x(), baseline), text);
    painter.restore();
}

}  // namespace veltrim::ui
