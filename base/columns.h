#pragma once

// The columns of a catalogue row, numbered from 0; the lists, the export, the
// index and the stored widths and order all count them from here. The numbers
// are stored (ColumnOrder.Dat, the Col<n> widths of Settings.ini): a column
// keeps its number.
enum RecordColumn : int {
    ColBlank = 0,
    ColDateTime = 1,
    ColDuration = 2,
    ColPlayerName = 3,
    ColMapTitle = 4,
    ColNationTitle = 5,
    ColVehicleTitle = 6,
    ColResultText = 7,
    ColAliveMark = 8,
    ColFrags = 9,
    ColXpText = 10,
    ColFreeXp = 11,
    ColXpPenalty = 12,
    ColBaseXp = 13,
    ColCredits = 14,
    ColCreditsPenalty = 15,
    ColRepair = 16,
    ColAmmoCost = 17,
    ColNetCredits = 18,
    ColDamageDealt = 19,
    ColPotentialDamageDealt = 20,
    ColDamagePercent = 21,
    ColDamageReceived = 22,
    ColPotentialDamageReceived = 23,
    ColShots = 24,
    ColHits = 25,
    ColHitPercent = 26,
    ColShotsReceived = 27,
    ColHealth = 28,
    ColCapturePoints = 29,
    ColDroppedCapturePoints = 30,
    ColKillerName = 31,
    ColFilePath = 32,
    ColBattleType = 33,
};

constexpr int kCatalogueColumns = ColBattleType + 1;
