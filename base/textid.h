#pragma once

// The numbers of the language files' texts (group "text", key "txt" + number).
// Every text the program shows is read through one of these names.
enum class Text : int {
    ChooseReplaysFolder = 1,
    ChooseFavouritesFolder = 2,
    Victory = 3,
    Defeat = 4,
    Draw = 5,
    Unfinished = 6,
    NotReplay = 7,
    ReplaysFolderTip = 8,
    FavouritesFolderTip = 9,
    RefreshTip = 10,
    ReplaysTab = 11,
    ExportReplaysTip = 12,
    CardReplaysTip = 13,
    DeleteReplaysTip = 14,
    MoveToFavouritesTip = 15,
    FilterTip = 16,
    Hint = 17,             // also the title of column 0; see columnTitle()
    FirstColumnTitle = 18, // titles of columns 1 to 32 follow in column order
    LastColumnTitle = 49,
    FavouritesTab = 50,
    ExportFavouritesTip = 51,
    CardFavouritesTip = 52,
    DeleteFavouritesTip = 53,
    MoveToReplaysTip = 54,
    PlayerLinkBase = 55,
    FirstAchievement = 56, // fifteen achievement names follow
    LastAchievement = 70,
    ReplayUnreadable = 71,
    SettingsTitle = 72,
    Save = 73,
    NotUsed = 74,
    ReplaysCount = 75,
    FavouritesCount = 76,
    ExportTitle = 77,
    Attention = 78,
    CopyFailed = 79,
    DestinationNotChosen = 80,
    NewerVersion = 81,
    ReadingReplays = 82,
    FolderLabel = 83,
    OpenSpreadsheet = 84,
    SettingsTip = 85,
    AboutTip = 86,
    BattleTypeColumnTitle = 87,
    UploadTo = 88,
    UpdateServerUnreachable = 89,
    ProgramDescription = 90,
    ProjectPage = 91,
    CardTitle = 92,
    RosterNumber = 93,
    Clan = 94,
    YourBattle = 95,
    Spotted = 96,
    PlayerLabel = 97,
    DateLabel = 98,
    ResultLabel = 99,
    ShellPrice = 100,
    ShotsHits = 101,
    DamageTaken = 102,
    AmmoSpent = 103,
    Destroyed = 104,
    Damaged = 105,
    Achievements = 106,
    LanguageTab = 107,
    LanguageLabel = 108,
    HostingService = 109,
    Login = 110,
    Password = 111,
    ColumnsTab = 112,
    FoldersConflict = 113,
    NotAFolder = 114,
    AccountMissing = 115,
    Uploaded = 116,
    UploadFailed = 117,
    ShellPriceTip = 118,
    ExportFailed = 119,
    ServiceUnreachable = 120,
    WatchLimit = 121,
    SettingsNotSaved = 122,
    ReplayNotOpened = 123,
    UploadReplyUnreadable = 124,
    LanguageAtNextStart = 125,
};

constexpr int textNumber(Text id) {
    return static_cast<int>(id);
}

// The text `offset` places after `first`, for the numbered runs above
// (column titles, achievements).
constexpr Text textAfter(Text first, int offset) {
    return static_cast<Text>(textNumber(first) + offset);
}
