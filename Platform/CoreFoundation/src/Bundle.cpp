/*
 * A __CFURL is an absolute path string, with a trailing slash when it names a folder; a __CFBundle
 * is a folder path that always ends in a slash. Bundles for loaded modules are found through
 * dladdr and realpath and kept once per folder as immortal objects; CFBundleCreate makes a new,
 * releasable one for any existing directory. Resource lookup joins the folder, an optional
 * subfolder and name.type, and hands out a URL only for an existing regular file.
 */
#include "Types.h"

#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

__CFURL::__CFURL(std::string value)
	: Object(type()), path(std::move(value))
{
}

bool __CFURL::equals(const Object &other) const
{
	return path == static_cast<const __CFURL &>(other).path;
}

CFTypeID __CFURL::type()
{
	static const CFTypeID id = kel::cf::registerType("CFURL");
	return id;
}

__CFBundle::__CFBundle(std::string value)
	: Object(type()), folder(std::move(value))
{
}

CFTypeID __CFBundle::type()
{
	static const CFTypeID id = kel::cf::registerType("CFBundle");
	return id;
}

CFTypeID CFURLGetTypeID(void)
{
	return __CFURL::type();
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle, Boolean isDirectory)
{
	std::string text = textOf(path);
	if (text.empty())
		return nullptr;
	// A folder given as /a/b becomes /a/b/; a path that already ends in a slash is kept as is.
	if (isDirectory && text.back() != '/')
		text.push_back('/');
	return new __CFURL(std::move(text));
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle)
{
	auto object = kel::cf::cast<__CFURL>(url, __CFURL::type());
	if (!object)
		return nullptr;
	std::string path = object->path;
	// The trailing slash is dropped except for the root, so /a/b/ gives /a/b and / stays /.
	if (path.size() > 1 && path.back() == '/')
		path.pop_back();
	return CFStringCreateWithCString(nullptr, path.c_str(), kCFStringEncodingUTF8);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, uint8_t *buffer, CFIndex maxBufferLength)
{
	auto object = kel::cf::cast<__CFURL>(url, __CFURL::type());
	// The buffer must hold the path and its NUL: /a needs 3 bytes.
	if (!object || !buffer || maxBufferLength <= 0 || object->path.size() + 1 > size_t(maxBufferLength))
		return false;
	std::memcpy(buffer, object->path.c_str(), object->path.size() + 1);
	return true;
}

CFTypeID CFBundleGetTypeID(void)
{
	return __CFBundle::type();
}

CFBundleRef CFBundleGetBundleContainingAddress(const void *address)
{
	Dl_info info{};
	if (!address || !dladdr(address, &info) || !info.dli_fname)
		return nullptr;
	// realpath resolves links, so a module reached through a link maps to the folder it really
	// lies in; its result is malloc'ed and freed below.
	char *resolved = realpath(info.dli_fname, nullptr);
	if (!resolved)
		return nullptr;
	std::string folder(resolved);
	free(resolved);
	// Everything after the last slash is erased: /usr/lib/libx.so gives /usr/lib/.
	folder.erase(folder.rfind('/') + 1);

	static std::mutex mutex;
	static auto &bundles = *new std::map<std::string, __CFBundle *>; // lives until exit
	std::lock_guard lock(mutex);
	// operator[] inserts a null slot the first time a folder is seen, which the next line fills.
	auto &slot = bundles[folder];
	if (!slot) {
		slot = new __CFBundle(folder);
		// Immortal, so a caller's CFRelease of this borrowed bundle does not free the one held in
		// the map.
		slot->makeImmortal();
	}
	return slot;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
	auto url = kel::cf::cast<__CFURL>(bundleURL, __CFURL::type());
	if (!url)
		return nullptr;
	struct stat status{};
	// Only a path that exists and is a directory, links followed, makes a bundle.
	if (::stat(url->path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
		return nullptr;
	std::string folder = url->path;
	if (folder.back() != '/')
		folder.push_back('/');
	return new __CFBundle(folder);
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
	auto object = kel::cf::cast<__CFBundle>(bundle, __CFBundle::type());
	return object ? new __CFURL(object->folder) : nullptr;
}

namespace {

bool plainName(const std::string &name)
{
	return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
				 CFStringRef subDirName)
{
	auto object = kel::cf::cast<__CFBundle>(bundle, __CFBundle::type());
	if (!object)
		return nullptr;
	std::string name = textOf(resourceName);
	const std::string kind = textOf(resourceType);
	const std::string subfolder = textOf(subDirName);
	// A name of "icon" with type "png" looks for "icon.png"; an empty or missing type leaves the
	// name as given.
	if (!kind.empty())
		name += "." + kind;
	// Refusing "/", "." and ".." keeps the lookup inside the bundle's folder and its direct
	// subfolder.
	if (!plainName(name) || (!subfolder.empty() && !plainName(subfolder)))
		return nullptr;

	const std::string path = object->folder + (subfolder.empty() ? "" : subfolder + "/") + name;
	struct stat status{};
	// stat follows links; anything but a regular file, such as a folder or a FIFO, gives NULL.
	if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
		return nullptr;
	return new __CFURL(path);
}
