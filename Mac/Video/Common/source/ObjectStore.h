#pragma once

// Maps the object IDs that the host assigned to the plug-in's objects. It
// keeps them until the process ends.

#include "CMIOObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class ObjectStore
{
public:
	static ObjectStore &SharedObjectStore();

	std::shared_ptr<CMIOObject> getObject(CMIOObjectID objectId) const;
	void setObject(std::shared_ptr<CMIOObject> object, CMIOObjectID objectId);

	static std::shared_ptr<CMIOObject> GetObjectWithId(CMIOObjectID objectId);

private:
	ObjectStore() = default;

	mutable std::mutex _mutex;
	std::unordered_map<CMIOObjectID, std::shared_ptr<CMIOObject>> objectMap;
};

// For log lines only: the name of a selector's platform constant, or
// "Unknown selector: " and its four bytes, lowest first.
std::string StringFromPropertySelector(CMIOObjectPropertySelector selector);
// Whether a selector's value is an object (only chooses the log line).
bool IsBridgedTypeForSelector(CMIOObjectPropertySelector selector);
