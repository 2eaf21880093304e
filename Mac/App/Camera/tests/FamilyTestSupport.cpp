/*
 * Drives the camera-family tests. It builds a record aimed at a running StandinCamera, runs a
 * family's run_set or run_pool on it, and checks the returned code and record. It also reads the
 * camera's "arrive" and "answer" events to check which groups were asked, at which paths, and that
 * all were asked before any was answered. runFamilyCases reuses one camera and changes its options
 * per case, while expectFetches starts a camera per operation that holds its answers.
 */
#include "FamilyTestSupport.h"

#include <parvolo/camera/QueryCommands.h>

CameraDataPtr recordFor(const StandinCamera &camera, const Profile &profile)
{
	// RTSPPort "1111", CameraName "before", SizeFramerate "old" and Audio "Unset" differ from the
	// camera's answers, so a check can tell a field that was overwritten from one left alone.
	CameraDataSt value = CameraDataSt::init(1);
	value.IPAddress = "127.0.0.1";
	value.HTTPPort = camera.portText();
	value.RTSPPort = "1111";
	value.User = profile.user;
	value.Pasword = profile.password;
	value.CameraName = "before";
	value.SizeFramerate = "old";
	value.Audio = "Unset";
	return std::make_shared<CameraData>(value);
}

void runFamilyCases(const Profile &profile, const MakeFamily &make, Operation operation,
		    const std::vector<FamilyCase> &cases)
{
	// One camera for all cases; each case changes its answers.
	StandinCamera camera(profile.name);
	ASSERT_TRUE(camera.running());
	for (const FamilyCase &c : cases) {
		SCOPED_TRACE(c.what);
		camera.setOptions(c.options);
		// Each case gets a new record, family and HTTPClient; only the camera is shared.
		CameraDataPtr record = recordFor(camera, profile);
		if (c.before)
			c.before(*record);
		auto family = make(std::make_shared<HTTPClient>(profile.user, profile.password));
		CameraResult result = await(operation == Operation::Set ? family->run_set(record)
									: family->run_pool(record));
		// Compares the shared_ptr itself: the family must return the same object, not a copy.
		EXPECT_EQ(result.record, record) << "the very record given";
		// Compared through CaseName so a mismatch prints the names of both codes.
		EXPECT_EQ(CaseName(result.code), CaseName(c.code));
		if (c.check)
			c.check(*record);
	}
}

QStringList fetchedGroups(const StandinCamera &camera)
{
	QStringList groups;
	// If any arrival carried an Authorization value, arrivals without one are left out, so a group
	// asked first without and then with credentials counts once: system(none), system(auth),
	// stream(auth) gives {stream, system}.
	bool authenticated = false;
	for (auto &event : camera.events("arrive"))
		authenticated = authenticated || !event["authorization"].get<std::string>().empty();
	for (auto &event : camera.events("arrive"))
		if (!authenticated || !event["authorization"].get<std::string>().empty())
			groups << QString::fromStdString(event["group"].get<std::string>());
	// Sorted because requests go out concurrently and arrive in any order.
	groups.sort();
	return groups;
}

void expectGroupPaths(const StandinCamera &camera)
{
	for (auto &event : camera.events("arrive")) {
		const QString group = QString::fromStdString(event["group"].get<std::string>());
		// The group name must map to a known query command, its path must be "/" plus InquiryPath,
		// and its query exactly "inqjs=<group>".
		auto command = QueryCommandFromRawText(group);
		ASSERT_TRUE(command) << group.toStdString();
		EXPECT_EQ(QString::fromStdString(event["path"].get<std::string>()), "/" + InquiryPath(*command))
			<< group.toStdString();
		EXPECT_EQ(event["query"], "inqjs=" + group.toStdString());
	}
}

void expectAskedAtOnce(const StandinCamera &camera)
{
	// With no arrivals or no answers these start values make the order check pass trivially, which
	// is why at least two 200 answers are also required; only 200 answers count. Arrivals at 10
	// and 12 µs with answers at 50 and 51 give 12 < 50, a pass.
	int64_t lastArrival = 0;
	int64_t firstAnswer = INT64_MAX;
	int answered = 0;
	for (auto &event : camera.events()) {
		if (event["event"] == "arrive")
			lastArrival = std::max<int64_t>(lastArrival, event["time_us"]);
		else if (event["event"] == "answer" && event["status"] == 200) {
			firstAnswer = std::min<int64_t>(firstAnswer, event["time_us"]);
			++answered;
		}
	}
	EXPECT_GT(answered, 1);
	EXPECT_LT(lastArrival, firstAnswer) << "a group was asked only after another was answered";
}

void expectFetches(const Profile &profile, const MakeFamily &make, QStringList setGroups,
		   QStringList poolGroups, const std::function<void(CameraData &)> &poolBefore)
{
	for (Operation operation : {Operation::Set, Operation::Pool}) {
		SCOPED_TRACE(operation == Operation::Set ? "registration" : "refresh");
		QStringList expected = operation == Operation::Set ? setGroups : poolGroups;
		expected.sort();
		// The camera answers only once every group has been asked: a family
		// that waits for one answer before it asks the next is answered
		// late, after its later groups arrived.
		StandinCamera camera(profile.name, {"--hold-until", QString::number(expected.size())});
		ASSERT_TRUE(camera.running());
		CameraDataPtr record = recordFor(camera, profile);
		// The before step is applied only to the refresh's record.
		if (operation == Operation::Pool && poolBefore)
			poolBefore(*record);
		auto family = make(std::make_shared<HTTPClient>(profile.user, profile.password));
		CameraResult result = await(operation == Operation::Set ? family->run_set(record)
									: family->run_pool(record));
		EXPECT_EQ(CaseName(result.code), "Connected");
		EXPECT_EQ(fetchedGroups(camera), expected);
		expectGroupPaths(camera);
		expectAskedAtOnce(camera);
	}
}
