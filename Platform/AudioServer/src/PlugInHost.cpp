/*
 * Loads a driver bundle, creates the driver through its factory and hands it a host block whose
 * callbacks lead back to the owning PlugInHost. The driver's callbacks record property changes,
 * keep property lists in a key store and queue configuration changes. A thread of the host's own
 * performs those changes one at a time, with I/O stopped around each. Property reads go through
 * probes that offer a null buffer and a buffer one byte short, with guard bytes behind every
 * buffer, and each broken rule is kept as a fault text. One mutex guards the store, the change
 * lists and the faults, and one condition variable wakes every waiter on them.
 */
#include <AudioServer/PlugInHost.h>

#include <AudioServer/StreamFormatCheck.h>

#include <algorithm>
#include <dlfcn.h>
#include <utility>

namespace kel::audioserver {

namespace {

// Bytes behind every property buffer the host hands out, which the driver
// must leave alone, and what they hold.
constexpr size_t kGuardBytes = 16;
// A driver that writes past the end it was given changes at least one guard byte, unless it
// happens to write this very value.
constexpr uint8_t kGuardByte = 0x5C;

std::string textOf(CFStringRef string)
{
	if (!string)
		return {};
	// Only a string's direct UTF-8 storage is read. When CFStringGetCStringPtr offers none, the
	// text is empty, as it is for null, so all such keys share the empty key.
	const char *text = CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
	return text ? text : std::string();
}

} // namespace

PlugInHost::PlugInHost()
{
	// Every driver callback is a static member, and each finds its PlugInHost again through owner,
	// which is set below.
	host_.interface.PropertiesChanged = &PlugInHost::PropertiesChanged;
	host_.interface.CopyFromStorage = &PlugInHost::CopyFromStorage;
	host_.interface.WriteToStorage = &PlugInHost::WriteToStorage;
	host_.interface.DeleteFromStorage = &PlugInHost::DeleteFromStorage;
	host_.interface.RequestDeviceConfigurationChange = &PlugInHost::RequestDeviceConfigurationChange;
	host_.owner = this;
	// Started last, once the host block and every member are in place, because the thread waits on
	// mutex_ and changed_ straight away.
	configurationThread_ = std::thread(&PlugInHost::configurationLoop, this);
}

PlugInHost::~PlugInHost()
{
	{
		std::lock_guard lock(mutex_);
		// Set under the lock so the thread cannot test its wait condition, miss the flag and then
		// sleep forever.
		stopping_ = true;
	}
	changed_.notify_all();
	// Joined before the stored values are released, so no thread of the host is left running on
	// this object.
	configurationThread_.join();
	// Each stored value holds one retain taken in setStorage, which is given back here.
	for (auto &[key, value] : storage_)
		CFRelease(value);
}

std::unique_ptr<PlugInHost> PlugInHost::load(const std::string &path, std::string *error,
					     const std::map<std::string, CFPropertyListRef> &initialStorage)
{
	// Every failure returns through here, and the half-built host is destroyed on return, which
	// stops its thread.
	auto fail = [error](std::string reason) -> std::unique_ptr<PlugInHost> {
		if (error)
			*error = std::move(reason);
		return nullptr;
	};

	std::unique_ptr<PlugInHost> host(new PlugInHost());
	// The store is filled before the driver is loaded, so the driver can already read these values
	// in Initialize through CopyFromStorage.
	for (const auto &[key, value] : initialStorage)
		host->setStorage(key, value);

	// RTLD_NOW resolves every symbol at once, so a bundle with an unresolved symbol fails here
	// rather than later; RTLD_LOCAL keeps its symbols out of later global lookups.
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
	// The object's first word points at its function table, so the call goes through one
	// dereference, with the object itself passed as the first argument.
	const HRESULT queried = (*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kAudioServerPlugInDriverInterfaceUUID),
							 &driver);
	if (queried != S_OK || !driver)
		return fail("the driver interface is not offered");
	host->driver_ = static_cast<AudioServerPlugInDriverRef>(driver);

	// Initialize gets the address of the interface inside host_. The driver passes that address
	// back on every callback, and from() turns it into the PlugInHost.
	const OSStatus initialized = host->table().Initialize(host->driver_, &host->host_.interface);
	if (initialized != kAudioHardwareNoError)
		return fail("Initialize failed: " + std::to_string(initialized));
	return host;
}

// Calls Initialize once more on the loaded driver with the same host block and returns its status
// unchanged; load() has already called it once.
OSStatus PlugInHost::initialize() const
{
	return table().Initialize(driver_, &host_.interface);
}

// The driver is given the address of host_.interface, and this reads it as a whole HostBlock, so
// interface must stay at the block's start for owner to be found.
PlugInHost *PlugInHost::from(AudioServerPlugInHostRef host)
{
	// Only our own host blocks are ever handed to the driver.
	return reinterpret_cast<const HostBlock *>(host)->owner;
}

