#pragma once

#include <string>

#include <QWidget>

class CatalogueList;
class Platform;
class QComboBox;
class QLineEdit;
class QTableWidget;
struct LanguageTable;

// The settings window: the language file, the hosting service's account and
// the columns shown. Everything is read when it opens and written by Save;
// closing it any other way changes nothing. It works beside the main window,
// which stays enabled, and deletes itself when closed.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    struct Context {
        Platform& platform;
        const LanguageTable& texts;
        std::string languageFile; // the one in force, as Settings.ini names it
        std::string settingsPath;
        CatalogueList& replays;
        CatalogueList& favourites;
    };

    explicit SettingsWindow(const Context& context);

    // Applies the ticked columns to both lists and stores the account and the
    // language; closes the window unless Settings.ini could not be written.
    void save();

private:
    void buildLanguageTab(QWidget* page);
    void buildAccountTab(QWidget* page);
    void buildColumnsTab(QWidget* page);

    Context m_context;
    QComboBox* m_languages = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QTableWidget* m_columns = nullptr;
    // The stored bytes, written back unchanged when a field was not edited.
    std::string m_storedLogin;
    std::string m_storedPassword;
};
