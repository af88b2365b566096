/*
 * Converts between the program's byte strings and Qt strings: texts go from Windows-1251 through
 * UTF-8, and paths go through Qt's file-name encoding. Number formats come from the table's locale
 * name.
 */
#include "ui/uitext.h"

#include <QFile>

#include "base/charset.h"
#include "base/language.h"

QString uiText(const std::string& cp1251) {
    const std::string utf8 = cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString uiPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string pathFromUi(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QLocale uiNumbers(const LanguageTable& texts) {
    QLocale numbers(QString::fromStdString(texts.locale));
    // An empty name, or a name Qt reads as the C language, gives the plain C locale.
    if (texts.locale.empty() || numbers.language() == QLocale::C)
        numbers = QLocale::c();
    // The C locale leaves out the digit groups by default.
    numbers.setNumberOptions(QLocale::DefaultNumberOptions);
    return numbers;
}
