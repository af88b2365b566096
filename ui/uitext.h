#pragma once

#include <string>

#include <QLocale>
#include <QString>

struct LanguageTable;

// The program holds texts as Windows-1251 bytes and paths as the file system's
// bytes; these turn them into what a widget shows, and nothing else does.
QString uiText(const std::string& cp1251);
QString uiPath(const std::string& path);
// A path the user typed or chose, back to the file system's bytes.
std::string pathFromUi(const QString& path);

// How the language in force writes numbers: its Locale's digit groups and
// decimal sign ("80 000 000", "56,1" in ru_RU); "80,000,000" and "56.1" when
// the language file names no locale Qt knows.
QLocale uiNumbers(const LanguageTable& texts);
