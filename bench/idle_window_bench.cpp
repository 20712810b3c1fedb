// A repository window left alone with the uncommitted-changes banner on
// screen (the standard fixture has changes), offscreen: the processor time
// the whole process spends per minute of waiting, frontmost, in the
// background and with the window hidden, and the paint events the banner and
// the window's other widgets receive meanwhile. Processor time, not wall
// time: the window is idle, so the wall time is the period itself.
//
// IDLE_WINDOW_SECONDS sets the period of each case (60 by default).
#include "App/Coordinator/AppCoordinator.h"
#include "App/Coordinator/RepositoryViewModels.h"
#include "App/Shell/ApplicationShell.h"
#include "App/Shell/MainWindow.h"
#include "Core/Services/AppActivationMonitor.h"
#include "Core/Services/Hosting/GitHubConfig.h"
#include "DesignSystem/WarningTapeBackground.h"
#include "Support/BenchScratch.h"
#include "Support/Fixtures/FixtureRepository.h"
#include "Support/WindowPaintCounter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>

using nemora::fixtures::FixtureKind;
using nemora::fixtures::FixtureRepository;

namespace {

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

int periodSeconds() {
    const int asked = qEnvironmentVariableIntValue("IDLE_WINDOW_SECONDS");
    return asked > 0 ? asked : 60;
}

void setApplicationActive(bool active) {
    emit qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

// Made before the application, whose git and settings then see only the
// fixture's configuration and home.
struct Repository {
    kelvane::bench::BenchScratch scratch;
    FixtureRepository fixture = FixtureRepository::create(FixtureKind::standard, scratch.root() / "standard");

    Repository() {
        for (const auto& [name, value] : fixture.environment()) setenv(name.c_str(), value.c_str(), 1);
    }
};

struct Data {
    std::unique_ptr<nemora::ApplicationShell> shell;
    nemora::WarningTapeBackground* banner = nullptr;

    explicit Data(const FixtureRepository& fixture) {
        shell = std::make_unique<nemora::ApplicationShell>(nemora::GitHubConfig::callbackScheme(), false);
        nemora::MainWindow& window = shell->window();
        window.resize(1400, 900);
        window.show();
        auto& coordinator = shell->coordinator();
        coordinator.addOrSelectWorkspace(
            {{QUrl::fromLocalFile(QString::fromStdString(fixture.repository().string()))}, nullptr},
            nemora::AnalyticsSource::command);
        QDeadlineTimer deadline(30'000);
        while (!(banner = shownBanner())) {
            if (deadline.hasExpired()) throw std::runtime_error("no banner on screen");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // Whatever the opening still had to do.
        wait(2);
    }
    ~Data() {
        shell->close();
        nemora::ApplicationShell::settle();
    }

    nemora::WarningTapeBackground* shownBanner() const {
        for (auto* tape : shell->window().findChildren<nemora::WarningTapeBackground*>()) {
            if (tape->isVisible()) return tape;
        }
        return nullptr;
    }

    static void wait(int seconds) {
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
};

std::optional<Repository> repository;
// Closed while the application still exists.
std::optional<Data> shown;

Data& data() {
    if (!shown) shown.emplace(repository->fixture);
    return *shown;
}

enum class Idle { frontmost, background, hidden };

void BM_IdleWindowWithBanner(benchmark::State& state) {
    auto& d = data();
    const auto idle = static_cast<Idle>(state.range(0));
    QWidget& window = d.shell->window();
    setApplicationActive(idle == Idle::frontmost);
    if (idle == Idle::hidden) window.hide();
    Data::wait(1);
    const int seconds = periodSeconds();
    double busy = 0;
    int bannerPaints = 0;
    int otherPaints = 0;
    for (auto _ : state) {
        nemora::testing::WindowPaintCounter paints(window, *d.banner);
        const double before = processSeconds();
        Data::wait(seconds);
        busy = processSeconds() - before;
        bannerPaints = paints.partPaints;
        otherPaints = static_cast<int>(paints.otherPaints.size());
        state.SetIterationTime(busy);
    }
    if (idle == Idle::hidden) {
        window.show();
        Data::wait(1);
    }
    setApplicationActive(true);
    if (d.shownBanner() != d.banner) state.SkipWithError("the banner went away");
    state.counters["cpu_s_per_min"] = busy * 60 / seconds;
    state.counters["core_pct"] = 100 * busy / seconds;
    state.counters["banner_paints_per_s"] = static_cast<double>(bannerPaints) / seconds;
    state.counters["other_paints_per_s"] = static_cast<double>(otherPaints) / seconds;
}

}  // namespace

BENCHMARK(BM_IdleWindowWithBanner)
    ->ArgName("idle")  // 0 frontmost, 1 background, 2 hidden
    ->DenseRange(0, 2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    repository.emplace();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    data();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shown.reset();
    return 0;
}
