#pragma once

#include "StandinCamera.h"
#include "TestSupport.h"

#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/ICamera.h>

#include <functional>
#include <memory>
#include <vector>

// One profile of the stand-in camera with the credentials it accepts.
struct Profile {
	const char *name;
	const char *user;
	const char *password;
};

// A record aimed at camera, with recognisable starting values.
CameraDataPtr recordFor(const StandinCamera &camera, const Profile &profile);

using MakeFamily = std::function<std::shared_ptr<ICamera>(std::shared_ptr<const HTTPClient>)>;

enum class Operation { Set, Pool };

// One family operation against a stand-in camera whose answers are changed
// by options.
struct FamilyCase {
	const char *what;
	QStringList options;
	std::function<void(CameraData &)> before;   // may be empty
	CGI_ERRCODE code;
	std::function<void(const CameraData &)> check; // may be empty
};

void runFamilyCases(const Profile &profile, const MakeFamily &make, Operation operation,
		    const std::vector<FamilyCase> &cases);

// The groups of the family fetch (every arrival carrying credentials, or all
// arrivals for a camera without authentication), sorted.
QStringList fetchedGroups(const StandinCamera &camera);

// Checks that every group was asked where it belongs.
void expectGroupPaths(const StandinCamera &camera);

// Checks that every group request reached the camera before the camera
// answered any of them (the camera must run with a delay for this to mean
// anything): the groups were asked at once, not one after another.
void expectAskedAtOnce(const StandinCamera &camera);

// The fetch of a registration and of a refresh: groups, paths and
// concurrency. before prepares the refresh's record.
void expectFetches(const Profile &profile, const MakeFamily &make, QStringList setGroups,
		   QStringList poolGroups, const std::function<void(CameraData &)> &poolBefore = {});
