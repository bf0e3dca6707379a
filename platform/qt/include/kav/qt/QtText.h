// Conversions between the system's Windows-1252 texts and Qt's strings.
#pragma once
#include <QString>
#include <QWidget>
#include <string>
#include <string_view>

namespace kav {

QString ToQString(std::string_view cp1252);
std::string FromQString(const QString& text);  // characters Windows-1252 lacks become '?'

// A caption as a Windows static text shows it: "&x" underlines x (dropped here), "&&" is one '&'.
QString WithoutMnemonic(const QString& text);

// The width `window` needs for the window system to show its title whole beside the title bar's icon and buttons
// (measured in a bold form of its font, as title bars mostly draw).
int TitleBarWidth(const QWidget& window);
// Widens `window` (and its least width) to TitleBarWidth; call it once its layout has given it its size.
void WidenForTitle(QWidget& window);

}  // namespace kav
