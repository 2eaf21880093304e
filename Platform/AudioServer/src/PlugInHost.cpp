#include <AudioServer/PlugInHost.h>

#include <algorithm>
#include <dlfcn.h>

namespace kel::audioserver {

namespace {

std::string textOf(CFStringRef string)
{
	if (!string)
		return {};
	const char *text = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
	return text ? text : std::string();
}

} // namespace

PlugInHost::PlugInHost()
{
	host_.interface.PropertiesChanged = &PlugInHost::PropertiesChanged;
	host_.interface.CopyFromStorage = &PlugInHost::CopyFromStorage;
	host_.interface.WriteToStorage = &PlugInHost::WriteToStorage;
	host_.interface.DeleteFromStorage = &PlugInHost::DeleteFromStorage;
	host_.interface.RequestDeviceConfigurationChange = &PlugInHost::RequestDeviceConfigurationChange;
	host_.owner = this;
	configurationThread_ = std::thread(&PlugInHost::configurationLoop, this);
}

PlugInHost::~PlugInHost()
{
	{
		std::lock_guard lock(mutex_);
		stopping_ = true;
	}
	changed_.notify_all();
	configurationThread_.join();
	for (auto &[key, value] : storage_)
		CFRelease(value);
}

std::unique_ptr<PlugInHost> PlugInHost::load(const std::string &path, std::string *error,
					     const std::map<std::string, CFPropertyListRef> &initialStorage)
{
	auto fail = [error](std::string reason) -> std::unique_ptr<PlugInHost> {
		if (error)
			*error = std::move(reason);
		return nullptr;
	};

	std::unique_ptr<PlugInHost> host(new PlugInHost());
	for (const auto &[key, value] : initialStorage)
		host->setStorage(key, value);

	host->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!host->handle_) {
		const char *reason = dlerror();
		return fail(reason ? reason : "cannot load the bundle");
	}
	auto factory = reinterpret_cast<AudioServerPlugInFactory>(dlsym(host->handle_, "NullAudio_Create"));
	if (!factory)
		return fail("the bundle has no factory NullAudio_Create");

	host->factoryAnswer_ = factory(kCFAllocatorDefault, kAudioServerPlugInTypeUUID);
	if (!host->factoryAnswer_)
		return fail("the factory refused the audio server plug-in type");

	// Ask the IUnknown-style object for the driver interface.
	auto unknown = static_cast<AudioServerPlugInDriverInterface **>(host->factoryAnswer_);
	void *driver = nullptr;
	const HRESULT queried = (*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID),
							 &driver);
	if (queried != S_OK || !driver)
		return fail("the driver interface is not offered");
	host->driver_ = static_cast<AudioServerPlugInDriverRef>(driver);

	const OSStatus initialized = host->table().Initialize(host->driver_, &host->host_.interface);
	if (initialized != kAudioHardwareNoError)
		return fail("Initialize failed: " + std::to_string(initialized));
	return host;
}

OSStatus PlugInHost::initialize() const
{
	return table().Initialize(driver_, &host_.interface);
}

PlugInHost *PlugInHost::from(AudioServerPlugInHostRef host)
{
	// Only our own host blocks are ever handed to the driver.
	return reinterpret_cast<const HostBlock *>(host)->owner;
}

void PlugInHost::setStorage(const std::string &key, CFPropertyListRef value)
{
	std::lock_guard lock(mutex_);
	auto found = storage_.find(key);
	if (found != storage_.end()) {
		CFRelease(found->second);
		storage_.erase(found);
	}
	if (value)
		storage_.emplace(key, CFRetain(value));
}

CFPropertyListRef PlugInHost::copyStorage(const std::string &key) const
{
	std::lock_guard lock(mutex_);
	auto found = storage_.find(key);
	return found == storage_.end() ? nullptr : CFRetain(found->second);
}

