#pragma once

// A catalogue row has 34 text columns, numbered 0 to 33 (see RecordColumn in
// replay/replayfile.h); the lists, the export and the stored widths and order
// all count them from here.
constexpr int kCatalogueColumns = 34;
