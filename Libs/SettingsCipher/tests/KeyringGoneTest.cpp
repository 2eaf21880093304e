// Enciphering with the keyring daemon gone, in a session bus of the test's
// own: the probe program does the work, this test sets up its session.
#include "kel/platform/Paths.h"
#include "kel/platform/ProcessLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// A session bus that starts no service on demand, so that a keyring daemon
// that has gone stays gone.
constexpr const char *kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

TEST(KeyringGoneTest, EncryptionFailsAndWritesNothing)
{
	std::string pattern = kel::platform::tempPath("keyring.XXXXXX");
	ASSERT_NE(mkdtemp(pattern.data()), nullptr);
	const std::filesystem::path dir(pattern);
	const std::filesystem::path run = dir / "run";
	ASSERT_EQ(mkdir(run.c_str(), 0700), 0);

	std::string config = kBusConfig;
	config.replace(config.find("@DIR@"), 5, dir.string());
	std::ofstream(dir / "bus.conf") << config;
	std::ofstream(dir / "password") << "kel-probe\n";

	auto probe = kel::platform::ChildProcess::launch("/usr/bin/env", {
		"HOME=" + dir.string(),
		"XDG_RUNTIME_DIR=" + run.string(),
		"XDG_DATA_HOME=" + (dir / "data").string(),
		"XDG_CONFIG_HOME=" + (dir / "config").string(),
		"dbus-run-session", "--config-file=" + (dir / "bus.conf").string(), "--",
		KEL_KEYRING_PROBE, (dir / "password").string(),
	});
	ASSERT_TRUE(probe.has_value());
	auto status = probe->waitFor(60s);
	if (!status)
		probe->signal(SIGKILL);
	ASSERT_TRUE(status.has_value()) << "the probe did not end";
	EXPECT_EQ(*status, 0) << "see the probe's lines above";

	std::error_code ec;
	std::filesystem::remove_all(dir, ec);
}

} // namespace
