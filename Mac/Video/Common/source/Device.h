#pragma once

// The one camera device of the slot: its identity, fixed answers about its
// state, its one stream and plug-in, and the two settings the host may
// change.

#include "CMIOObject.h"

#include <atomic>

class Device : public CMIOObject
{
public:
	const char *className() const override { return "Device"; }

	bool hasPropertyWithAddress(const CMIOObjectPropertyAddress &address) override;
	bool isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address) override;
	uint32_t getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address,
						uint32_t qualifierDataSize, const void *qualifierData) override;
	OSStatus getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t qualifierDataSize,
					    const void *qualifierData, uint32_t dataSize, uint32_t *dataUsed,
					    void *data) override;
	OSStatus setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t qualifierDataSize,
					    const void *qualifierData, uint32_t dataSize, const void *data) override;

	CMIOObjectID objectId() const { return _objectId; }
	void setObjectId(CMIOObjectID id) { _objectId = id; }
	CMIOObjectID pluginId() const { return _pluginId; }
	void setPluginId(CMIOObjectID id) { _pluginId = id; }
	CMIOObjectID streamId() const { return _streamId; }
	void setStreamId(CMIOObjectID id) { _streamId = id; }
	bool excludeNonDALAccess() const { return _excludeNonDALAccess; }
	void setExcludeNonDALAccess(bool exclude) { _excludeNonDALAccess = exclude; }
	int32_t masterPid() const { return _masterPid; }
	void setMasterPid(int32_t pid) { _masterPid = pid; }

private:
	// The host may set and read these from different threads.
	std::atomic<bool> _excludeNonDALAccess{ false };
	std::atomic<CMIOObjectID> _objectId{ 0 };
	std::atomic<CMIOObjectID> _pluginId{ 0 };
	std::atomic<CMIOObjectID> _streamId{ 0 };
	std::atomic<int32_t> _masterPid{ 0 };
};
