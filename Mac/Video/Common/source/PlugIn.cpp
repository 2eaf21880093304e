/*
 * Answers the host's property calls for the plug-in object, which handles one property: the name
 * selector. The name is handed out as a CF string reference. Any other selector is logged, then
 * reported as absent, not settable, zero-sized or unanswered.
 */
#include "PlugIn.h"

#include "Log.h"
#include "ObjectStore.h"

const std::shared_ptr<PlugIn> &PlugIn::SharedPlugIn()
{
	// The shared pointer itself is heap-allocated and never freed, so the reference returned below
	// stays valid for the whole process.
	static const auto *instance = new std::shared_ptr<PlugIn>(std::make_shared<PlugIn>());
	return *instance;
}

bool PlugIn::hasPropertyWithAddress(const CMIOObjectPropertyAddress &address)
{
	if (address.mSelector == "lnam"_4cc)
		return true;
	kelvideo::Quen("PlugIn unhandled hasPropertyWithAddress for {}", StringFromPropertySelector(address.mSelector));
	return false;
}

// No selector is settable. Only the name query skips the log line.
bool PlugIn::isPropertySettableWithAddress(const CMIOObjectPropertyAddress &address)
{
	if (address.mSelector != "lnam"_4cc)
		kelvideo::Quen("PlugIn unhandled isPropertySettableWithAddress for {}",
			       StringFromPropertySelector(address.mSelector));
	return false;
}

uint32_t PlugIn::getPropertyDataSizeWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *)
{
	// The name is handed out as one CF reference, so its data size is that of a pointer.
	if (address.mSelector == "lnam"_4cc)
		return sizeof(CFTypeRef);
	kelvideo::Quen("PlugIn unhandled getPropertyDataSizeWithAddress for {}",
		       StringFromPropertySelector(address.mSelector));
	return 0;
}

OSStatus PlugIn::getPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *,
					    uint32_t dataSize, uint32_t *dataUsed, void *data)
{
	if (address.mSelector == "lnam"_4cc)
		return PutValue(CFTypeRef(CFSTR("CMIOMinimalSample Plugin")), dataSize, dataUsed, data);
	kelvideo::Quen("PlugIn unhandled getPropertyDataWithAddress for {}", StringFromPropertySelector(address.mSelector));
	return PutNothing(dataUsed);
}

// Every set is logged and reported as success, though nothing is stored.
OSStatus PlugIn::setPropertyDataWithAddress(const CMIOObjectPropertyAddress &address, uint32_t, const void *,
					    uint32_t, const void *)
{
	kelvideo::Quen("PlugIn unhandled setPropertyDataWithAddress for {}", StringFromPropertySelector(address.mSelector));
	return kCMIOHardwareNoError;
}