// Replaces the value under key. The old value is released first, a non-null value is retained and
// stored, and null leaves the key absent, which is how DeleteFromStorage works.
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

// Hands out a fresh retain that the caller must release, or null when the key is absent.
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
	// A null address list is kept as an empty one; numberAddresses counts only when addresses is
	// given.
	if (addresses)
		change.addresses.assign(addresses, addresses + numberAddresses);
	// Notified under the lock: the driver may call from a thread of its own
	// while the host goes away.
	std::lock_guard lock(self->mutex_);
	self->changes_.push_back(std::move(change));
	self->changed_.notify_all();
	return kAudioHardwareNoError;
}

OSStatus PlugInHost::CopyFromStorage(AudioServerPlugInHostRef host, CFStringRef key, CFPropertyListRef *outData)
{
	// A missing key is not an error: the driver gets success with null in outData.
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
	std::lock_guard lock(self->mutex_);
	// The change is only queued here. The driver gets its answer at once, and the change appears
	// later in configurationChanges() with the driver's result in place of this initial success.
	self->pendingConfiguration_.push_back({ deviceID, changeAction, kAudioHardwareNoError });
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
		// Stopping wins over pending work, so changes still queued at destruction are never
		// performed.
		if (stopping_)
			return;
		ConfigurationChange change = pendingConfiguration_.front();
		pendingConfiguration_.pop_front();
		// Unlocked for the change itself, so that driver callbacks made during it, which take
		// mutex_, can run.
		lock.unlock();
		performConfigurationChange(change);
		lock.lock();
		// Recorded only once it is done, so waitForConfigurationChanges counts finished changes.
		configurationChanges_.push_back(change);
		changed_.notify_all();
	}
}

