/*
 * Declares the plug-in object: one shared instance that answers the host's property calls and
 * carries the ID the host assigned it. The ID is atomic, so a read and a write on different
 * threads each see a whole value.
 */
#pragma once

// The plug-in object: answers only its name.

#include "CMIOObject.h"

#include <atomic>
#include <memory>

class PlugIn : public CMIOObject
{
public:
	// The one instance, made on first use.
	static const std::shared_ptr<PlugIn> &SharedPlugIn();

	// The name printed in the interface's log lines for this object.
	const char *className() const override { return "PlugIn"; }

	bool hasPropertyWithAddress(const CMIOObjectPropertyAddress &address) override;
	bool isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address) override;
	uint32_t getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address,
						uint32_t qualifierDataSize, const void *qualifierData) override;
	OSStatus getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t qualifierDataSize,
					    const void *qualifierData, uint32_t dataSize, uint32_t *dataUsed,
					    void *data) override;
	OSStatus setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t qualifierDataSize,
					    const void *qualifierData, uint32_t dataSize, const void *data) override;

	// Does nothing.
	void teardown() {}

	CMIOObjectID objectId() const { return _objectId.load(); }
	void setObjectId(CMIOObjectID id) { _objectId.store(id); }

private:
	// Zero until HardwarePlugIn_InitializeWithObjectID stores the host's ID.
	std::atomic<CMIOObjectID> _objectId{ 0 };
};
