// Start and show: the application delegate's start sequence, the document,
// the main window with the camera file read into it, shown on screen.
// Run under a display (scripts/sandbox.sh gives one); QApplication is made
// once, outside the measurement. The camera file lives in the account's home
// folder, so the benchmark runs only with a home of its own: a test build
// with KEL_TEST_HOME set (scripts/bench.sh gives both).

#include <parvolo/controls/Theme.h>
#include <parvolo/shell/AppDelegate.h>
#include <parvolo/shell/MainWindow.h>
#include <parvolo/shell/ViewController.h>
#include <parvolo/storage/Document.h>

#include <kel/platform/Paths.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

static void StartAndShow(benchmark::State &state)
{
	if (!kel::platform::testOverride("KEL_TEST_HOME")) {
		state.SkipWithError("no home folder of its own: it would read and write the account's own camera "
				    "file; run it with scripts/bench.sh, or from a build configured with "
				    "-DKEL_TEST_BUILD=ON and with KEL_TEST_HOME set to an empty folder");
		return;
	}
	if (state.range(0)) {
		// A stored camera: the start reads and deciphers the camera file
		// under the key from the keyring.
		Document document;
		auto camera = Document::DefaultSlot(1);
		camera->setIPAddress(QStringLiteral("192.168.0.10"));
		camera->setUser(QStringLiteral("admin"));
		camera->setPasword(QStringLiteral("benchmark"));
		document.saveData(0, *camera);
	}
	for (auto _ : state) {
		AppDelegate delegate;
		if (!delegate.applicationWillFinishLaunching()) {
			state.SkipWithError("another copy runs");
			return;
		}
		Document document;
		MainWindow window(&delegate);
		window.contentViewController()->setRepresentedObject(&document);
		document.makeWindowControllers(window.contentViewController());
		window.show();
		if (!QTest::qWaitForWindowExposed(&window)) {
			state.SkipWithError("window not shown");
			return;
		}
		QApplication::processEvents();
		state.PauseTiming();
		window.hide();
		state.ResumeTiming();
	}
}
BENCHMARK(StartAndShow)->ArgName("cameraFile")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv)
{
	QApplication app(argc, argv);
	Theme::ApplyDarkLook(app);
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