OSStatus PlugInHost::PropertiesChanged(AudioServerPlugInHostRef host, AudioObjectID objectID,
				       UInt32 numberAddresses, const AudioObjectPropertyAddress *addresses)
{
	PlugInHost *self = from(host);
	PropertyChange change{ objectID, {} };
	if (addresses)
		change.addresses.assign(addresses, addresses + numberAddresses);
	{
		std::lock_guard lock(self->mutex_);
		self->changes_.push_back(std::move(change));
	}
	self->changed_.notify_all();
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::CopyFromStorage(AudioServerPlugInHostRef host, CFStringRef key, CFPropertyListRef *outData)
{
	if (!outData)
		return kAudioHardwareIllegalOperationError;
	*outData = from(host)->copyStorage(textOf(key));
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::WriteToStorage(AudioServerPlugInHostRef host, CFStringRef key, CFPropertyListRef data)
{
	from(host)->setStorage(textOf(key), data);
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::DeleteFromStorage(AudioServerPlugInHostRef host, CFStringRef key)
{
	from(host)->setStorage(textOf(key), nullptr);
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::RequestDeviceConfigurationChange(AudioServerPlugInHostRef host, AudioObjectID deviceID,
						      UInt64 changeAction, void *)
{
	PlugInHost *self = from(host);
	{
		std::lock_guard lock(self->mutex_);
		self->pendingConfiguration_.push_back({ deviceID, changeAction, kAudioHardwareNoError });
	}
	self->changed_.notify_all();
	return kAudioHardwareNoError;
}

// Carries requested configuration changes out, one after the other, from a
// thread of the host's own as the audio server does.
void PlugInHost::configurationLoop()
{
	std::unique_lock lock(mutex_);
	for (;;) {
		changed_.wait(lock, [this] { return stopping_ || !pendingConfiguration_.empty(); });
		if (stopping_)
			return;
		ConfigurationChange change = pendingConfiguration_.front();
		pendingConfiguration_.pop_front();
		lock.unlock();
		change.result = driver_ ? table().PerformDeviceConfigurationChange(driver_, change.deviceID,
										   change.action, nullptr)
					: kAudioHardwareBadObjectError;
		lock.lock();
		configurationChanges_.push_back(change);
		changed_.notify_all();
	}
}

std::vector<PropertyChange> PlugInHost::changes() const
{
	std::lock_guard lock(mutex_);
	return changes_;
}

void PlugInHost::clearChanges()
{
	std::lock_guard lock(mutex_);
	changes_.clear();
}

bool PlugInHost::waitForChange(AudioObjectID objectID, AudioObjectPropertySelector selector,
			       std::chrono::milliseconds timeout) const
{
	std::unique_lock lock(mutex_);
	return changed_.wait_for(lock, timeout, [&] {
		return std::any_of(changes_.begin(), changes_.end(), [&](const PropertyChange &change) {
			return change.objectID == objectID &&
			       std::any_of(change.addresses.begin(), change.addresses.end(),
					   [&](const auto &a) { return a.mSelector == selector; });
		});
	});
}

std::vector<ConfigurationChange> PlugInHost::configurationChanges() const
{
	std::lock_guard lock(mutex_);
	return configurationChanges_;
}

bool PlugInHost::waitForConfigurationChanges(size_t count, std::chrono::milliseconds timeout) const
{
	std::unique_lock lock(mutex_);
	return changed_.wait_for(lock, timeout, [&] { return configurationChanges_.size() >= count; });
}

bool PlugInHost::hasProperty(AudioObjectID objectID, const AudioObjectPropertyAddress &address) const
{
	return table().HasProperty(driver_, objectID, 0, &address);
}

OSStatus PlugInHost::isSettable(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
				bool &settable) const
{
	Boolean answer = false;
	OSStatus status = table().IsPropertySettable(driver_, objectID, 0, &address, &answer);
	settable = answer;
	return status;
}

OSStatus PlugInHost::dataSize(AudioObjectID objectID, const AudioObjectPropertyAddress &address, UInt32 &size,
			      const void *qualifier, UInt32 qualifierSize) const
{
	return table().GetPropertyDataSize(driver_, objectID, 0, &address, qualifierSize, qualifier, &size);
}

OSStatus PlugInHost::getData(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
			     UInt32 bufferSize, std::vector<uint8_t> &data, const void *qualifier,
			     UInt32 qualifierSize) const
{
	// Keep what the caller put in the buffer: some properties convert it
	// in place.
	if (data.size() < bufferSize)
		data.resize(bufferSize);
	if (data.empty())
		data.resize(1);
	UInt32 answered = 0;
	OSStatus status = table().GetPropertyData(driver_, objectID, 0, &address, qualifierSize, qualifier,
						  bufferSize, &answered, data.data());
	data.resize(status == kAudioHardwareNoError ? std::min(answered, bufferSize) : 0);
	return status;
}

OSStatus PlugInHost::setData(AudioObjectID objectID, const AudioObjectPropertyAddress &address, const void *data,
			     UInt32 size, const void *qualifier, UInt32 qualifierSize) const
{
	return table().SetPropertyData(driver_, objectID, 0, &address, qualifierSize, qualifier, size, data);
}

std::optional<std::string> PlugInHost::getString(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
						 bool release) const
{
	CFStringRef string = nullptr;
	if (getValue(objectID, address, string) != kAudioHardwareNoError || !string)
		return std::nullopt;
	std::string text = textOf(string);
	if (release)
		CFRelease(string);
	return text;
}

OSStatus PlugInHost::startIO(AudioObjectID deviceID, UInt32 clientID) const
{
	return table().StartIO(driver_, deviceID, clientID);
}

OSStatus PlugInHost::stopIO(AudioObjectID deviceID, UInt32 clientID) const
{
	return table().StopIO(driver_, deviceID, clientID);
}

OSStatus PlugInHost::runCycle(UInt32 frames, UInt32 bytesPerFrame, std::vector<uint8_t> &input,
			      AudioObjectID deviceID, UInt32 clientID)
{
	const AudioServerPlugInDriverInterface &driver = table();
	AudioServerPlugInIOCycleInfo cycle{};
	cycle.mIOCycleCounter = ++cycleCounter_;
	cycle.mNominalIOBufferFrameSize = frames;

	Float64 sampleTime = 0;
	UInt64 hostTime = 0;
	UInt64 seed = 0;
	OSStatus status = driver.GetZeroTimeStamp(driver_, deviceID, clientID, &sampleTime, &hostTime, &seed);
	if (status != kAudioHardwareNoError)
		return status;
	cycle.mCurrentTime.mSampleTime = sampleTime;
	cycle.mCurrentTime.mHostTime = hostTime;

	Boolean willRead = false;
	Boolean inPlace = false;
	status = driver.WillDoIOOperation(driver_, deviceID, clientID, kAudioServerPlugInIOOperationReadInput,
					  &willRead, &inPlace);
	if (status != kAudioHardwareNoError)
		return status;

	input.assign(size_t(frames) * bytesPerFrame, 0);
	if (willRead) {
		const UInt32 operation = kAudioServerPlugInIOOperationReadInput;
		status = driver.BeginIOOperation(driver_, deviceID, clientID, operation, frames, &cycle);
		if (status == kAudioHardwareNoError)
			status = driver.DoIOOperation(driver_, deviceID, 4, clientID, operation, frames, &cycle,
						      input.data(), nullptr);
		const OSStatus ended = driver.EndIOOperation(driver_, deviceID, clientID, operation, frames, &cycle);
		if (status == kAudioHardwareNoError)
			status = ended;
	}
	return status;
}

} // namespace kel::audioserver
