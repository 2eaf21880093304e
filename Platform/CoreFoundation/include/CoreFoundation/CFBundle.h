#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>

CF_EXTERN_C_BEGIN

// A bundle is the folder that a loaded plug-in came from; its resources are
// the files in that folder.
typedef struct __CFBundle *CFBundleRef;

CF_EXPORT CFTypeID CFBundleGetTypeID(void);

// The bundle of the loaded module (program or shared library) that holds
// the address: pass the address of a function of your own. Borrowed; lives
// until the process ends. NULL when the address is in no loaded module.
CF_EXPORT CFBundleRef CFBundleGetBundleContainingAddress(const void *address);
CF_EXPORT CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
CF_EXPORT CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);

// The resource "name" or "name.type" in the bundle's folder (or its
// subfolder subDirName); NULL when there is no such regular file. Names
// with a "/" or equal to "." or ".." are refused.
CF_EXPORT CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
					   CFStringRef resourceType, CFStringRef subDirName);

CF_EXTERN_C_END
