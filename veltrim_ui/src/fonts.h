#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;
class QColor;

namespace veltrim::ui {

/// The screens' text styles.
enum class TextStyle {
    title,         // "Montserrat" 20 px bold: menu and panel titles
    sectionTitle,  // "Montserrat" 14 px semi-bold: section titles
    body,          // "SourceSansPro" 14 px regular: all other text
    menuLabel,     // "SourceSansPro" 16 px semi-bold, line height 1.2: peripherals menu labels
};

/// Where the application keeps its fonts: <executable dir>/data/resources/assets/fonts.
QString defaultFontsDirectory();

/// Loads the text styles' font files from dir into QFontDatabase and makes the families
/// "Montserrat" and "SourceSansPro" resolve to them. Returns false when any file is missing
/// or unreadable (the styles then fall back to whatever the system offers). Idempotent.
bool loadFonts(const QString& dir);

/// The font of a text style (pixel sizes, so it does not depend on the screen's DPI).
QFont textStyleFont(TextStyle style);
QFont titleFont();
QFont sectionTitleFont();
QFont bodyFont();
QFont menuLabelFont();

/// Height of one line of the style: font size times its line height (1.0, or 1.2 for menu labels).
double textStyleLineHeight(TextStyle style);

/// Width of a text in a style.
double textStyleWidth(TextStyle style, const QString& text);

/// Draws one line of text whose line box (of textStyleLineHeight) starts at topLeft, with the
/// baseline placed as the font's ascent and descent share the line box.
void drawStyledText(QPainter& painter, QPointF topLeft, const QString& text, TextStyle style,
                    const QColor& color);

}  // namespace veltrim::ui
