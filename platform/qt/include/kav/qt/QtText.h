// Conversions between the system's Windows-1252 texts and Qt's strings.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace kav {

QString ToQString(std::string_view cp1252);
std::string FromQString(const QString& text);  // characters Windows-1252 lacks become '?'

// A caption as a Windows static text shows it: "&x" underlines x (dropped here), "&&" is one '&'.
QString WithoutMnemonic(const QString& text);

}  // namespace kav
