#pragma once

#include <string>

#include <QString>

// The program holds texts as Windows-1251 bytes and paths as the file system's
// bytes; these turn them into what a widget shows, and nothing else does.
QString uiText(const std::string& cp1251);
QString uiPath(const std::string& path);
// A path the user typed or chose, back to the file system's bytes.
std::string pathFromUi(const QString& path);