// I/O does not run while the device changes: it is stopped first and
// started again afterwards, on this thread, while a cycle may be running on
// the I/O thread.
void PlugInHost::performConfigurationChange(ConfigurationChange &change)
{
	if (!driver_) {
		change.result = kAudioHardwareBadObjectError;
		return;
	}
	// Held across stop, change and restart, so any other holder of ioMutex_ waits until I/O runs
	// again.
	std::lock_guard io(ioMutex_);
	// The plan is read once, so the same device and client are stopped and then started again.
	std::shared_ptr<const IOPlan> running = ioPlan();
	if (running) {
		const OSStatus stopped = stopIOLocked(running->deviceID, running->clientID);
		// A failed stop is kept as a fault, yet the change is still performed and I/O is started
		// again.
		if (stopped != kAudioHardwareNoError)
			fault("StopIO before a configuration change answered " + fourCC(UInt32(stopped)));
	}
	change.result = table().PerformDeviceConfigurationChange(driver_, change.deviceID, change.action, nullptr);
	if (running) {
		const OSStatus started = startIOLocked(running->deviceID, running->clientID);
		if (started != kAudioHardwareNoError)
			fault("StartIO after a configuration change answered " + fourCC(UInt32(started)));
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

// Matches any change recorded since the last clearChanges(), including ones from before this call,
// so call clearChanges() first to wait for a new one. False means the timeout passed with no
// match.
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
	// count is the total since the host was made, not a number of new changes: after two changes,
	// asking for 2 returns at once.
	return changed_.wait_for(lock, timeout, [&] { return configurationChanges_.size() >= count; });
}

bool PlugInHost::hasProperty(AudioObjectID objectID, const AudioObjectPropertyAddress &address) const
{
	// Every query passes 0 as the client process ID.
	return table().HasProperty(driver_, objectID, 0, &address);
}

OSStatus PlugInHost::isSettable(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
				bool &settable) const
{
	Boolean answer = false;
	OSStatus status = table().IsPropertySettable(driver_, objectID, 0, &address, &answer);
	// settable is written even on failure, and it is false unless the driver set it.
	settable = answer;
	return status;
}

OSStatus PlugInHost::dataSize(AudioObjectID objectID, const AudioObjectPropertyAddress &address, UInt32 &size,
			      const void *qualifier, UInt32 qualifierSize) const
{
	return table().GetPropertyDataSize(driver_, objectID, 0, &address, qualifierSize, qualifier, &size);
}

OSStatus PlugInHost::fault(std::string what) const
{
	std::lock_guard lock(mutex_);
	faults_.push_back(std::move(what));
	// Returned so callers can pass the fault on as their own status in one step.
	return kPlugInHostFaultFound;
}

std::vector<std::string> PlugInHost::faults() const
{
	std::lock_guard lock(mutex_);
	return faults_;
}

std::vector<std::string> PlugInHost::takeFaults()
{
	std::lock_guard lock(mutex_);
	// Leaves the list empty, so each fault is reported once.
	return std::exchange(faults_, {});
}

bool PlugInHost::checkPropertyAnswer(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
				     OSStatus status, UInt32 answered, UInt32 offered,
				     const std::vector<uint8_t> &before, const std::vector<uint8_t> &buffer) const
{
	const std::string property = fourCC(address.mSelector) + " of object " + std::to_string(objectID) + " in " +
				     fourCC(address.mScope) + " element " + std::to_string(address.mElement);
	const std::string answer = " (buffer of " + std::to_string(offered) + " bytes)";
	// On failure, no byte of the buffer may differ from before, guard bytes included.
	if (status != kAudioHardwareNoError) {
		if (buffer != before) {
			fault(property + ": wrote into the buffer, then answered " + fourCC(UInt32(status)) + answer);
			return false;
		}
		return true;
	}
	// On success, the size claimed must fit the buffer: with 8 bytes offered, an answer of 12
	// bytes is a fault.
	if (answered > offered) {
		fault(property + ": answered " + std::to_string(answered) + " bytes" + answer);
		return false;
	}
	// Only the guard bytes after offered are compared; bytes inside the buffer may change freely.
	if (!std::equal(buffer.begin() + offered, buffer.end(), before.begin() + offered)) {
		fault(property + ": wrote past the buffer" + answer);
		return false;
	}
	return true;
}

bool PlugInHost::probePropertyData(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
				   UInt32 bufferSize, const std::vector<uint8_t> &data, const void *qualifier,
				   UInt32 qualifierSize) const
{
	UInt32 answered = 0;
	// First probe: a null buffer with the full size must not be answered with success.
	const OSStatus nullAnswer = table().GetPropertyData(driver_, objectID, 0, &address, qualifierSize, qualifier,
							    bufferSize, &answered, nullptr);
	if (nullAnswer == kAudioHardwareNoError) {
		fault(fourCC(address.mSelector) + " of object " + std::to_string(objectID) +
		      ": answered a null buffer with success");
		return false;
	}
	// With a size of zero there is no smaller buffer to offer, and bufferSize - 1 would wrap
	// around.
	if (bufferSize == 0)
		return true;

	// Second probe, one byte short. For an 8-byte rate, 7 bytes of the caller's data sit in a
	// 23-byte vector whose last 16 bytes are guards; the driver may fail without writing or
	// succeed within 7 bytes.
	const UInt32 smaller = bufferSize - 1;
	// data must hold at least bufferSize bytes, which getData ensures.
	std::vector<uint8_t> before(data.begin(), data.begin() + smaller);
	before.resize(smaller + kGuardBytes, kGuardByte);
	std::vector<uint8_t> buffer = before;
	answered = 0;
	const OSStatus status = table().GetPropertyData(driver_, objectID, 0, &address, qualifierSize, qualifier,
							smaller, &answered, buffer.data());
	return checkPropertyAnswer(objectID, address, status, answered, smaller, before, buffer);
}

OSStatus PlugInHost::getData(AudioObjectID objectID, const AudioObjectPropertyAddress &address,
			     UInt32 bufferSize, std::vector<uint8_t> &data, const void *qualifier,
			     UInt32 qualifierSize) const
{
	// Keep what the caller put in the buffer: some properties convert it
	// in place. The rest holds the guard byte, so a write into it shows.
	if (data.size() < bufferSize)
		data.resize(bufferSize, kGuardByte);
	// A fault in either probe ends the read before the real one, leaving data empty.
	if (!probePropertyData(objectID, address, bufferSize, data, qualifier, qualifierSize)) {
		data.clear();
		return kPlugInHostFaultFound;
	}

	std::vector<uint8_t> before(data.begin(), data.begin() + bufferSize);
	before.resize(bufferSize + kGuardBytes, kGuardByte);
	std::vector<uint8_t> buffer = before;
	UInt32 answered = 0;
	OSStatus status = table().GetPropertyData(driver_, objectID, 0, &address, qualifierSize, qualifier,
						  bufferSize, &answered, buffer.data());
	if (!checkPropertyAnswer(objectID, address, status, answered, bufferSize, before, buffer))
		status = kPlugInHostFaultFound;
	// On success only the answered bytes are kept; on an error or a fault, data is emptied.
	data.assign(buffer.begin(), buffer.begin() + (status == kAudioHardwareNoError ? answered : 0));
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
	// Gives nullopt both when the read fails and when it succeeds with a null string.
	if (getValue(objectID, address, string) != kAudioHardwareNoError || !string)
		return std::nullopt;
	std::string text = textOf(string);
	if (release)
		CFRelease(string);
	return text;
}

} // namespace kel::audioserver
