// Opening a battle card over a replay of 30 vehicles, split into the read
// (file, both JSON blocks, names, price, colours, sort) and the window
// (build, show, first paint) on the offscreen platform, plus the whole.
#include <cstdlib>
#include <string>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "base/keyfile.h"
#include "base/language.h"
#include "card/cardwindow.h"
#include "cli/demo.h"
#include "replay/battledetail.h"
#include "tests/gui/fakeplatform.h"

namespace {

// A working folder with the English language file and one rich battle.
struct Fixture {
    QTemporaryDir dir;
    std::string replay;
    LanguageTable texts;
    KeyFileCache cache;
    ReplayContext context;

    Fixture() {
        const std::string root = dir.path().toStdString() + "/";
        const std::string language = VV_SOURCE_DIR "/lang/eng.lng";
        texts = loadLanguageTable(language);
        context.texts = &texts;
        context.languagePath = language;
        context.settingsPath = root + "Settings.ini";
        context.cache = &cache;
        for (int index = 0;; ++index) {
            DemoBattle battle = demoBattle(3, index);
            if (battle.kind == DemoKind::Finished && battle.vehicles.size() == 30 &&
                battle.spotted.size() >= 3) {
                replay = root + "battle.krvreplay";
                if (!writeDemoReplay(replay, battle))
                    std::abort();
                return;
            }
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_CardRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        TeamLinks links;
        BattleDetail detail = readBattleDetail(f.replay, f.context, links);
        if (detail.left.size() + detail.right.size() != 30)
            state.SkipWithError("not 30 roster rows");
        benchmark::DoNotOptimize(detail);
    }
}

void BM_CardWindow(benchmark::State& state) {
    Fixture& f = fixture();
    TeamLinks links;
    const BattleDetail detail = readBattleDetail(f.replay, f.context, links);
    FakePlatform platform;
    for (auto _ : state) {
        CardWindow* card = CardWindow::build(detail, f.texts, links, platform);
        card->show();
        card->grab(); // the first paint of every widget
        state.PauseTiming();
        delete card;
        state.ResumeTiming();
    }
}

void BM_CardOpen(benchmark::State& state) {
    Fixture& f = fixture();
    TeamLinks links;
    FakePlatform platform;
    for (auto _ : state) {
        CardWindow* card = CardWindow::create(f.replay, f.context, links, platform, nullptr);
        card->show();
        card->grab();
        state.PauseTiming();
        delete card;
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CardRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardOpen)->Unit(benchmark::kMillisecond);
